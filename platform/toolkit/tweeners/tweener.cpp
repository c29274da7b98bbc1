/*
 * Advances a tween's raw progress once per motion step, wraps or ends it by play style, and passes
 * the eased value to the subclass. Enabling joins the motion pass, which calls Step; Step moves
 * factor_ by the signed rate and ends in either Sample or Finish. The sign of the rate carries the
 * direction, so turning round never touches the duration. Finish disables the tweener before
 * running the callbacks, which may therefore restart it.
 */
#include "platform/toolkit/tweeners/tweener.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/value.h"
#include "platform/toolkit/tweeners/motion_pass.h"

namespace toolkit {

ENGINE_DEFINE_ABSTRACT_TYPE(Tweener, "Toolkit.Tweener", "Toolkit")

ENGINE_REFLECT(Tweener) {
  r.Field("ignoreTimeScale", &Tweener::ignoreTimeScale);
  r.Field("delay", &Tweener::delay);
  r.Field("duration", &Tweener::duration);
  r.Field("tweenGroup", &Tweener::tweenGroup);
  r.Field("eventReceiver", &Tweener::eventReceiver);
  r.Field("callWhenFinished", &Tweener::callWhenFinished);
  r.Property("tweenFactor", &Tweener::tweenFactor, &Tweener::set_tweenFactor);
  r.Method("Sample", &Tweener::Sample);
  r.Method("Play", &Tweener::Play);
  r.Method("PlayForward", &Tweener::PlayForward);
  r.Method("PlayReverse", &Tweener::PlayReverse);
  r.Method("Toggle", &Tweener::Toggle);
  r.Method("ResetToBeginning", &Tweener::ResetToBeginning);
}

Tweener* Tweener::current = nullptr;

// Both facing tangents are 1, so the curve is a straight line and leaves the eased factor
// unchanged.
engine::AnimationCurve Tweener::DefaultCurve() {
  return engine::AnimationCurve{engine::Keyframe(0, 0, 0, 1), engine::Keyframe(1, 1, 1, 0)};
}

float Tweener::Ease(Method m, float f) {
  constexpr float kHalfPi = engine::Mathf::PI * 0.5f;
  constexpr float kTwoPi = engine::Mathf::PI * 2.0f;
  switch (m) {
    case Method::EaseIn: return 1.0f - std::cos(f * kHalfPi);
    case Method::EaseOut: return std::sin(f * kHalfPi);
    // Slow at both ends: 0.25 gives about 0.09, 0.5 stays 0.5.
    case Method::EaseInOut: return f - std::sin(f * kTwoPi) / kTwoPi;
    case Method::Linear:
    default: return f;
  }
}

// Nothing is sampled here; the new progress shows at the next sample.
void Tweener::set_tweenFactor(float f) { factor_ = engine::Mathf::Clamp01(f); }

float Tweener::amountPerDelta() const {
  // Not "duration <= 0": a NaN duration must end at once too.
  const float rate = duration > 0 ? 1.0f / duration : 1000.0f;
  return rate * sign_;
}

void Tweener::AddOnFinished(Callback cb, bool oneShot) {
  if (!cb) return;
  onFinished_.push_back({std::move(cb), oneShot});
}

void Tweener::SetOnFinished(Callback cb) {
  onFinished_.clear();
  AddOnFinished(std::move(cb));
}

bool Tweener::ContainsOnFinished(const Callback& cb) const {
  // Compares shared pointers, so two callbacks made from the same function still differ.
  return std::any_of(onFinished_.begin(), onFinished_.end(), [&](const FinishEntry& e) { return e.callback == cb; });
}

void Tweener::RemoveOnFinished(const Callback& cb) {
  std::erase_if(onFinished_, [&](const FinishEntry& e) { return e.callback == cb; });
}

void Tweener::Sample(float factor, bool isFinished) {
  float f = Ease(method, engine::Mathf::Clamp01(factor));
  if (animationCurve.length() > 0) f = animationCurve.Evaluate(f);
  OnUpdate(f, isFinished);
}

void Tweener::Play(bool forward) {
  // factor_ and started_ stay as they are, so a resumed run goes on from its position without
  // waiting out the delay again.
  sign_ = forward ? 1.0f : -1.0f;
  set_enabled(true);
}

void Tweener::Toggle() {
  sign_ = -sign_;
  set_enabled(true);
}

void Tweener::ResetToBeginning() {
  started_ = false;
  turned_ = false;
  factor_ = sign_ < 0 ? 1.0f : 0.0f;
  Sample(factor_, false);
}

// The ease method, curve, time-scale choice and group survive from an earlier use.
void Tweener::PrepareRun(float newDuration, float newDelay) {
  started_ = false;
  turned_ = false;
  duration = newDuration;
  delay = newDelay;
  factor_ = 0;
  sign_ = 1;
  style = Style::Once;
  onFinished_.clear();
  eventReceiver = {};
  callWhenFinished.clear();
}

void Tweener::Start() {
  if (!started_) Step();
}

void Tweener::OnEnable() { detail::JoinMotion(detail::MotionKind::Tweener, this, &Tweener::StepMotion); }

void Tweener::OnDisable() { detail::LeaveMotion(detail::MotionKind::Tweener, this); }

void Tweener::StepMotion(engine::Behaviour& who) { static_cast<Tweener&>(who).Step(); }

void Tweener::Step() {
  float dt = ignoreTimeScale ? RealTime::deltaTime() : engine::Time::deltaTime();
  const double now = ignoreTimeScale ? RealTime::time() : static_cast<double>(engine::Time::time());
  if (!started_) {
    started_ = true;
    startTime_ = now + delay;
    // The first step only fixes the start time; the frame time before it must not count as
    // progress.
    dt = 0;
  }
  if (now < startTime_) return;
  // Only the time after the start counts.
  dt = static_cast<float>(std::min<double>(dt, now - startTime_));

  factor_ += amountPerDelta() * dt;
  const auto atFarEnd = [this] { return sign_ > 0 ? factor_ >= 1.0f : factor_ <= 0.0f; };
  switch (style) {
    case Style::Loop:
      // Keeps the overshoot: 1.25 becomes 0.25, and in reverse -0.25 becomes 0.75. Exactly 1 or 0
      // is left alone.
      if (factor_ > 1.0f || factor_ < 0.0f) factor_ -= std::floor(factor_);
      break;
    case Style::PingPong:
      // Each bounce folds the overshoot back; a huge step is cut after a few.
      for (int i = 0; i < 4 && (factor_ > 1.0f || factor_ < 0.0f); ++i) {
        // 1.25 folds to 0.75 and -0.25 to 0.25, with the direction flipped each time.
        factor_ = factor_ > 1.0f ? 2.0f - factor_ : -factor_;
        sign_ = -sign_;
      }
      factor_ = engine::Mathf::Clamp01(factor_);
      break;
    case Style::PingPongOnce:
      if (!turned_ && atFarEnd()) {
        factor_ = sign_ > 0 ? 2.0f - factor_ : -factor_;
        sign_ = -sign_;
        turned_ = true;
      }
      // Not an else: one long step can do both legs. From 2.3 the fold gives -0.3, already past
      // the start, so the run finishes at once.
      if (turned_ && atFarEnd()) {
        sign_ = -sign_;  // keeps the direction it was played in
        Finish();
        return;
      }
      break;
    case Style::Once:
    default:
      // Without a positive duration the run ends even on the first step, where dt is 0 and factor_
      // has not moved.
      if (!(duration > 0) || atFarEnd()) {
        Finish();
        return;
      }
      break;
  }
  Sample(factor_, false);
}

void Tweener::Finish() {
  factor_ = engine::Mathf::Clamp01(std::isnan(factor_) ? (sign_ > 0 ? 1.0f : 0.0f) : factor_);
  // factor_ may still be at its starting value here, so the end is set outright.
  if (style == Style::Once && !(duration > 0)) factor_ = sign_ > 0 ? 1.0f : 0.0f;
  turned_ = false;
  // The end sample, the disable and every finish call happen even when one throws.
  try {
    Sample(factor_, true);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  // Must precede the callbacks, or a Play from one of them would be undone.
  set_enabled(false);

  engine::Ref<Tweener> self(this);
  Tweener* before = current;
  current = this;
  // Iterates over a copy because callbacks may add or remove entries.
  const std::vector<FinishEntry> calls = onFinished_;
  for (const FinishEntry& entry : calls) {
    if (entry.oneShot) {
      auto it = std::find_if(onFinished_.begin(), onFinished_.end(), [&](const FinishEntry& e) {
        return e.callback == entry.callback && e.oneShot;
      });
      if (it == onFinished_.end()) continue;  // removed by an earlier call
      // Erased before the call, so a callback can add itself again for the next run.
      onFinished_.erase(it);
    } else if (!ContainsOnFinished(entry.callback)) {
      continue;
    }
    try {
      if (*entry.callback) (*entry.callback)();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    } catch (...) {
      engine::Log::Exception("unknown exception in a tweener finish call");
    }
    // The callback may have destroyed this tweener; its members must not be read after that.
    if (!self.Live()) break;
  }
  if (self.Live() && eventReceiver.Live() && !callWhenFinished.empty()) {
    // SendMessage logs a throwing receiver itself.
    eventReceiver->SendMessage(callWhenFinished, engine::Value(self), engine::SendMessageOptions::DontRequireReceiver);
  }
  // Restores the outer tweener when one finish runs inside another's callback.
  current = before;
}

}  // namespace toolkit
