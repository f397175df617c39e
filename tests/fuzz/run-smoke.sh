#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs every target at once
# for FUZZ_SECONDS (default 30) on a copy of the committed corpus. Fails on any finding: a
# crash, a sanitizer report, a leak, a timeout or an allocation beyond the limit. Reproducers
# are left in $FUZZ_BUILD/findings.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
targets="bgen genotext phenotype filterlang columnrange tablemodes gzip"

CXX=${FUZZ_CXX:-clang++} cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}"

# Scratch files of the targets go to memory where there is a tmpfs.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/findings"
pids=()
for t in $targets; do
  mkdir -p "$work/$t"
  cp "$here/corpus/$t"/* "$work/$t/"
  # 100 MB per allocation: no input of a few kilobytes justifies more.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
    "$build/fuzz_$t" "$work/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=100 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    >"$work/$t.log" 2>&1 &
  pids+=("$!")
done

failed=0
i=0
for t in $targets; do
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz_$t: FINDING"
    tail -n 40 "$work/$t.log"
    failed=1
  fi
  i=$((i + 1))
done
exit $failed
