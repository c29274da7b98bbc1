#!/usr/bin/env bash
# Instructions per frame of the UI rows, counted by callgrind over one measured frame
# of each run (MeasuredFrame in bench/util/measured_frame.h; set-up and warm-up
# frames are not collected), so the ratios repeat run after run on a shared
# machine, unlike wall-clock times. Build the release preset first.
#
#   bench/util/count_ui_instructions.sh build/release/bench/canvas/canvas_bench_update
#   bench/util/count_ui_instructions.sh build/release/bench/toolkit/toolkit_bench_fill
#   bench/util/count_ui_instructions.sh build/release/bench/ui/ui_bench_win
set -euo pipefail

bench=${1:?usage: count_ui_instructions.sh path/to/canvas_bench_update, toolkit_bench_fill or ui_bench_win}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

source "$(dirname "$0")/callgrind_count.sh"

# One frame of the named row; prints its instructions.
count() { callgrind_count "$bench" "$1" '*MeasuredFrame*' "$out"; }

# row, ours, anchor, goal: both counts and their ratio.
row() {
  awk -v n="$1" -v a="$2" -v b="$3" -v g="$4" \
    'BEGIN { printf "%-40s ours %10d  against %10d  ratio %.3f  (goal %s)\n", n, a, b, a / b, g }'
}

case $(basename "$bench") in
  canvas_bench_update)
    all=$(count BM_CanvasUpdate_Ours/changed:1000)
    few=$(count BM_CanvasUpdate_Ours/changed:10)
    imgui=$(count BM_CanvasUpdate_ImGui)
    loop=$(count BM_CanvasUpdate_PlainLoop)
    row "1000 images changed vs ImGui" "$all" "$imgui" 1.0
    row "1000 images changed vs the plain loop" "$all" "$loop" 2.0
    row "10 of 1000 changed vs ImGui" "$few" "$imgui" 0.1
    ;;
  toolkit_bench_fill)
    all=$(count BM_ToolkitFill_Ours/changed:1)
    none=$(count BM_ToolkitFill_Ours/changed:0)
    few=$(count BM_ToolkitFill_OursFew)
    imgui=$(count BM_ToolkitFill_ImGui)
    loop=$(count BM_ToolkitFill_PlainLoop)
    text=$(count BM_ToolkitText_Ours)
    textImgui=$(count BM_ToolkitText_ImGui)
    row "1000 sprites changed vs ImGui" "$all" "$imgui" 1.0
    row "1000 sprites changed vs the plain loop" "$all" "$loop" 1.5
    row "10 of 1000 sprites changed vs ImGui" "$few" "$imgui" -
    row "nothing changed vs ImGui" "$none" "$imgui" 0.05
    row "200 labels vs ImGui AddText" "$text" "$textImgui" 1.5
    ;;
  ui_bench_win)
    pass=$(count BM_WinCheckVisible)
    loop=$(count BM_PlainRectLoop)
    row "visibility pass, 100 windows, vs the plain loop" "$pass" "$loop" 2.0
    ;;
  *)
    echo "unknown benchmark: $bench" >&2
    exit 2
    ;;
esac
