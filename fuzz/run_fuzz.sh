#!/bin/sh
# Runs each libFuzzer target of a fuzz build for a bounded time (make fuzz).
#   run_fuzz.sh <build dir> <seconds per target> <target>...
# Each target works on a copy of its committed corpus (plus, as extra seeds,
# the small DICOM files of Debian's pydicom test data when installed, and
# for the open path a small demo phantom series written by vorlan_phantom
# when the build has it), kept in the build folder so that later runs go on
# from what earlier ones found. The open path runs under a memory limit
# near the program's own cap (one frame of at most 2 GiB), so that any
# allocation a small input talks the readers into shows.
# An input that crashes, hangs, leaks or trips a sanitizer is written into
# the committed corpus folder (crash-*, timeout-*, leak-*, oom-*), where the
# replay test of the normal build runs it from then on. Answers 1 when some
# target failed.
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
samples=/usr/lib/python3/dist-packages/pydicom/data/test_files
status=0
for target in "$@"; do
  program="$build/fuzz/fuzz_$target"
  corpus="$here/corpus/$target"
  work="$build/fuzz/work/$target"
  mkdir -p "$work" "$corpus"
  cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  if [ -d "$samples" ]; then
    # The targets read a selector byte or two in front of the data; the
    # files seed the mutations all the same.
    find "$samples" -maxdepth 1 -type f -name '*.dcm' -size -64k -exec cp -n {} "$work"/ \;
  fi
  limits="-rss_limit_mb=2048"
  if [ "$target" = dicom_open ]; then
    limits="-rss_limit_mb=2560 -malloc_limit_mb=2048"
    phantom="$build/bin/vorlan_phantom"
    if [ -x "$phantom" ] && [ ! -d "$work/../phantom" ]; then
      "$phantom" "$work/../phantom" 64 64 4 >/dev/null 2>&1 || true
    fi
    find "$work/../phantom" -maxdepth 1 -type f -size -64k -exec cp -n {} "$work"/ \; 2>/dev/null || true
  fi
  echo "== fuzz_$target for ${seconds}s"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$program" -max_total_time="$seconds" -timeout=10 $limits -max_len=65536 \
    -dict="$here/dicom.dict" -print_final_stats=1 -artifact_prefix="$corpus/" "$work" \
    || { echo "fuzz_$target failed: see the new input in $corpus"; status=1; }
done
exit $status
