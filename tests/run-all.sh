#!/usr/bin/env bash
# Builds pluvant with warnings as errors: a Release build with gcc, a Debug build with gcc under
# AddressSanitizer + UndefinedBehaviorSanitizer, a Release build with clang and one with the
# scalar hot loops (PLUVANT_SIMD=OFF), running the whole test suite on each; then the arm64
# cross build with its tests under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for variant in release sanitize clang; do
  dir=build-$variant
  case $variant in
    release) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLUVANT_WERROR=ON ;;
    # A Debug build keeps Qt's own bounds assertions (QList::at and friends) switched on.
    sanitize) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
                -DPLUVANT_SANITIZE=ON -DPLUVANT_WERROR=ON ;;
    clang) cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
             -DPLUVANT_WERROR=ON ;;
  esac
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

# The hot loops' scalar forms on x86-64: the same results, checksums included.
cmake -S . -B build-scalar -DCMAKE_BUILD_TYPE=Release -DPLUVANT_SIMD=OFF -DPLUVANT_WERROR=ON
cmake --build build-scalar -j "$jobs"
ctest --test-dir build-scalar --output-on-failure -j "$jobs"

bash tests/run-arm64.sh

bash tests/fuzz/run-smoke.sh  # libFuzzer targets (clang), ~30 s each, all at once
