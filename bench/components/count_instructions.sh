#!/usr/bin/env bash
# Instructions per call of each pair in components_extend_bench or
# components_children_bench, counted by callgrind over exactly one batch (Batch in
# lua_loop.h), so the ratios repeat run after run on a shared machine, unlike
# wall-clock times.
#
#   bench/components/count_instructions.sh build/release/bench/components/components_extend_bench
#   bench/components/count_instructions.sh build/release/bench/components/components_children_bench
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/components_extend_bench}
ops=1000  # kLoopCalls in lua_loop.h
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One batch of the named benchmark under callgrind; prints instructions per lookup.
count() {
  local filter=$1
  valgrind --tool=callgrind --callgrind-out-file="$out/$filter.cg" \
    --toggle-collect="*::Batch(*" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 >"$out/$filter.log" 2>&1
  local total
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$filter.log")
  echo $((total / ops))
}

pair() {
  local name=$1 ours=$2 anchor=$3 target=$4
  local a b
  a=$(count "$ours")
  b=$(count "$anchor")
  awk -v n="$name" -v a="$a" -v b="$b" -v t="$target" \
    'BEGIN { printf "%-22s ours %5d  anchor %5d  ratio %.3f  (target %s)\n", n, a, b, a / b, t }'
}

case $(basename "$bench") in
  *children_bench)
    pair ChildByName BM_Child_ByName BM_Anchor_ChildByName 1.30
    pair ChildByIndex BM_Child_ByIndex BM_Anchor_ChildByIndex 1.30
    pair LocalPositionRead BM_LocalPosition_Read BM_Anchor_LocalPositionRead 1.30
    pair LocalXWrite BM_LocalX_Write BM_Anchor_LocalXWrite 1.30
    ;;
  *)
    pair ByName BM_GetCmp_ByName BM_Anchor_ByName 1.30
    pair ByNameOnTransform BM_GetCmp_ByNameOnTransform BM_Anchor_ByNameOnTransform 1.30
    pair ByType BM_GetCmp_ByType BM_Anchor_ByType 1.30
    pair CmpLua BM_CmpLua BM_Anchor_ByName none
    ;;
esac
