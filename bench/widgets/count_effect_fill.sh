#!/usr/bin/env bash
# Instructions per refill of each benchmark in widgets_bench_effect_fill, counted by
# callgrind inside FillOnce (the widgets' OnFill) and PlainOnce (the anchor) over a
# fixed number of iterations, so the set-up drops out and the figures repeat on a
# shared machine.
#
#   bench/widgets/count_effect_fill.sh build/release/bench/widgets/widgets_bench_effect_fill
set -euo pipefail

bench=${1:?usage: count_effect_fill.sh path/to/widgets_bench_effect_fill}
n=20
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for name in BM_SpriteUVRepeat/OnFill BM_SpriteUVRepeat/PlainLoop BM_Mesh64/OnFill BM_Mesh64/PlainLoop; do
  case $name in */OnFill) fn=FillOnce ;; *) fn=PlainOnce ;; esac
  EFFECT_FILL_ITERATIONS=$n valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
    --toggle-collect="orlith::(anonymous namespace)::${fn}(orlith::(anonymous namespace)::Scene&)" "$bench" \
    --benchmark_filter="^$name" >"$out/log" 2>&1
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log")
  printf '%-30s %12s instructions/refill\n' "$name" $((total / n))
done
