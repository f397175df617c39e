#!/usr/bin/env bash
# Builds pluvant twice, as a Release build and as a Debug build under AddressSanitizer +
# UndefinedBehaviorSanitizer, and runs the whole test suite on each.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for variant in release sanitize; do
  dir=build-$variant
  if [ "$variant" = release ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release
  else
    # A Debug build keeps Qt's own bounds assertions (QList::at and friends) switched on.
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPLUVANT_SANITIZE=ON
  fi
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
bash tests/fuzz/run-smoke.sh  # libFuzzer targets (clang), ~30 s each, all at once
