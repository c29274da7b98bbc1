# bench/util/callgrind_count.sh: sourced by the count_*instructions.sh scripts.
# callgrind_count BENCH FILTER PATTERN DIR: runs the rows of BENCH matching ^FILTER$
# once each under callgrind, collecting only inside functions matching PATTERN (a
# --toggle-collect pattern), and prints the instructions per run. DIR holds the
# outputs.
callgrind_count() {
  local bench=$1 filter=$2 pattern=$3 dir=$4 file=${2//\//_}
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$dir/$file.cg" \
    --toggle-collect="$pattern" "$bench" --benchmark_filter="^$filter\$" \
    --benchmark_min_time=0 >"$dir/$file.log" 2>&1
  local total runs
  total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/$file.log")
  runs=$(grep -c "^$filter " "$dir/$file.log")
  echo $((total / runs))
}
