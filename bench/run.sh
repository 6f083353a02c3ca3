#!/usr/bin/env bash
# Measures wordpick and wordtally against the usual tools on generated input of every shape, as
# ratios of median times, and writes Markdown tables to doc/runs/DATE-PROCESSOR.md. Each pair is timed
# in rounds that alternate which goes first, so that a slow spell of a shared machine falls on
# both; single commands run pinned to one processor (BENCH_CPU, default 0), pipelines on all.
#
#   bench/run.sh           the full run: 2,000,000 lines (about 150 MB) per shape, 256 MiB lines,
#                          1,000,000 lines per real format, and every engine this processor runs
#                          against the read; draws bench/chart.svg from the same run
#   bench/run.sh --quick   a smoke run on small inputs, for CI; its tables and chart stay in
#                          bench/results
set -euo pipefail
cd "$(dirname "$0")/.."

lines=2000000 narrow=6000000 long_line=$((256 << 20)) table=300 runs=20 rounds=10 startup_runs=300
formats=1000000 engine_runs=10 engines_by_name="avx512 avx2_deposit avx2_bmi avx2 sse2"
# A full run's tables go to doc/runs/, named by the day and the processor.
processor=$(awk -F: '/^model name/ { name = $2 } /^cpu family/ { family = $2 + 0 } /^model\t/ { model = $2 + 0 }
  END { printf "%s family %s model %s", name, family, model }' /proc/cpuinfo |
  tr 'A-Z' 'a-z' | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//')
chart=bench/chart.svg results=doc/runs/$(date -u +%Y-%m-%d)-${processor:-unknown}.md
if [[ ${1:-} == --quick ]]; then
  lines=20000 narrow=60000 long_line=$((2 << 20)) table=3 runs=2 rounds=2 startup_runs=10
  formats=10000 engine_runs=2 engines_by_name=""
  chart=bench/results/chart.svg results=bench/results/latest.md
fi
pin="taskset -c ${BENCH_CPU:-0}"

# Peers and timers from Debian's packages, installed when absent.
missing=()
for tool in hyperfine:hyperfine jq:jq mawk:mawk gawk:gawk busybox:busybox /usr/bin/time:time gnuplot:gnuplot-nox; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if ((${#missing[@]})); then
  echo "installing ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The release build, and for comparison the same sources held to the portable engine, to the
# plain one, and built without hardening.
build() {  # folder, extra CMake arguments
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${@:2}" >/dev/null
  cmake --build "$1" -j2 >/dev/null
}
build build-bench -DWORDTOOLS_BENCHMARKS=ON
build build-bench-portable -DWORDTOOLS_ENGINE=portable
build build-bench-plain -DWORDTOOLS_ENGINE=plain
build build-bench-unhardened -DWORDTOOLS_HARDEN=OFF
wordpick=$PWD/build-bench/wordpick
wordtally=$PWD/build-bench/wordtally
# Each engine this processor runs, held to it as processors without the faster ones would run it:
# a build held to one it cannot run says so at start, and is left out, by name. Any other failure
# ends the run here, rather than leaving an engine silently out of its table. (The smoke run takes
# the fastest and the portable engine only.)
engine_builds=()
for engine in $engines_by_name; do
  build "build-bench-$engine" -DWORDTOOLS_ENGINE="$engine"
  if said=$("build-bench-$engine/wordpick" 1 <<<a 2>&1 >/dev/null); then
    engine_builds+=("$engine:$PWD/build-bench-$engine")
  elif [[ $said == *"which this processor cannot run"* ]]; then
    echo "left out: $said"
  else
    echo "build-bench-$engine/wordpick failed on one line: ${said:-no message}" >&2
    exit 1
  fi
done
((${#engine_builds[@]})) || engine_builds=("fastest:$PWD/build-bench")
engine_builds+=("portable:$PWD/build-bench-portable")

data=bench/data
mkdir -p "$data" bench/results
generate() {  # shape, amount: prints the file's name
  local file=$data/$1-$2.txt
  [[ -s $file ]] || build-bench/bench/gen_columns "$1" "$2" >"$file"
  echo "$file"
}
x1=$(generate lines "$lines")
x4=$(generate lines $((4 * lines)))
narrow_lines=$(generate narrow "$narrow")
# More narrow shapes, each with a seed of its own, so that no one file is tuned to.
pairs=$(generate pairs "$narrow")
few=$(generate few "$narrow")
tabbed=$(generate tabbed "$narrow")
keyed=$(generate keyed "$narrow")
wide_table=$(generate table "$table")
wide=$(generate wide $((lines / 4)))
aligned=$(generate aligned $((lines / 2)))
crlf=$(generate crlf "$lines")
long=$(generate line "$long_line")
word=$(generate word "$long_line")
real() {  # format: prints the file's name
  local file=$data/format-$1-$formats.txt
  # Written once more by cat: a file written in the generator's small pieces reads up to 2x
  # slower, cat's own time included, and every real-format row is a ratio to cat's.
  if [[ ! -s $file ]]; then
    build-bench/bench/gen_formats "$1" "$formats" >"$file.made"
    cat "$file.made" >"$file"
    rm "$file.made"
  fi
  echo "$file"
}
access=$(real access) ps=$(real ps) ls_l=$(real ls) syslog=$(real syslog) numeric=$(real numeric) du=$(real du)
one=$data/one-line.txt
echo "alpha beta gamma delta" >"$one"
cat "$x1" "$x4" "$narrow_lines" "$pairs" "$few" "$tabbed" "$keyed" "$wide_table" "$wide" "$aligned" "$crlf" "$long" \
  "$word" "$access" "$ps" "$ls_l" "$syslog" "$numeric" "$du" >/dev/null  # warm the page cache

median() {  # a file of times, one a line
  sort -g "$1" | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

# times OURS THEIRS RUNS [PIN]: times both commands in alternating rounds, into $ours_times and
# $theirs_times; with PIN, hyperfine and so both commands run pinned to one processor.
times() {
  local round warmup pinned=()
  [[ -n ${4:-} ]] && read -ra pinned <<<"$pin"
  : >"$ours_times"
  : >"$theirs_times"
  for ((round = 0; round < rounds; round++)); do
    warmup=$((round == 0 ? 2 : 0))  # the files stay in the page cache from round to round
    if ((round % 2)); then
      "${pinned[@]}" hyperfine --style none --warmup "$warmup" --runs "$3" --export-json "$json" -n theirs "$2" -n ours "$1" \
        >/dev/null 2>&1
    else
      "${pinned[@]}" hyperfine --style none --warmup "$warmup" --runs "$3" --export-json "$json" -n ours "$1" -n theirs "$2" \
        >/dev/null 2>&1
    fi
    jq -r '.results[] | select(.command == "ours") | .times[]' "$json" >>"$ours_times"
    jq -r '.results[] | select(.command == "theirs") | .times[]' "$json" >>"$theirs_times"
  done
}

json=$(mktemp) ours_times=$(mktemp) theirs_times=$(mktemp) points=$(mktemp)
trap 'rm -f "$json" "$json.ratios" "$ours_times" "$theirs_times" "$points"' EXIT
{
  echo "# Benchmark results"
  echo
  echo "Written by \`bench/run.sh\`; how it measures, and what the figures mean: [performance.md](../performance.md)."
  echo
  echo "| shape | command | against | ours (ms) | theirs (ms) | ratio | goal | met | ours (MB/s) |"
  echo "|---|---|---|---:|---:|---:|---|---|---:|"
} >"$results"

# compare SHAPE GOAL OURS THEIRS BYTES [RUNS [PIN]]: OURS and THEIRS are whole shell commands. GOAL
# is ">=N" (we are N times faster at least) or "<=N" (we take at most N times their time).
# With `group` set (as in `group=LABEL compare ...`), both throughputs also go to the chart, as
# bars of that group.
compare() {
  local shape=$1 goal=$2 ours=$3 theirs=$4 bytes=$5 count=${6:-$runs}
  times "$ours" "$theirs" $(((count + rounds - 1) / rounds)) "${7:-}"
  local t_ours t_theirs
  t_ours=$(median "$ours_times")
  t_theirs=$(median "$theirs_times")
  if [[ -n ${group:-} ]]; then
    awk -v g="${group//\\/\\\\}" -v o="$t_ours" -v t="$t_theirs" -v size="$bytes" -v tool="$(tool_of "$theirs")" \
      'BEGIN { printf "%s\twordpick\t%.1f\n%s\t%s\t%.1f\n", g, size / o / 1e6, g, tool, size / t / 1e6 }' >>"$points"
  fi
  awk -v o="$t_ours" -v t="$t_theirs" -v goal="$goal" -v size="$bytes" -v shape="$shape" \
    -v ours="$(shorten "$ours")" -v theirs="$(shorten "$theirs")" 'BEGIN {
      want = substr(goal, 3) + 0
      if (substr(goal, 1, 2) == ">=") { ratio = t / o; met = ratio >= want; shown = sprintf("%.1fx faster", ratio) }
      else { ratio = o / t; met = ratio <= want; shown = sprintf("%.2fx their time", ratio) }
      printf "| %s | `%s` | `%s` | %.1f | %.1f | %s | %s | %s | %.0f |\n",
        shape, ours, theirs, o * 1000, t * 1000, shown, goal, met ? "yes" : "no", size / o / 1e6
    }' >>"$results"
}

tool_of() {  # the peer a command runs, as the chart names it
  case $1 in
    mawk*) echo mawk ;;
    gawk*) echo gawk ;;
    busybox*) echo "busybox awk" ;;
    cut*) echo cut ;;
    wc\ -l*) echo "wc -l" ;;
    cat*) echo "cat" ;;
    *) echo other ;;
  esac
}

