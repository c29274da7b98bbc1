#!/usr/bin/env bash
# Instructions per iteration of each recycling-grid benchmark, counted by callgrind
# (the difference of runs at 400 and 200 iterations, over 200, so set-up drops out),
# and the ratios the grid is held to.
#
#   bench/game/count_grid_instructions.sh build/release/bench/game/game_bench_grid
set -euo pipefail

bench=${1:?usage: count_grid_instructions.sh path/to/game_bench_grid}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {
  local filter=$1 n=$2
  GRID_BENCH_ITERATIONS=$n valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/cg" \
    "$bench" --benchmark_filter="^$filter(/iterations:[0-9]+)?\$" >"$out/log" 2>&1
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}
count() {
  local a b
  a=$(run "$1" 400)
  b=$(run "$1" 200)
  echo $(((a - b) / 200))
}

declare -A ir
for name in BM_Scroll/100000/99000 BM_Scroll/1000/0 BM_PlainLoop BM_Jump/99990 BM_Jump/16 \
  BM_Edit/50000 BM_Edit/100000 BM_Edit/10 BM_EditAt/10 BM_RealCount/10 BM_RealCount/99990; do
  ir[$name]=$(count "$name")
  echo "$name ${ir[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" -v t="$3" -v n="$4" 'BEGIN { printf "%-44s %.3f (at most %s)\n", n, a / b, t }'; }
ratio "${ir[BM_Scroll/100000/99000]}" "${ir[BM_Scroll/1000/0]}" 1.1 "scroll 100,000 / 1,000"
ratio "${ir[BM_Scroll/100000/99000]}" "${ir[BM_PlainLoop]}" 2 "scroll / plain loop"
ratio "${ir[BM_Jump/99990]}" "${ir[BM_Jump/16]}" 1.2 "jump 99,990 / 16"
ratio "${ir[BM_Edit/50000]}" "${ir[BM_Edit/10]}" 1.2 "edit 50,000 / 10"
ratio "${ir[BM_Edit/100000]}" "${ir[BM_Edit/10]}" 1.2 "edit 100,000 / 10"
ratio "${ir[BM_RealCount/99990]}" "${ir[BM_RealCount/10]}" 1.2 "realCount 100,000 -> 10 / -> 99,990"
