/*
 * Interpolates between two colours by accumulated time; Begin resets the clock and Step advances
 * it.
 */
#include "platform/toolkit/controls/color_fade.h"

#include <cmath>

namespace toolkit {

engine::Color ColorFade::Begin(engine::Color from, engine::Color to, float duration) {
  from_ = from;
  to_ = to;
  elapsed_ = 0;
  duration_ = duration;
  running_ = std::isfinite(duration) && duration > 0;
  return running_ ? from_ : to_;
}

engine::Color ColorFade::Step(float dt) {
  if (!running_) return to_;
  if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
  if (elapsed_ >= duration_) {
    running_ = false;
    return to_;
  }
  // With duration 0.2 and 0.05 elapsed the factor is 0.25, so a channel going from 1 to 0.9 shows
  // 0.975.
  return engine::Color::Lerp(from_, to_, elapsed_ / duration_);
}

}  // namespace toolkit
