#!/usr/bin/env bash
# Instructions per operation of each benchmark pair in script_bench, counted by
# callgrind over exactly one batch (the Batch* function of the benchmark), so the
# ratios repeat run after run on a shared machine, unlike wall-clock times.
#
#   bench/script/count_instructions.sh build/release/bench/script/script_bench
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/script_bench}
ops=1000  # kLoop in binding_bench.cpp
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One batch of the named function under callgrind; prints instructions per operation.
count() {
  local batch=$1 filter=$2
  valgrind --tool=callgrind --callgrind-out-file="$out/$batch.cg" \
    --toggle-collect="*::$batch(*" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 >"$out/$batch.log" 2>&1
  local total
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$batch.log")
  echo $((total / ops))
}

pair() {
  local name=$1 ours=$2 oursFilter=$3 anchor=$4 anchorFilter=$5 target=$6
  local a b
  a=$(count "$ours" "$oursFilter")
  b=$(count "$anchor" "$anchorFilter")
  awk -v n="$name" -v a="$a" -v b="$b" -v t="$target" \
    'BEGIN { printf "%-28s ours %5d  anchor %5d  ratio %.3f  (target %s)\n", n, a, b, a / b, t }'
}

pair StaticCall BatchStaticOurs BM_StaticCall_Ours BatchStaticRaw BM_StaticCall_RawCApi 1.10
pair MethodCall BatchMethodOurs BM_MethodCall_Ours BatchMethodRaw BM_MethodCall_RawCApi 1.15
pair MethodCallInherited BatchMethodInherited BM_MethodCallInherited_Ours BatchMethodRaw BM_MethodCall_RawCApi none
pair CallIntoLua BatchCallIntoLuaOurs BM_CallIntoLua_Ours BatchCallIntoLuaRaw BM_CallIntoLua_RawPcall 1.10
pair PushCachedObject BatchPushOurs BM_PushCachedObject_Ours BatchPushRaw BM_PushCachedObject_RawRegistryRead 1.20
pair PushCachedObjectCoroutine BatchPushCoroutine BM_PushCachedObjectCoroutine_Ours BatchPushRaw BM_PushCachedObject_RawRegistryRead none
pair PushCachedObjectOtherState BatchPushOtherState BM_PushCachedObjectOtherState_Ours BatchPushRaw BM_PushCachedObject_RawRegistryRead none
pair CallIntoLuaGuarded BatchCallIntoLuaGuarded BM_CallIntoLuaGuarded_Ours BatchCallIntoLuaRaw BM_CallIntoLua_RawPcall none
pair CallIntoLuaShared BatchCallIntoLuaShared BM_CallIntoLuaShared_Ours BatchCallIntoLuaRaw BM_CallIntoLua_RawPcall none
