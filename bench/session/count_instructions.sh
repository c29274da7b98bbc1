#!/usr/bin/env bash
# Main-thread instructions per request of session_session_bench's two sides, counted
# by callgrind over one batch of 10,000 requests: the sending (Issue) and the
# delivery of each reply (the socket client's Deliver, with everything it calls).
# The frames stepped while waiting are left out: how many there are depends on the
# scheduling, not on the code. Steadier than wall clock on a shared machine. Fair
# scheduling: without it a spinning main thread can starve the I/O threads there.
#
#   bench/session/count_instructions.sh build/release/bench/session/session_session_bench
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/session_session_bench}
requests=10000  # kRequests in session_bench.cpp
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

count() {
  local filter=$1
  valgrind --tool=callgrind --fair-sched=yes --dump-instr=no --callgrind-out-file="$out/$filter.cg" \
    --toggle-collect='*Session::Issue(*' --toggle-collect='net::Client::Core::Deliver(*' \
    "$bench" --benchmark_filter="^$filter/" --benchmark_min_time=0 >"$out/$filter.log" 2>&1
  local total
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$filter.log")
  echo $((total / requests))
}

ours=$(count BM_Exchange_LuaServer)
anchor=$(count BM_Exchange_SocketClientAlone)
awk -v a="$ours" -v b="$anchor" \
  'BEGIN { printf "per request: LuaServer %d  socket client %d  instructions ratio %.3f (anchor/ours, goal >= 0.9)\n", a, b, b / a }'
