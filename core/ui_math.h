// core/ui_math.h
#pragma once
// UIMath: frame-rate independent spring interpolation. The spring takes one step
// per elapsed millisecond (at most 1000, so a long frame cannot overshoot), each
// moving clamp(strength * 0.001, 0, 1) of the remaining distance. Pure, any thread.

namespace orlith {

struct UIMath {
  // The share of the distance covered in deltaTime (0..1): deltaTime is clamped to
  // at most 1 s and counted in whole milliseconds, halves to even; 0 steps give 0.
  static float SpringLerp(float strength, float deltaTime);
  // `from` moved towards `to` step by step as above; unchanged for 0 steps.
  static float SpringLerp(float from, float to, float strength, float deltaTime);
};

}  // namespace orlith
