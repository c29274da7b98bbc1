#!/usr/bin/env bash
# Instructions per refill of each benchmark in widgets_bench_multi_copy, counted by
# callgrind inside the benchmark's *Once function over a fixed number of
# iterations (the start-up check runs each function once more), so the set-up
# drops out and the figures repeat on a shared machine.
#
#   bench/widgets/count_multi_copy.sh build/release/bench/widgets/widgets_bench_multi_copy
set -euo pipefail

bench=${1:?usage: count_multi_copy.sh path/to/widgets_bench_multi_copy}
n=20
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

while read -r name fn; do
  MULTI_COPY_ITERATIONS=$n valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
    --toggle-collect="orlith::(anonymous namespace)::${fn}(orlith::(anonymous namespace)::Scene&)" "$bench" \
    --benchmark_filter="^$name/iterations:$n\$" >"$out/log" 2>&1
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log")
  printf '%-30s %12s instructions/refill\n' "$name" $((total / (n + 1)))
done <<'LIST'
BM_MultiSprite1000/OnFill UnitsOnce
BM_MultiSprite1000/PlainLoop UnitsPlainOnce
BM_MultiCopy100x40/OnFill CopyOnce
BM_MultiCopy100x40/PlainLoop CopyPlainOnce
LIST
