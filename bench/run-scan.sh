#!/usr/bin/env bash
# Times the association scan on synthetic data: plain text, gzip text and "-buffer 1".
#   bench/run-scan.sh [build dir] [individuals] [markers] [traits]
set -euo pipefail
build=${1:-build}
n=${2:-5000}
markers=${3:-4000}
traits=${4:-10}
cmake --build "$build" --target bench -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_scan_data" "$n" "$markers" "$traits" "$work/pheno.txt" "$work/geno.txt"
gzip -k -1 "$work/geno.txt"
echo "data: $n individuals, $markers markers, $traits traits, $(du -h "$work/geno.txt" | cut -f1) of genotype text"
for run in "geno.txt" "geno.txt.gz" "geno.txt -buffer 1"; do
  set -- $run
  start=$(date +%s.%N)
  "$build/pluvant" -M gwas -pfile "$work/pheno.txt" -gfile "$work/$1" -out "$work/out" "${@:2}" >/dev/null
  end=$(date +%s.%N)
  printf '%-22s %6.2f s\n' "$run" "$(awk -v a="$start" -v b="$end" 'BEGIN{print b-a}')"
done
