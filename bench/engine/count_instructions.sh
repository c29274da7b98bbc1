#!/usr/bin/env bash
# Instructions per frame of one Player frame over 10,000 updating objects and of
# the plain virtual loop over the same objects (engine_bench_scene), counted by
# callgrind over exactly one call of each (PlayerFrame, PlainFrame), so the ratio
# repeats run after run on a shared machine, unlike wall-clock times.
#
#   bench/engine/count_instructions.sh build/release/bench/engine/engine_bench_scene
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/engine_bench_scene}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One iteration of each run of the named benchmark (the Player's is registered
# twice) under callgrind, collecting only inside `fn`; prints the instructions per
# run.
count() {
  local filter=$1 fn=$2
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/$filter.cg" \
    --toggle-collect="*::$fn(*" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 >"$out/$filter.log" 2>&1
  local total runs
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$filter.log")
  runs=$(grep -c "^$filter " "$out/$filter.log")
  echo $((total / runs))
}

ours=$(count BM_PlayerStep_10kUpdating PlayerFrame)
anchor=$(count BM_PlainVirtualLoop_10kSameObjects PlainFrame)
awk -v a="$ours" -v b="$anchor" \
  'BEGIN { printf "PlayerStep_10k  ours %d  anchor %d  per object %.2f / %.2f  ratio %.3f  (target 1.20)\n", a, b, a / 10000, b / 10000, a / b }'
