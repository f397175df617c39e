#!/usr/bin/env bash
# Times each table utility against the standard tool a user would reach for on the same job,
# checks that both write the same bytes, and prints the times (medians of RUNS runs, the two
# commands alternating), their ratio and the peak memory of each.
#   bench/run-utilities.sh [build dir] [rows]
# rows: of the scan-result-like table (22 tab-separated columns; 12000000 rows is about 2 GB).
# Environment: RUNS (3), MATRIX (side of the square matrix, 5000), WIDE (columns of the
# 10-row table, 200000), BENCH_DIR (where the data is made and kept for later runs; default a
# fresh directory that is removed at the end). A quick check: RUNS=1 MATRIX=300 WIDE=5000
# bench/run-utilities.sh build 100000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rows=${2:-12000000}
runs=${RUNS:-3}
side=${MATRIX:-5000}
wide=${WIDE:-200000}
export LC_ALL=C

pluvant=$(cd "$build" && pwd)/pluvant
[ -x "$pluvant" ] || { echo "no $pluvant: build it first" >&2; exit 1; }
for tool in datamash mawk gawk; do
  command -v "$tool" >/dev/null || apt-get install -y --no-install-recommends "$tool" >/dev/null
done

source "$here/workdir.sh"

# The data: made once per size, kept in BENCH_DIR. Markers come in blocks of four rows (three
# single traits and one combination), as scan results of combined traits do.
table=results-$rows.txt
if [ ! -s "$table" ]; then
  mawk -v rows="$rows" 'BEGIN {
    srand(7); OFS = "\t"
    print "Marker", "Chromosome", "Position", "AlleleA", "AlleleB", "Pheno", "PhenoCount", \
      "AA_all", "AB_all", "BB_all", "GEN_all_err", "MAC_all", "AA_pheno", "AB_pheno", "BB_pheno", \
      "GEN_pheno_err", "MAC_pheno", "Slope", "SEslope", "R2", "T", "P"
    split("t1 t2 t3 t1/t2", trait, " ")
    for (r = 0; r < rows; r++) {
      m = int(r / 4); k = r % 4 + 1
      aa = 1000 + rand() * 3000; ab = 1000 + rand() * 2000; bb = 5000 - aa - ab
      se = 0.01 + rand() * 0.1; slope = (rand() - 0.5) * 0.4
      printf "rs%d\t%d\t%d\tA\tG\t%s\t%d\t%f\t%f\t%f\t0\t%f\t%f\t%f\t%f\t0\t%f\t%f\t%f\t%.3e\t%f\t%.2e\n",
        1000000 + m, 1 + int(m * 22 / (rows / 4 + 1)), 10000 + m * 517, trait[k], 4990,
        aa, ab, bb, ab + 2 * (aa < bb ? aa : bb), aa, ab, bb, ab + 2 * (aa < bb ? aa : bb),
        slope, se, rand() * 0.01, (slope < 0 ? -slope : slope) / se, 10 ^ (-8 * rand() ^ 3)
    }
  }' > "$table"
fi
matrix=matrix-$side.txt
[ -s "$matrix" ] || mawk -v n="$side" 'BEGIN { srand(3)
  for (i = 0; i < n; i++) { line = sprintf("%.3f", rand()); for (j = 1; j < n; j++) line = line "\t" sprintf("%.3f", rand()); print line } }' > "$matrix"
widetable=wide-$wide.txt
[ -s "$widetable" ] || mawk -v n="$wide" 'BEGIN { srand(5)
  for (i = 0; i < 10; i++) { line = int(rand() * 1000); for (j = 1; j < n; j++) line = line "\t" int(rand() * 1000); print line } }' > "$widetable"
