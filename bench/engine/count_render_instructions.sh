#!/usr/bin/env bash
# Instructions per frame of each row of engine_bench_render (one iteration of each
# under callgrind, collecting only inside the benchmark's function), so the ratio
# to cairo repeats run after run on a shared machine, unlike wall-clock times.
#
#   bench/engine/count_render_instructions.sh build/release/bench/engine/engine_bench_render
set -euo pipefail

bench=${1:?usage: count_render_instructions.sh path/to/engine_bench_render}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

count() {
  local filter=$1 fn=$2
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/cg" \
    --toggle-collect="*$fn(*" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 >"$out/log" 2>&1
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}

for row in BM_Frame500Quads_Rasterizer/0 BM_Frame500Quads_Cairo/0 BM_Frame500Quads_Rasterizer/1 \
           BM_Frame500Quads_Cairo/1 BM_Frame500Quads_PlainLoop BM_Frame500Quads_Bandwidth; do
  fn=${row%/*}
  printf '%-32s %12d\n' "$row" "$(count "$row" "$fn")"
done
