#!/usr/bin/env bash
# Instructions per frame of each benchmark in widgets_bench_wrap, counted by
# callgrind: the difference between runs of 400 and 200 iterations, over 200, so the
# set-up (a settled view of up to 100,000 items) drops out and the figures repeat on
# a shared machine, unlike wall-clock times.
#
#   bench/widgets/count_instructions.sh build/release/bench/widgets/widgets_bench_wrap
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/widgets_bench_wrap}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

total() {
  local filter=$1 n=$2
  WRAP_BENCH_ITERATIONS=$n valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$bench" \
    --benchmark_filter="^$filter/iterations:$n\$" >"$out/log" 2>&1
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}

per_frame() {
  local a b
  a=$(total "$1" 200)
  b=$(total "$1" 400)
  echo $(((b - a) / 200))
}

for name in BM_Scroll/Canvas/1000 BM_Scroll/Canvas/100000 BM_Scroll/Widget/1000 BM_Scroll/Widget/100000 \
            BM_Remove0/Canvas/1000 BM_Remove0/Canvas/100000 BM_Remove0/Widget/1000 BM_Remove0/Widget/100000 \
            BM_Fling/Canvas BM_Fling/Widget BM_PlainLoop; do
  printf '%-28s %12s instructions/frame\n' "$name" "$(per_frame "$name")"
done