# 100000 identifiers, every other one in the table (a list entry that repeats an earlier one
# counts nothing, as in pluvant).
ids=ids.txt
mawk -v markers=$(( rows / 4 )) 'BEGIN { for (i = 0; i < 100000; i++) print "rs" (1000000 + (i % 2 ? int(i * markers / 100000) : 9000000 + i)) }' > "$ids"
one=rs$(( 1000000 + rows / 8 ))
piece=$(( rows / 12 > 0 ? rows / 12 : 1 ))
echo "data: $table ($(du -h "$table" | cut -f1)), $matrix ($(du -h "$matrix" | cut -f1)), $widetable ($(du -h "$widetable" | cut -f1)); $runs runs each"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Appends the wall time (ms) and peak memory (KB) of one run of a shell command to NAME.ms, NAME.kb.
timed() {  # NAME, command
  local s e
  # Each run starts from no output of its own and no dirty pages: the writeback of the run
  # before (up to 2 GB) must not land on this one.
  rm -rf "out.$1" "out.$1.d"
  sync
  s=$(date +%s%N)
  /usr/bin/time -f %M -o mem.txt bash -c "$2" >/dev/null
  e=$(date +%s%N)
  echo "$(( (e - s) / 1000000 ))" >> "$1.ms"
  tail -n 1 mem.txt >> "$1.kb"
}

printf '\n| %-40s | %10s | %9s | %-28s | %10s | %9s | %6s | %s |\n' "mode and job" pluvant "MB" "standard tool" time "MB" ratio "same bytes"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "------------" "-----------" "$(printf -- '-%.0s' {1..30})" "------------" "-----------" "--------" "------------"
# One row of the table: both commands RUNS times, alternating; median times, largest peak
# memory, and whether the two outputs are the same bytes.
job() {  # label, pluvant command, tool label, tool command, check command (status 0: same)
  rm -f p.ms p.kb t.ms t.kb
  for ((i = 0; i < runs; i++)); do
    timed p "$2"
    timed t "$4"
  done
  local same=no
  if bash -c "$5" >/dev/null 2>&1; then same=yes; fi
  local pm tm pk tk
  pm=$(median < p.ms); tm=$(median < t.ms)
  pk=$(sort -n p.kb | tail -n 1); tk=$(sort -n t.kb | tail -n 1)
  printf '| %-40s | %8.2f s | %9d | %-28s | %8.2f s | %9d | %6.2f | %s |\n' "$1" \
    "$(awk -v v="$pm" 'BEGIN { print v / 1000 }')" $(( pk / 1024 )) "$3" \
    "$(awk -v v="$tm" 'BEGIN { print v / 1000 }')" $(( tk / 1024 )) \
    "$(awk -v a="$pm" -v b="$tm" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$same"
  rm -rf out.p out.t out.p.d out.t.d
}

P=$pluvant
T=$table
job "extract columns 1,2,22" \
  "$P -M extract -file $T -delim tab -columns 1,2,22 -rows 1-2000000000 -out out.p" \
  "cut" "cut -f1,2,22 $T > out.t" "cmp out.p out.t"
job "changedelim tab to comma" \
  "$P -M changedelim -file $T -delim1 tab -delim2 comma -out out.p" \
  "tr" "tr '\t' , < $T > out.t" "cmp out.p out.t"
job "remseqdup, runs in column 1" \
  "$P -M remseqdup -file $T -header yes -out out.p" \
  "datamash -g1 count" "datamash --header-in --output-delimiter=' ' -g1 count 1 < $T > out.t" "cmp out.p out.t"
job "multicount, 100 k identifiers" \
  "$P -M multicount -list $ids -file $T -header yes -out out.p" \
  "gawk" "gawk -F'\t' 'NR == FNR { id[NR] = \$0; if (!(\$0 in c)) { c[\$0] = 0; first[NR] = 1 } n = NR; next } FNR > 1 && (\$1 in c) { c[\$1]++ } END { for (i = 1; i <= n; i++) printf \"%s%s %d\", (i > 1 ? \"\n\" : \"\"), id[i], (i in first) ? c[id[i]] : 0 }' $ids $T > out.t" \
  "cmp out.p out.t"
