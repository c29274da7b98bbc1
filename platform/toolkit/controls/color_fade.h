// platform/toolkit/controls/color_fade.h
#pragma once
// A colour moving linearly from one value to another over a duration, stepped by
// the caller. A duration of 0 or less (or not finite) lands at once. Plain value.

#include "platform/engine/math/color.h"

namespace toolkit {

class ColorFade {
 public:
  // Starts a fade from `from` to `to`; returns the colour to show now.
  engine::Color Begin(engine::Color from, engine::Color to, float duration);
  // Advances by dt seconds and returns the colour; the last step lands on `to`.
  engine::Color Step(float dt);
  bool running() const { return running_; }
  engine::Color to() const { return to_; }
  void Stop() { running_ = false; }

 private:
  engine::Color from_, to_;
  float duration_ = 0;
  float elapsed_ = 0;
  bool running_ = false;
};

}  // namespace toolkit
