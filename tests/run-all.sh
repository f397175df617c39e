#!/usr/bin/env bash
# Builds pluvant twice, as a Release build and under AddressSanitizer + UndefinedBehaviorSanitizer,
# and runs the whole test suite on each.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for variant in release sanitize; do
  dir=build-$variant
  if [ "$variant" = release ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release
  else
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUVANT_SANITIZE=ON
  fi
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
