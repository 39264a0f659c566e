# The two commands of the README, and a few more for developers.
#   make run    installs what is missing, builds, starts the workstation on its demo data
#   make test   installs what is missing, builds, runs every test headless
#   make bench  builds and runs the benchmarks under bench/ (optimised build)

BUILD       ?= build
BENCH_BUILD ?= build-bench
CMAKE_ARGS  ?=
JOBS        ?= $(shell nproc)

.PHONY: all deps build test run bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --parallel $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

run: build
	@scripts/run $(BUILD)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_BENCH=ON -DVORLAN_TESTS=OFF $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) --parallel $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
