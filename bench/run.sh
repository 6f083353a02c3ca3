#!/usr/bin/env bash
# Measures wordpick and wordtally against the usual tools on generated input, as ratios of median
# times taken in one run, and writes a Markdown table to bench/results/latest.md.
#
#   bench/run.sh           the full run: 2,000,000 lines (about 150 MB) and a 256 MiB line
#   bench/run.sh --quick   a smoke run on small inputs, for CI
set -euo pipefail
cd "$(dirname "$0")/.."

lines=2000000 long_line=$((256 << 20)) runs=20 warmup=3
if [[ ${1:-} == --quick ]]; then
  lines=20000 long_line=$((2 << 20)) runs=3 warmup=1
fi

# Peers and timers from Debian's packages, installed when absent.
missing=()
for tool in hyperfine:hyperfine mawk:mawk gawk:gawk busybox:busybox /usr/bin/time:time; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if ((${#missing[@]})); then
  echo "installing ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWORDTOOLS_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j2 >/dev/null
wordpick=$PWD/build-bench/wordpick
wordtally=$PWD/build-bench/wordtally

data=bench/data
mkdir -p "$data" bench/results
generate() {  # file, generator arguments
  [[ -s $data/$1 ]] || build-bench/bench/gen_columns "${@:2}" >"$data/$1"
}
generate "lines-$lines.txt" lines "$lines"
generate "lines-$((4 * lines)).txt" lines $((4 * lines))
generate "line-$long_line.txt" line "$long_line"
x1=$data/lines-$lines.txt x4=$data/lines-$((4 * lines)).txt long=$data/line-$long_line.txt
cat "$x1" "$x4" "$long" >/dev/null  # warm the page cache

median() {  # hyperfine CSV, command name
  awk -F, -v name="$2" '$1 == name { print $4 }' "$1"
}

table=bench/results/latest.md
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
{
  echo "| command | against | ours (ms) | theirs (ms) | ratio | goal | met | ours (MB/s) |"
  echo "|---|---|---:|---:|---:|---|---|---:|"
} >"$table"

# row OURS THEIRS INPUT GOAL: GOAL is ">=N" (we are N times faster at least) or "<=N" (we take
# at most N times their time).
row() {
  local ours=$1 theirs=$2 input=$3 goal=$4
  hyperfine --style none --warmup "$warmup" --runs "$runs" --export-csv "$csv" \
    -n ours "$ours < $input > /dev/null" -n theirs "$theirs < $input > /dev/null" >/dev/null 2>&1
  local t_ours t_theirs
  t_ours=$(median "$csv" ours)
  t_theirs=$(median "$csv" theirs)
  awk -v o="$t_ours" -v t="$t_theirs" -v goal="$goal" -v size="$(stat -c %s "$input")" \
    -v ours="${ours/#$PWD\/build-bench\//}" -v theirs="$theirs" 'BEGIN {
      want = substr(goal, 3) + 0
      if (substr(goal, 1, 2) == ">=") { ratio = t / o; met = ratio >= want; shown = sprintf("%.1fx faster", ratio) }
      else { ratio = o / t; met = ratio <= want; shown = sprintf("%.2fx their time", ratio) }
      printf "| `%s` | `%s` | %.1f | %.1f | %s | %s | %s | %.0f |\n",
        ours, theirs, o * 1000, t * 1000, shown, goal, met ? "yes" : "no", size / o / 1e6
    }' >>"$table"
}

row "$wordpick 3 1" "mawk '{print \$3, \$1}'" "$x1" ">=10"
row "$wordpick 12" "mawk '{print \$12}'" "$x1" ">=6"
row "$wordpick 1 3" "cut -d' ' -f1,3" "$x1" ">=4"
row "$wordpick 3 1" "wc -l" "$x1" "<=2"
row "$wordtally" "wc -w" "$long" ">=3"
row "$wordpick 3 1" "gawk '{print \$3, \$1}'" "$x1" ">=1"
row "$wordpick 3 1" "busybox awk '{print \$3, \$1}'" "$x1" ">=1"

# Scaling: the same command on four times the input.
hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$csv" \
  -n x1 "$wordpick 3 1 < $x1 > /dev/null" -n x4 "$wordpick 3 1 < $x4 > /dev/null" >/dev/null 2>&1
scale=$(awk -v a="$(median "$csv" x1)" -v b="$(median "$csv" x4)" 'BEGIN { printf "%.2f", b / a }')

peak() {  # command, input: peak resident memory in KiB
  /usr/bin/time -f %M sh -c "$1 < $2 > /dev/null" 2>&1 | tail -n 1
}
pick_kib=$(peak "$wordpick 3 1" "$x1")
tally_kib=$(peak "$wordtally" "$long")

{
  echo
  echo "| measure | value | goal | met |"
  echo "|---|---:|---|---|"
  awk -v s="$scale" 'BEGIN { printf "| time on 4x the input / time on 1x | %.2f | 3.6 to 4.4 | %s |\n", s, (s >= 3.6 && s <= 4.4) ? "yes" : "no" }'
  awk -v k="$pick_kib" 'BEGIN { printf "| peak memory, `wordpick 3 1` | %.1f MiB | under 8 MiB | %s |\n", k / 1024, k < 8192 ? "yes" : "no" }'
  awk -v k="$tally_kib" 'BEGIN { printf "| peak memory, `wordtally` on the long line | %.1f MiB | under 8 MiB | %s |\n", k / 1024, k < 8192 ? "yes" : "no" }'
  echo
  [[ ${1:-} == --quick ]] && echo "Smoke run: on inputs this small, start-up dominates and the ratios say nothing."
  echo "Inputs: $lines lines ($(stat -c %s "$x1") bytes) and one line of $(stat -c %s "$long") bytes;" \
    "median of $runs runs each; $(date -u +%Y-%m-%d); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')," \
    "$(nproc) cores."
} >>"$table"
cat "$table"
