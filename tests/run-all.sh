#!/usr/bin/env bash
# Builds pluvant with warnings as errors and runs its tests on each build:
#   release   gcc Release, the whole suite
#   sanitize  gcc Debug under AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite
#   clang     clang Release, the whole suite
#   scalar    gcc Release with the scalar hot loops (PLUVANT_SIMD=OFF), the whole suite,
#             checksums included
#   thread    gcc under ThreadSanitizer, the slot workers, the read-aheads and the scan's
#             end-to-end tables (text, gzip, BGEN, any number of CPUs, failure paths: worker
#             and read-ahead threads joined on every failure, nothing racing the end of the
#             process, no thread leaked)
# then the arm64 cross build under qemu-user and the fuzz smoke runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS
took() { echo "run-all: $1 took $((SECONDS - $2)) s (total $((SECONDS - started)) s)"; }

for variant in release sanitize clang scalar thread; do
  since=$SECONDS
  dir=build-$variant
  targets=()
  tests=()
  case $variant in
    release) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLUVANT_WERROR=ON ;;
    # A Debug build keeps Qt's own bounds assertions (QList::at and friends) switched on.
    sanitize) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
                -DPLUVANT_SANITIZE=ON -DPLUVANT_WERROR=ON ;;
    clang) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
             -DPLUVANT_WERROR=ON ;;
    scalar) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLUVANT_SIMD=OFF -DPLUVANT_WERROR=ON ;;
    thread) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
              -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
              -DPLUVANT_WERROR=ON
            targets=(--target pluvant test_genfile test_scan)
            # The slow tier's minute-long lines add nothing here that the others do not.
            tests=(-R '^(ScanResults|ScanFailures|ScanInput|ScanThreads|SlotWorkers|ReadAhead|TextReadAhead|GzipReadAhead|BgenAhead|BgenScan|ReadAheadFailures)\.'
                   -LE slow) ;;
  esac
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  # A sanitizer report fails the run: the tests see its exit status and its text.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    TSAN_OPTIONS=report_thread_leaks=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${tests[@]}"
  took "$variant" "$since"
done

since=$SECONDS
bash tests/run-arm64.sh
took arm64 "$since"

since=$SECONDS
bash tests/fuzz/run-smoke.sh  # libFuzzer targets (clang), ~30 s each, all at once
took fuzz "$since"
