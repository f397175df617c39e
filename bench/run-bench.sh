#!/usr/bin/env bash
# Scan speed against plink2 on the same generated data, and the scan's own scaling in M and N.
# Each shape: pluvant on all CPUs and on one (taskset -c 0), plink2 with --threads 1 and with
# its default threads. The biobank-sized shapes come from plink2 --dummy, exported as BGEN 1.2
# at 8 bits (zlib).
#   bench/run-bench.sh            full sizes, 3 repetitions each
#   BENCH_QUICK=1 bench/run-bench.sh   a tenth of the markers, 1 repetition (a quick look)
# The machine is best left to the benchmark alone: other work moves the figures.
# Environment: BENCH_REPS (repetitions), BENCH_BUILD (build directory, default build-bench),
# BENCH_DIR (work directory for the data, default a new one under /tmp, removed at the end).
# Installs plink2 and GNU time with apt-get when they are missing. Not part of the test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."

quick=${BENCH_QUICK:-0}
reps=${BENCH_REPS:-$([ "$quick" = 1 ] && echo 1 || echo 3)}
build=${BENCH_BUILD:-build-bench}
scale=$([ "$quick" = 1 ] && echo 10 || echo 1)

need() {  # need COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 && return
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "installing $2" >&2
  $sudo apt-get install -y "$2" >/dev/null || { $sudo apt-get update >/dev/null && $sudo apt-get install -y "$2" >/dev/null; }
}
need plink2 plink2
[ -x /usr/bin/time ] || need /usr/bin/time time
command -v taskset >/dev/null 2>&1 || need taskset util-linux

# A build directory of its own, configured once; an existing one is used as it is.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUVANT_TESTS=OFF >/dev/null
cmake --build "$build" --target bench -j "$(nproc)" >/dev/null
pluvant=$(realpath "$build/pluvant")
gen=$(realpath "$build/bench/make_scan_data")
numcheck=$(realpath "$build/bench/numtext_check")

source "$here/workdir.sh"

# timed LABEL COMMAND...: appends "seconds peak-KB" to LABEL.times; output to /dev/null.
timed() {
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o rss.tmp "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.3f", b-a}') $(tail -1 rss.tmp)" >>"$label.times"
}
median() { cut -d' ' -f1 "$1.times" | sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}'; }
peak_mb() { cut -d' ' -f2 "$1.times" | sort -g | tail -1 | awk '{printf "%.0f", $1/1024}'; }

# data NAME N M T [plink]: generator output for one shape; with "plink" also the inputs
# plink2 reads (Oxford .gen/.sample, the same .gen gzipped, BGEN, phenotype table).
# Imputed files are mostly uncertain calls: four genotypes in five carry "0.xyz" values.
certain=0.2
data() {
  local name=$1 n=$2 m=$3 t=$4
  if [ "${5:-}" = plink ]; then
    "$gen" "$n" "$m" "$t" "$name.pheno" "$name.txt" 1 --certain=$certain --gzip="$name.txt.gz" \
      --bgen8="$name.bgen" --oxford="$name" --plink-pheno="$name.plink-pheno"
    gzip -k -f "$name.gen"
  else
    "$gen" "$n" "$m" "$t" "$name.pheno" "$name.txt" 1 --certain=$certain
  fi
}

# dummy NAME N M: plink2's dummy data for N individuals and M variants with 5 quantitative
# traits and dosages, as BGEN 1.2 at 8 bits, the phenotypes in pluvant's form (one trait per
# line) and plink2's, and a sample file without phenotypes so that plink2 takes them from the
# phenotype file alone.
dummy() {
  local name=$1 n=$2 m=$3
  plink2 --dummy "$n" "$m" pheno-ct=5 scalar-pheno dosage-freq=0.8 --out "$name.dummy" >/dev/null
  plink2 --pfile "$name.dummy" --export bgen-1.2 bits=8 --out "$name" >/dev/null
  local j
  for j in 3 4 5 6 7; do  # one column of the .psam per trait line
    printf 'PHENO%d' $((j - 2))
    awk -v j=$j 'NR > 1 {printf " %s", $j}' "$name.dummy.psam"
    echo
  done >"$name.pheno"
  awk 'NR == 1 {printf "#FID\tIID"; for (j = 3; j <= NF; j++) printf "\t%s", $j; print ""}
       NR > 1 {printf "%s\t%s", $1, $1; for (j = 3; j <= NF; j++) printf "\t%s", $j; print ""}' \
    "$name.dummy.psam" >"$name.plink-pheno"
  awk 'NR == 1 {print "ID_1 ID_2 missing sex"; print "0 0 0 D"} NR > 1 {print $1, $1, 0, $2}' \
    "$name.dummy.psam" >"$name.sample"
  rm -f "$name".dummy.*
}

