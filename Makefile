# The two commands of the README, and a few more for developers.
#   make run    installs what is missing, builds, starts the workstation on its demo data
#               (DEMO_SIZE="256 256 256" or "512 512 300" for a larger series)
#   make test   installs what is missing, builds, runs every test headless
#   make bench  builds and runs the benchmarks under bench/ (optimised build)
#   make fuzz   builds the fuzz targets under fuzz/ with clang and libFuzzer and runs
#               each for FUZZ_SECONDS; failing inputs land in fuzz/corpus/<target>/
#   make tsan   builds everything with ThreadSanitizer (build-tsan/) and runs every test
#               there; not part of make test (a long build and a slow run)
# make test also builds one fuzz target the way make fuzz does (when clang is
# installed), so that a change clang refuses shows there and not only in make fuzz,
# the conversion library with -DVORLAN_SANITIZE=undefined, so that the sanitizer
# builds the README offers stay buildable, and every benchmark program (built and
# linked, not run), so that make bench keeps building.

BUILD       ?= build
BENCH_BUILD ?= build-bench
CMAKE_ARGS  ?=
JOBS        ?= $(shell nproc)
FUZZ_BUILD   ?= build-fuzz
TSAN_BUILD   ?= build-tsan
# Under the sanitizer the end-to-end tests run several times slower.
TSAN_TIMEOUT ?= 3000
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= dicom_element dicom_list script dicom_header dicom_open vendor_open bruker_parameters codec_gzip codec_ljpeg codec_jpeg_markers codec_rle codec_spi codec_delta codec_rice jpeg_decoder dicom_private_records mesh
# The target make test builds with clang: the script engine's, which takes
# the core's areas up to the services and the libraries below them (not the
# GPU side). Its own folder, kept between runs.
FUZZ_CHECK_BUILD  ?= $(BUILD)/fuzz-clang
FUZZ_CHECK_TARGET ?= script
FUZZ_CMAKE = -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVORLAN_FUZZ=ON -DVORLAN_TESTS=OFF $(CMAKE_ARGS)
# The library make test builds with UndefinedBehaviorSanitizer, in its own folder.
UBSAN_CHECK_BUILD ?= $(BUILD)/ubsan
BENCH_CMAKE = -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_BENCH=ON -DVORLAN_TESTS=OFF $(CMAKE_ARGS)

.PHONY: all deps build test fuzz-check ubsan-check bench-check run bench fuzz tsan clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --parallel $(JOBS)

# The build checks run first, so that ctest's summary closes the output.
test: build
	@$(MAKE) --no-print-directory fuzz-check
	@$(MAKE) --no-print-directory ubsan-check
	@$(MAKE) --no-print-directory bench-check
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

fuzz-check:
	@if command -v clang++ >/dev/null; then \
	  { [ -f $(FUZZ_CHECK_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_CHECK_BUILD) $(FUZZ_CMAKE) -DCMAKE_BUILD_TYPE=Debug; } && \
	  cmake --build $(FUZZ_CHECK_BUILD) --parallel $(JOBS) --target fuzz_$(FUZZ_CHECK_TARGET); \
	else echo "clang is not installed: the clang build of the fuzz targets is not checked"; fi

ubsan-check:
	@[ -f $(UBSAN_CHECK_BUILD)/build.ninja ] || cmake -S . -B $(UBSAN_CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DVORLAN_SANITIZE=undefined -DVORLAN_TESTS=OFF $(CMAKE_ARGS)
	cmake --build $(UBSAN_CHECK_BUILD) --parallel $(JOBS) --target imgconv

# The benchmark programs, built in the test build on the libraries it has
# (outside its default target), so that the check costs their own sources.
bench-check:
	cmake --build $(BUILD) --parallel $(JOBS) --target vorlan_benchmarks

run: build
	@scripts/run $(BUILD)

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(BENCH_CMAKE)
	cmake --build $(BENCH_BUILD) --parallel $(JOBS)
	@failed=""; for name in $$(cat $(BENCH_BUILD)/bench/benchmarks.txt); do b=$(BENCH_BUILD)/bench/$$name; \
	  echo "== $$b"; $$b || failed="$$failed $$b"; done; \
	  if [ -n "$$failed" ]; then echo "benchmarks that failed:$$failed"; exit 1; fi

fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (Debian package clang)"; exit 1; }
	cmake -S . -B $(FUZZ_BUILD) $(FUZZ_CMAKE) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS)) vorlan_phantom
	fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Every test gets the suppressions of tests/tsan.supp through TSAN_OPTIONS
# (set by the build), and every process of the run, the programs the tests
# start among them, writes its reports to $(TSAN_BUILD)/tsan-reports/; a
# report makes its test fail, and any report left there fails the run. The
# sanitizer's dlopen stands in for the caller, so a library opened by name
# from another library (the data writer) is not found through that library's
# run path: the build's bin/ is named here.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLAN_SANITIZE=thread $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) --parallel $(JOBS)
	rm -f $(TSAN_BUILD)/tsan-reports/report.*
	@cd $(TSAN_BUILD) && LD_LIBRARY_PATH=$$PWD/bin ctest --output-on-failure --parallel $(JOBS) --timeout $(TSAN_TIMEOUT); \
	  status=$$?; reports=$$(ls tsan-reports/report.* 2>/dev/null); \
	  for r in $$reports; do echo "== $(TSAN_BUILD)/$$r"; cat $$r; done; \
	  if [ -n "$$reports" ]; then echo "ThreadSanitizer reports: $$(echo $$reports | wc -w) (above)"; exit 1; fi; \
	  exit $$status

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
