#!/usr/bin/env bash
# Instructions per iteration, counted by callgrind, so the ratio repeats run after run
# on a shared machine, unlike wall-clock times: one strip fill of 57 x 13 against the
# plain loop of 741 quads.
#
#   bench/game/count_instructions.sh build/release/bench/game/game_bench_strategy
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/game_bench_strategy}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The named benchmark under callgrind, collecting only inside `fn`: eleven runs of
# one iteration each (the first grows the lists); prints the instructions per run.
count() {
  local filter=$1 fn=$2
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/$filter.cg" \
    --toggle-collect="*$fn(*" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 --benchmark_repetitions=11 >"$out/$filter.log" 2>&1
  local total runs
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$filter.log")
  runs=$(grep -c "^$filter " "$out/$filter.log")
  echo $((total / runs))
}

ours=$(count BM_StripFill_57x13 StripFill)
anchor=$(count BM_PlainLoop_741Quads PlainFill)
awk -v a="$ours" -v b="$anchor" \
  'BEGIN { printf "StripFill_57x13  ours %d  anchor %d  ratio %.3f  (target 1.5)\n", a, b, a / b }'