plink_input() {  # plink_input NAME KIND
  case $2 in
    text) echo "--gen $1.gen ref-first --sample $1.sample" ;;
    gzip) echo "--gen $1.gen.gz ref-first --sample $1.sample" ;;
    bgen) echo "--bgen $1.bgen ref-first --sample $1.sample" ;;
  esac
}
pluvant_input() {
  case $2 in
    text) echo "$1.txt" ;;
    gzip) echo "$1.txt.gz" ;;
    bgen) echo "$1.bgen" ;;
  esac
}

# compare ROW NAME KIND: pluvant on all CPUs and on one, plink2 --threads 1 and plink2 with
# its default threads, taking turns, reps times each. Every run writes new files: the outputs
# of the run before are removed first, outside the timing (the file system's work of
# truncating an old output would otherwise fall on some runs and not on others).
compare() {
  local row=$1 name=$2 kind=$3
  for ((r = 0; r < reps; r++)); do
    rm -f "$row.out"
    timed "$row.pluvant" "$pluvant" -M gwas -pfile "$name.pheno" -gfile "$(pluvant_input "$name" "$kind")" -out "$row.out"
    rm -f "$row.out"
    timed "$row.pluvant1" taskset -c 0 "$pluvant" -M gwas -pfile "$name.pheno" -gfile "$(pluvant_input "$name" "$kind")" \
      -out "$row.out"
    rm -f "$row".plink.*
    # shellcheck disable=SC2046
    timed "$row.plink1" plink2 --threads 1 $(plink_input "$name" "$kind") --pheno "$name.plink-pheno" \
      --glm allow-no-covars --out "$row.plink"
    rm -f "$row".plink.*
    # shellcheck disable=SC2046
    timed "$row.plinkall" plink2 $(plink_input "$name" "$kind") --pheno "$name.plink-pheno" \
      --glm allow-no-covars --out "$row.plink"
    rm -f "$row".plink.*
  done
  rm -f "$row.out"
}

nA=2000 mA=$((10000 / scale)) tA=10
nB=5000 mB=$((1000 / scale)) tB=200
echo "machine: $(nproc) cores, $(plink2 --version | head -1), $reps repetitions, markers / $scale"
# CPU time the host takes from this machine (a shared virtual machine): the figures are only
# comparable between runs with little of it.
cpu_times() { awk 'NR == 1 {busy = 0; for (i = 2; i <= NF; i++) busy += $i; print busy, $9}' /proc/stat; }
read -r total0 steal0 < <(cpu_times 2>/dev/null || echo "0 0")

data a "$nA" "$mA" "$tA" plink
echo "data a: N $nA, M $mA, T $tA; text $(du -h a.txt | cut -f1), gzip $(du -h a.txt.gz | cut -f1), BGEN $(du -h a.bgen | cut -f1)"
compare text a text
compare gzip a gzip
compare bgen a bgen
rm -f a.gen a.gen.gz a.txt.gz a.bgen
data b "$nB" "$mB" "$tB" plink
echo "data b: N $nB, M $mB, T $tB; text $(du -h b.txt | cut -f1)"
compare traits b text
rm -f b.*

nC=100000 mC=$((1500 / scale))
nD=400000 mD=$((300 / scale))
dummy c "$nC" "$mC"
echo "data c: N $nC, M $mC, T 5 (plink2 --dummy); BGEN $(du -h c.bgen | cut -f1)"
compare wide c bgen
rm -f c.*
dummy d "$nD" "$mD"
echo "data d: N $nD, M $mD, T 5 (plink2 --dummy); BGEN $(du -h d.bgen | cut -f1)"
compare wider d bgen
rm -f d.*