job "multifilter P_S_1e-5" \
  "$P -M multifilter -file $T -filter P_S_1e-5 -out out.p" \
  "mawk" "mawk -F'\t' 'NR == 1 || \$22 < 1e-5' $T > out.t" "cmp out.p out.t"
job "findbetter" \
  "$P -M findbetter -file $T -valuecolumn 22 -out out.p" \
  "mawk" "mawk -F'\t' 'NR == 1 { print; next } \$1 != prev { prev = \$1; skip = 0; if (split(\$2, part, \"/\") < 2) { if (\$22 == \"NA\") skip = 1; else ref = \$22 + 0 } print; next } !skip && ref > \$22 + 0' $T > out.t" \
  "cmp out.p out.t"
job "singlemath ln of P" \
  "$P -M singlemath -file $T -header yes -columns 22 -function ln -out out.p" \
  "mawk" "mawk 'BEGIN { FS = OFS = \"\t\" } NR == 1 { print; next } { \$22 = \$22 > 0 ? sprintf(\"%g\", log(\$22)) : \"NA\"; print }' $T > out.t" \
  "cmp out.p out.t"
job "combitable Slope/SEslope" \
  "$P -M combitable -file $T -delim tab -header yes -columns 18-19 -out out.p" \
  "mawk" "mawk -F'\t' 'NR == 1 { print \$0 \"\tSlope/SEslope\"; next } { print \$0 \"\t\" (\$19 + 0 == 0 ? \"NA\" : sprintf(\"%g\", \$18 / \$19)) }' $T > out.t" \
  "cmp out.p out.t"
job "combifilter" \
  "$P -M combifilter -file $T -iddelim slash -valuecolumn 22 -out out.p" \
  "mawk, two passes" "mawk -F'\t' 'BEGIN { OFS = \"\t\"; print \"Marker\", \"Trait1\", \"Trait2\", \"Combination\", \"Trait1\", \"Trait2\", \"OK\" } FNR == 1 { next } NR == FNR { if (index(\$2, \"/\") == 0) { k = \$1 \"/\" \$2; if (!(k in v)) v[k] = \$22 + 0 } next } index(\$2, \"/\") { x = \$22 + 0; if (!(x <= 1e50) || split(\$2, p, \"/\") != 2) next; c = 0; for (i = 1; i <= 2; i++) { k = \$1 \"/\" p[i]; if (k in v) { c += v[k] >= x; s[i] = sprintf(\"%g\", v[k]) } else s[i] = \"NA\" } if (c) print \$1, p[1], p[2], sprintf(\"%g\", x), s[1], s[2], c }' $T $T > out.t" \
  "cmp out.p out.t"
job "extractid, one identifier" \
  "$P -M extractid -file $T -header yes -column 1 -is $one -out out.p" \
  "grep" "grep -e '^Marker	' -e '^$one	' $T > out.t" "cmp out.p out.t"
job "fragmentrows, $piece lines a piece" \
  "mkdir -p out.p.d && $P -M fragmentrows -file $T -fragmentsize $piece -style append -out out.p.d/p" \
  "split -l" "mkdir -p out.t.d && split -l $piece --numeric-suffixes=1 -a 4 $T out.t.d/s_" \
  "n=\$(ls out.p.d | wc -l); [ \"\$n\" = \"\$(ls out.t.d | wc -l)\" ] && for k in \$(seq 1 \$n); do cmp out.p.d/p_\$k out.t.d/s_\$(printf %04d \$k) || exit 1; done"
job "transpose $side x $side" \
  "$P -M transpose -file $matrix -delim tab -out out.p" \
  "datamash transpose" "datamash transpose < $matrix > out.t" "cmp out.p out.t"
job "transpose 10 x $wide" \
  "$P -M transpose -file $widetable -delim tab -out out.p" \
  "datamash transpose" "datamash transpose < $widetable > out.t" "cmp out.p out.t"
