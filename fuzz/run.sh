#!/usr/bin/env bash
# Runs one fuzzer for a while on one engine, or on every engine this processor runs, from the
# committed seeds, and shows how often each line strategy ran on each engine (from clang's
# coverage, as CI does):
#   fuzz/run.sh TARGET [ENGINE|all] [MINUTES]      e.g. fuzz/run.sh fuzz_pick_lines avx512 10
# fuzz_word_scan takes a classifier's name (portable, sse2, avx2, avx512, neon) as its engine. The
# build is build-fuzz-coverage; what the fuzzer finds goes to fuzz/corpus-run/TARGET, which git
# ignores, and a failing input to the current folder, as libFuzzer names it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET [ENGINE|all] [MINUTES]}
engine=${2:-all}
minutes=${3:-10}
build=build-fuzz-coverage
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORDTOOLS_FUZZ=ON \
  -DWORDTOOLS_COVERAGE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j2 --target "$target" print_engines >/dev/null
profiles=$(mktemp -d)
mkdir -p "fuzz/corpus-run/$target"
[[ $engine == all ]] && engine=""
status=0
WORDTOOLS_TEST_ENGINE=$engine LLVM_PROFILE_FILE="$profiles/%p.profraw" "$build/fuzz/$target" \
  -max_len=4096 -max_total_time=$((minutes * 60)) -print_final_stats=1 "fuzz/corpus-run/$target" "fuzz/corpus/$target" \
  >"$profiles/log" 2>&1 || status=$?
if [[ $status != 0 ]]; then
  tail -n 60 "$profiles/log"
  echo "$target found a failure on ${engine:-every engine}"
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$profiles/log"
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
natives=$(LLVM_PROFILE_FILE="$profiles/print_engines.profraw" "$build/tests/print_engines" |
  sed -n '1s/.*tested here: \(.*\))/\1/p')
python3 tests/check_paths_ran.py --source . --engines "${engine:-$natives}" \
  "$target=$profiles/merged.profdata:$build/fuzz/$target"
rm -rf "$profiles"