shorten() {  # a command as the table shows it
  local text=${1//$PWD\/build-bench-/}
  text=${text//$PWD\/build-bench\//}
  echo "${text//$data\//}"
}

# from_file SHAPE GOAL OURS THEIRS INPUT: both read INPUT and write to /dev/null, on one processor.
from_file() {
  compare "$1" "$2" "$3 < $5 > /dev/null" "$4 < $5 > /dev/null" "$(stat -c %s "$5")" "$runs" pinned
}

group="short lines\nwordpick 3 1" from_file "short lines" ">=10" "$wordpick 3 1" "mawk '{print \$3, \$1}'" "$x1"
from_file "short lines" ">=10" "$wordpick 12" "mawk '{print \$12}'" "$x1"
group="short lines\nwordpick 3 1" from_file "short lines" ">=4" "$wordpick 1 3" "cut -d' ' -f1,3" "$x1"
group="short lines\nwordpick 3 1" from_file "short lines" "<=1.0" "$wordpick 3 1" "wc -l" "$x1"
from_file "short lines" "<=1.0" "$wordpick 1 3" "wc -l" "$x1"
from_file "short lines" "<=1.0" "$wordpick 2 5 9" "wc -l" "$x1"
group="short lines\nwordpick 3 1" from_file "short lines" ">=1" "$wordpick 3 1" "gawk '{print \$3, \$1}'" "$x1"
group="short lines\nwordpick 3 1" from_file "short lines" ">=1" "$wordpick 3 1" "busybox awk '{print \$3, \$1}'" "$x1"
group="narrow lines\nwordpick 2" from_file "narrow lines" ">=20" "$wordpick 2" "mawk '{print \$2}'" "$narrow_lines"
group="narrow lines\nwordpick 2" from_file "narrow lines" ">=4" "$wordpick 2" "cut -d' ' -f2" "$narrow_lines"
group="narrow lines\nwordpick 2" from_file "narrow lines" "<=1.0" "$wordpick 2" "wc -l" "$narrow_lines"
from_file "narrow lines" "<=1.0" "$wordpick 1" "wc -l" "$narrow_lines"
for shape in "two words:$pairs" "one to three words:$few" "word, tab, number:$tabbed" "word, space, number:$keyed"; do
  name=${shape%%:*} file=${shape#*:}
  group="$name\nwordpick 2" from_file "narrow: $name" ">=20" "$wordpick 2" "mawk '{print \$2}'" "$file"
  group="$name\nwordpick 2" from_file "narrow: $name" "<=1.0" "$wordpick 2" "wc -l" "$file"
  from_file "narrow: $name" "<=1.0" "$wordpick 1" "wc -l" "$file"
done
group="30 numeric columns\nwordpick 1 15 30" from_file "30 numeric columns" ">=10" "$wordpick 1 15 30" "mawk '{print \$1, \$15, \$30}'" "$wide"
group="30 numeric columns\nwordpick 1 15 30" from_file "30 numeric columns" ">=4" "$wordpick 1 15 30" "cut -d' ' -f1,15,30" "$wide"
# cut splits runs of spaces into empty fields, so its output differs here; the time still tells.
group="aligned\nwordpick 2 11" from_file "aligned, like ps aux" ">=10" "$wordpick 2 11" "mawk '{print \$2, \$11}'" "$aligned"
group="aligned\nwordpick 2 11" from_file "aligned, like ps aux" ">=4" "$wordpick 2 11" "cut -d' ' -f2,11" "$aligned"
group="CRLF lines\nwordpick 3 1" from_file "CRLF lines" ">=10" "$wordpick 3 1" "mawk '{print \$3, \$1}'" "$crlf"
group="CRLF lines\nwordpick 3 1" from_file "CRLF lines" ">=4" "$wordpick 3 1" "cut -d' ' -f1,3" "$crlf"
# Columns written out as a range: every argument must cost once per run, not once per line.
for n in 8 20 50 200 1000 10000; do
  [[ $n == 200 ]] && group="short lines\nwordpick \$(seq 1 200)"
  group=${group:-} from_file "many columns" ">=4" "$wordpick \$(seq 1 $n)" "cut -d' ' -f1-$n" "$x1"
  unset group
done
from_file "many columns, reversed" "<=1.2" "$wordpick \$(seq 200 -1 1)" "$wordpick \$(seq 1 200)" "$x1"
group="60,000-word lines\nwordpick \$(seq 1 3 60000)" from_file "60,000 words a line" ">=4" "$wordpick \$(seq 1 3 60000)" \
  "cut -d' ' -f\$(seq -s, 1 3 60000)" "$wide_table"
compare "pipe in" "<=0.8" "cat $x1 | $wordpick 3 1 > /dev/null" "cat $x1 | wc -l > /dev/null" "$(stat -c %s "$x1")"
compare "pipe out" ">=10" "$wordpick 3 1 < $x1 | cat > /dev/null" "mawk '{print \$3, \$1}' < $x1 | cat > /dev/null" \
  "$(stat -c %s "$x1")"
from_file "one line of short words" ">=3" "$wordtally" "wc -w" "$long"
from_file "one long word" "<=2" "$wordpick 1" "$wordtally" "$word"
from_file "one long word" "<=4" "$wordpick 2" "$wordtally" "$word"
compare "start-up, one line" "<=1.0" "$wordpick 3 1 < $one > /dev/null" "cut -d' ' -f1,3 < $one > /dev/null" 23 \
  "$startup_runs" pinned
compare "start-up, one line" "<=1.0" "$wordtally < $one > /dev/null" "wc -w < $one > /dev/null" 23 "$startup_runs" \
  pinned
from_file "portable engine" ">=3" "$PWD/build-bench-portable/wordpick 3 1" "$PWD/build-bench-plain/wordpick 3 1" "$x1"
from_file "portable engine" ">=3" "$PWD/build-bench-portable/wordtally" "$PWD/build-bench-plain/wordtally" "$long"
from_file "hardening" "<=1.05" "$wordpick 3 1" "$PWD/build-bench-unhardened/wordpick 3 1" "$x1"

# Real formats, with the columns people ask of them: against the read itself (cat into /dev/null),
# counting the lines, and mawk.
format_rows=("access log:$access:1" "access log:$access:7" "access log:$access:9" "access log:$access:1 7 9"
  "ps aux:$ps:2 11" "ps aux:$ps:1 11" "ls -l:$ls_l:5 9" "ls -l:$ls_l:9" "syslog:$syslog:5" "syslog:$syslog:1 2 3 5"
  "numeric table:$numeric:10" "numeric table:$numeric:3 7" "du:$du:2" "du:$du:1")
for row in "${format_rows[@]}"; do
  IFS=: read -r name file columns <<<"$row"
  fields=$(awk -v c="$columns" 'BEGIN { n = split(c, f, " "); for (i = 1; i <= n; i++) printf "%s$%s", (i > 1 ? ", " : ""), f[i] }')
  group="$name\nwordpick $columns" from_file "$name" "<=1.5" "$wordpick $columns" "cat" "$file"
  group="$name\nwordpick $columns" from_file "$name" "<=2.0" "$wordpick $columns" "wc -l" "$file"
  group="$name\nwordpick $columns" from_file "$name" ">=10" "$wordpick $columns" "mawk '{print $fields}'" "$file"
done

# Every engine against the read, on the key shapes and the real formats: the time of
# `wordpick COLUMNS < file > /dev/null` over that of `cat < file > /dev/null`, pinned, medians.
engine_rows=("short lines:$x1:3 1" "short lines:$x1:2 5 9" "short lines:$x1:$(seq -s' ' 1 20)" "narrow lines:$narrow_lines:2"
  "30 numeric columns:$wide:1 15 30" "aligned, like ps aux:$aligned:2 11" "${format_rows[@]}")
{
  echo
  echo "Every engine this processor runs, held to it by \`WORDTOOLS_ENGINE\`: time over that of \`cat < file > /dev/null\`,"
  echo "the read of the same file, run by run in the same rounds (the median of $engine_runs such ratios, pinned)."
  echo
  printf "| input | columns |"
  for each in "${engine_builds[@]}"; do printf " %s |" "${each%%:*}"; done
  printf "\n|---|---|"
  for each in "${engine_builds[@]}"; do printf -- "---:|"; done
  printf "\n"
} >>"$results"
for row in "${engine_rows[@]}"; do
  IFS=: read -r name file columns <<<"$row"
  line="| $name | \`$columns\` |"
  for each in "${engine_builds[@]}"; do
    times "${each#*:}/wordpick $columns < $file > /dev/null" "cat < $file > /dev/null" \
      $(((engine_runs + rounds - 1) / rounds)) pinned
    line+=$(paste "$ours_times" "$theirs_times" | awk '{ print $1 / $2 }' >"$json.ratios" && median "$json.ratios" |
      awk '{ printf " %.2f |", $1 }')
  done
  echo "$line" >>"$results"
done

# Scaling: the same command on four times the input.
times "$wordpick 3 1 < $x1 > /dev/null" "$wordpick 3 1 < $x4 > /dev/null" $(((runs + rounds - 1) / rounds)) pinned
w1=$(median "$ours_times") w4=$(median "$theirs_times")
scale=$(awk -v a="$w1" -v b="$w4" 'BEGIN { printf "%.2f", b / a }')
# The kernel reads the larger file from its cache faster per byte, which makes the whole sublinear;
# less the time cat takes to read each file, what is left is the work of our own.
times "cat < $x1 > /dev/null" "cat < $x4 > /dev/null" $(((runs + rounds - 1) / rounds)) pinned
own_scale=$(awk -v a="$w1" -v b="$w4" -v c="$(median "$ours_times")" -v d="$(median "$theirs_times")" \
  'BEGIN { printf "%.2f", (b - d) / (a - c) }')

peak() {  # command, input: peak resident memory in KiB
  /usr/bin/time -f %M sh -c "$1 < $2 > /dev/null" 2>&1 | tail -n 1
}
memory_row() {  # what, KiB, goal in KiB, goal as shown
  awk -v what="$1" -v k="$2" -v goal="$3" -v shown="$4" \
    'BEGIN { printf "| peak memory, %s | %.1f MiB | %s | %s |\n", what, k / 1024, shown, k <= goal ? "yes" : "no" }'
}
word_kib=$(($(stat -c %s "$word") / 1024))

{
  echo
  echo "| measure | value | goal | met |"
  echo "|---|---:|---|---|"
  for row in "time on 4x the input / time on 1x:$scale" "the same, less the time \`cat\` takes to read each file:$own_scale"; do
    awk -v what="${row%:*}" -v s="${row##*:}" \
      'BEGIN { printf "| %s | %.2f | 3.6 to 4.4 | %s |\n", what, s, (s >= 3.6 && s <= 4.4) ? "yes" : "no" }'
  done
  memory_row "\`wordpick 3 1\`, short lines" "$(peak "$wordpick 3 1" "$x1")" 8191 "under 8 MiB"
  memory_row "\`wordtally\`, one line of short words" "$(peak "$wordtally" "$long")" 8191 "under 8 MiB"
  memory_row "\`wordpick 1\`, one long word" "$(peak "$wordpick 1" "$word")" 8191 "under 8 MiB"
  memory_row "\`wordpick 2\`, the long word itself ($((word_kib / 1024)) MiB)" "$(peak "$wordpick 2" "$word")" \
    $((word_kib * 3 / 2)) "at most 1.5x the word"
  memory_row "\`wordpick \$(seq 1 3 60000)\`, 60,000-word lines" "$(peak "$wordpick \$(seq 1 3 60000)" "$wide_table")" \
    8191 "under 8 MiB"
  echo
  [[ ${1:-} == --quick ]] && echo "Smoke run: on inputs this small, start-up dominates and the ratios say nothing."
  echo "Inputs: $lines lines ($(stat -c %s "$x1") bytes) per shape of many lines ($narrow narrow ones)," \
    "one line of $(stat -c %s "$long") bytes of short words and one of a $long_line-byte word;" \
    "median of $runs runs each ($startup_runs for start-up) in $rounds rounds that alternate the pair's order;" \
    "single commands pinned to processor ${BENCH_CPU:-0}, pipelines free; $(date -u +%Y-%m-%d);" \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores."
} >>"$results"
cat "$results"

# The chart: throughput per shape for wordpick and each peer run on it, from this run's medians.
when="$(date -u +%Y-%m-%d), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores,"
when+=" commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
chart_data=$(mktemp)
awk -F'\t' '
  BEGIN { n = split("wordpick|mawk|gawk|busybox awk|cut|wc -l|cat", tools, "|") }
  !($1 in seen) { seen[$1] = 1; order[++groups] = $1 }
  !(($1, $2) in value) { value[$1, $2] = $3 }
  END {
    printf "group"; for (t = 1; t <= n; t++) printf "\t\"%s\"", tools[t]; printf "\n"
    for (g = 1; g <= groups; g++) {
      printf "\"%s\"", order[g]
      for (t = 1; t <= n; t++) printf "\t%s", ((order[g], tools[t]) in value) ? value[order[g], tools[t]] : "-"
      printf "\n"
    }
  }' "$points" >"$chart_data"
# One row per group, its bars across: at README width a row's label and bars stay legible
# however many groups there are.
rows=$(($(wc -l <"$chart_data") - 1))
gnuplot <<GNUPLOT
set terminal svg size 900,$((120 + 46 * rows)) dynamic font "sans,11" background "white"
set output "$chart"
set title "Throughput by input shape, MB/s (longer is better; log scale)\n{/*0.8 $when}"
set datafile separator "\t"
set datafile missing "-"
set logscale x
set xrange [10:*]
set grid xtics
set yrange [$rows - 0.5:-0.5]
set ytics nomirror font ",9"
set key outside top center horizontal
set style fill solid 0.9 border -1
set lmargin 30
set xlabel "each row: the input shape and the wordpick command; the peers run the same selection (mawk, gawk and\nbusybox awk with print, cut with -d' ' -f), wc -l counts the lines, and cat < file > /dev/null only reads: the floors" font ",9"
bar = 0.11
plot for [t=2:8] "$chart_data" using (column(t)):(\$0 + (t - 5) * bar):(10):(column(t)):(\$0 + (t - 5) * bar - bar / 2):(\$0 + (t - 5) * bar + bar / 2) with boxxyerror title columnhead(t), \\
  "$chart_data" using (NaN):(\$0 - 1):ytic(1) notitle  # its header line falls above the rows
GNUPLOT
rm -f "$chart_data"
echo "chart: $chart"