# Scaling: the scan alone on text, four times the markers and four times the individuals.
data m4 "$nA" $((4 * mA)) "$tA"
for ((r = 0; r < reps; r++)); do rm -f m4.out; timed m4 "$pluvant" -M gwas -pfile m4.pheno -gfile m4.txt -out m4.out; done
rm -f m4.txt m4.out
data n4 $((4 * nA)) "$mA" "$tA"
for ((r = 0; r < reps; r++)); do rm -f n4.out; timed n4 "$pluvant" -M gwas -pfile n4.pheno -gfile n4.txt -out n4.out; done
rm -f n4.txt n4.out

echo
printf '%-34s %9s %9s %9s %9s %8s %8s %8s %9s %9s %9s\n' "shape (median wall s)" pluvant "pluv 1cpu" \
  "plink2 1" "plink2 *" "ratio 1" "ratio *" "1cpu/all" "pluvMB" "plk1 MB" "plk* MB"
for row in text gzip bgen traits wide wider; do
  case $row in
    text) what="N$nA M$mA T$tA text" ;;
    gzip) what="N$nA M$mA T$tA gzip" ;;
    bgen) what="N$nA M$mA T$tA BGEN 8-bit zlib" ;;
    traits) what="N$nB M$mB T$tB text" ;;
    wide) what="N$nC M$mC T5 BGEN 8-bit zlib" ;;
    wider) what="N$nD M$mD T5 BGEN 8-bit zlib" ;;
  esac
  p=$(median "$row.pluvant") p1=$(median "$row.pluvant1") k1=$(median "$row.plink1") ka=$(median "$row.plinkall")
  printf '%-34s %9.2f %9.2f %9.2f %9.2f %8.2f %8.2f %8.2f %9s %9s %9s\n' "$what" "$p" "$p1" "$k1" "$ka" \
    "$(awk -v a="$p" -v b="$k1" 'BEGIN{print a/b}')" "$(awk -v a="$p" -v b="$ka" 'BEGIN{print a/b}')" \
    "$(awk -v a="$p1" -v b="$p" 'BEGIN{print a/b}')" \
    "$(peak_mb "$row.pluvant")" "$(peak_mb "$row.plink1")" "$(peak_mb "$row.plinkall")"
done
base=$(median text.pluvant)
for row in m4 n4; do
  case $row in
    m4) what="4 x M: N$nA M$((4 * mA)) T$tA text" ;;
    n4) what="4 x N: N$((4 * nA)) M$mA T$tA text" ;;
  esac
  p=$(median "$row")
  printf '%-34s %9.2f   %6.2f x base   peak %s MB\n' "$what" "$p" "$(awk -v a="$p" -v b="$base" 'BEGIN{print a/b}')" "$(peak_mb "$row")"
done

read -r total1 steal1 < <(cpu_times 2>/dev/null || echo "0 0")
awk -v t="$((total1 - total0))" -v s="$((steal1 - steal0))" \
  'BEGIN {if (t > 0) printf "CPU time taken by the host during the benchmark: %.1f%%\n", 100 * s / t}'

# A figure that does not move with machine load: instructions of one small scan.
"$gen" 500 600 6 small.pheno small.txt 7 >/dev/null
count=""
if perf stat -x, -e instructions -o perf.txt "$pluvant" -M gwas -pfile small.pheno -gfile small.txt -out small.out >/dev/null 2>&1; then
  count=$(awk -F, '$3 == "instructions" && $1 ~ /^[0-9]+$/ {print $1 " (perf stat)"}' perf.txt)
fi
if [ -z "$count" ] && command -v valgrind >/dev/null; then
  count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$pluvant" -M gwas -pfile small.pheno \
    -gfile small.txt -out small.out 2>&1 >/dev/null | awk '/Collected :/ {print $NF " (callgrind)"}')
fi
echo "instructions, N500 M600 T6 text: ${count:-neither perf nor valgrind can count here}"

# The row formatter against printf on many values (exits non-zero on a mismatch).
"$numcheck" $([ "$quick" = 1 ] && echo 1 || echo 20)
