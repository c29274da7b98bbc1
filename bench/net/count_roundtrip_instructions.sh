#!/usr/bin/env bash
# Instructions per echoed message of the pipelined round trips in net_roundtrip_bench,
# every thread counted by callgrind: each benchmark runs a fixed number of iterations
# twice, and the difference of the two totals is divided by the messages between them,
# so start-up and connection set-up cancel out. Build the release preset first.
#
#   bench/net/count_roundtrip_instructions.sh build/release/bench/net/net_roundtrip_bench [name...]
#
# Names default to Pipelined_AsioEcho (the anchor) and Pipelined_DevserverRawClient.
set -euo pipefail

bench=$(realpath "${1:?usage: count_roundtrip_instructions.sh path/to/net_roundtrip_bench [name...]}")
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(Pipelined_AsioEcho Pipelined_DevserverRawClient)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

in_flight=1000  # kInFlight in the benchmark
few=4
many=24

total() {
  local name=$1 n=$2
  ORLITH_BENCH_ITERATIONS=$n valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/$name.$n.cg" \
    "$bench" --benchmark_filter="^BM_${name}/" >"$out/$name.$n.log" 2>&1
  awk '/^summary:/ { print $2 }' "$out/$name.$n.cg"
}

declare -A per
for name in "${names[@]}"; do
  a=$(total "$name" $few)
  b=$(total "$name" $many)
  per[$name]=$(awk -v a="$a" -v b="$b" -v n=$(( (many - few) * in_flight )) 'BEGIN { printf "%.1f", (b - a) / n }')
  printf '%-32s %9s instructions per message\n' "$name" "${per[$name]}"
done
if [ -n "${per[Pipelined_AsioEcho]:-}" ]; then
  for name in "${names[@]}"; do
    [ "$name" = Pipelined_AsioEcho ] && continue
    awk -v n="$name" -v a="${per[Pipelined_AsioEcho]}" -v b="${per[$name]}" \
      'BEGIN { printf "%-32s ratio to the anchor %.3f\n", n, a / b }'
  done
fi
