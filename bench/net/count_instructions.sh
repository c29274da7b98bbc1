#!/usr/bin/env bash
# Instructions per reply of each pair in net_data_object_bench, counted by callgrind
# over the benchmark loop (its setup subtracted, divided by the calls of the coding
# function), so the ratios repeat run after run on a shared machine, unlike wall-clock
# times. Build the release preset first.
#
#   bench/net/count_instructions.sh build/release/bench/net/net_data_object_bench
set -euo pipefail

bench=$(realpath "${1:?usage: count_instructions.sh path/to/net_data_object_bench}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions per iteration of BM_<name>, whose loop calls <loop> once per iteration.
count() {
  local name=$1 loop=$2
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$out/$name.cg" \
    --toggle-collect="*BM_${name}(*" "$bench" --benchmark_filter="^BM_${name}\$" \
    --benchmark_min_time=0.3 >"$out/$name.log" 2>&1
  # From the empty folder: source paths relative to here would split functions apart.
  (cd "$out" && callgrind_annotate --inclusive=yes --tree=calling "$name.cg" 2>/dev/null) |
    awk -v bm="BM_${name}(" -v loop="$loop" '
      # With debug info a function also appears split by the files of its inlined
      # code; the whole function is its block with the largest cost.
      /^ *[0-9,]+ \([ 0-9.]+%\)  \*  / {
        cost = $1; gsub(",", "", cost)
        inside = index($0, bm) > 0 && cost + 0 > total + 0
        if (inside) { total = cost; calls = 0; setup = 0 }
        next
      }
      inside && /^ *[0-9,]+ \([ 0-9.]+%\)  >   / {
        cost = $1; gsub(",", "", cost)
        if (index($0, loop) > 0) {
          n = $0; sub(/x\) \[.*/, "", n); sub(/.*\(/, "", n); gsub(",", "", n); calls += n
        } else if ($0 ~ /Reply\(\)|FillDocument|JsonText|BinaryForm|Count\(|Anchor\(|Ours\(|KeepRunning/) {
          setup += cost
        }
      }
      END { if (calls == 0) exit 1; printf "%d\n", (total - setup) / calls }'
}

pair() {
  local name=$1 a b
  a=$(count "${name}_Ours" "$2")
  b=$(count "${name}_RapidJson" "$3")
  awk -v n="$name" -v a="$a" -v b="$b" \
    'BEGIN { printf "%-7s ours %6d  anchor %6d  speedup %.2f\n", n, a, b, b / a }'
}

pair Encode "net::EncodeBinary(" "Accept<"
pair Decode "net::DecodeBinary(" "ParseValue<"
