// bench/util/measured_frame.h
#pragma once
// One measured frame of a UI benchmark, called out of line under one name so that
// callgrind collects that frame alone (--toggle-collect='*MeasuredFrame*'): the
// scene set-up and warm-up frames stay out of the instruction count. See
// bench/util/count_ui_instructions.sh.

namespace orlith::bench {

template <class Frame>
[[gnu::noinline]] void MeasuredFrame(Frame& frame) {
  frame();
}

}  // namespace orlith::bench
