#!/usr/bin/env bash
# Cross-builds pluvant for arm64 Linux (Release, NEON, warnings as errors) and runs the unit tier
# and the whole-scan checksums under qemu-user. Installs nothing: it needs the packages of
# .ci/packages-arm64 (after `dpkg --add-architecture arm64` and `apt-get update`), as .ci/run
# installs them. The other tiers are left out: under the emulator they take minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
dir=build-arm64
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "run-arm64.sh: $tool not found: install .ci/packages-arm64" >&2; exit 1; }
done

cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DPLUVANT_WERROR=ON
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L unit
# The checksums of whole scans and of the shipped examples' results, made on x86-64.
ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R '^(Golden|ShippedExamples)\.'
