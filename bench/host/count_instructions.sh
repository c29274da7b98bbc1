#!/usr/bin/env bash
# Instructions of one host start (StartOnce in startup_bench.cpp) and of one anchor
# run (AnchorOnce), counted by callgrind, so the ratio repeats run after run on a
# shared machine, unlike wall-clock times. The first run of each pays one-time
# set-up (static tables, page faults of a fresh heap); the figure is a later run:
# the count of three runs less that of one, halved.
#
#   bench/host/count_instructions.sh build/release/bench/host/host_startup_bench
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/host_startup_bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions inside the named function over `runs` runs of the benchmark.
collect() {
  local fn=$1 filter=$2 runs=$3
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/$fn.$runs.cg" \
    --toggle-collect="*$fn(*" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 --benchmark_repetitions="$runs" >"$out/$fn.$runs.log" 2>&1
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$fn.$runs.log"
}

count() {
  local one three
  one=$(collect "$1" "$2" 1)
  three=$(collect "$1" "$2" 3)
  echo $(((three - one) / 2)) "$one"
}

read -r host hostFirst < <(count StartOnce BM_Startup_Host)
read -r anchor anchorFirst < <(count AnchorOnce BM_Startup_LoadBufferAnchor)
awk -v a="$host" -v b="$anchor" -v fa="$hostFirst" -v fb="$anchorFirst" 'BEGIN {
  printf "Startup  ours %d  anchor %d  ratio %.3f  (target 1.15)\n", a, b, a / b
  printf "         first runs: ours %d  anchor %d  ratio %.3f\n", fa, fb, fa / fb
}'
