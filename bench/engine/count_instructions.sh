#!/usr/bin/env bash
# Instructions per frame, counted by callgrind, so the ratios repeat run after run on
# a shared machine, unlike wall-clock times. For engine_bench_scene: one Player
# frame over 10,000 updating objects and the plain virtual loop over the same
# objects, over exactly one call of each (PlayerFrame, PlainFrame). For
# engine_bench_render: one frame of each row (the rasteriser, cairo, the floors).
#
#   bench/engine/count_instructions.sh build/release/bench/engine/engine_bench_scene
#   bench/engine/count_instructions.sh build/release/bench/engine/engine_bench_render
set -euo pipefail

bench=${1:?usage: count_instructions.sh path/to/engine_bench_scene or engine_bench_render}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

source "$(dirname "$0")/../util/callgrind_count.sh"

# One iteration of each run of the named benchmark (the Player's is registered
# twice), collecting only inside `fn`; prints the instructions per run.
count() { callgrind_count "$bench" "$1" "*::$2(*" "$out"; }

if [[ $(basename "$bench") == engine_bench_render ]]; then
  for row in BM_Frame500Quads_Rasterizer/bilinear:0/path:0 BM_Frame500Quads_Rasterizer/bilinear:0/path:2 \
             BM_Frame500Quads_Rasterizer/bilinear:0/path:1 BM_Frame500Quads_Cairo/0 \
             BM_Frame500Quads_Rasterizer/bilinear:1/path:0 BM_Frame500Quads_Rasterizer/bilinear:1/path:2 \
             BM_Frame500Quads_Rasterizer/bilinear:1/path:1 BM_Frame500Quads_Cairo/1 \
             BM_Frame500Quads_PlainLoop BM_Frame500Quads_Bandwidth; do
    printf '%-48s %12d\n' "$row" "$(count "$row" "${row%%/*}")"
  done
  exit 0
fi

ours=$(count BM_PlayerStep_10kUpdating PlayerFrame)
anchor=$(count BM_PlainVirtualLoop_10kSameObjects PlainFrame)
awk -v a="$ours" -v b="$anchor" \
  'BEGIN { printf "PlayerStep_10k  ours %d  anchor %d  per object %.2f / %.2f  ratio %.3f  (target 1.20)\n", a, b, a / 10000, b / 10000, a / b }'
