# Sourced by the benchmark scripts: enters $BENCH_DIR (made if missing, kept afterwards) or a
# fresh directory under /tmp that is removed when the script ends.
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
