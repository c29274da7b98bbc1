/*
 * Runs the steps in order, with next_ as the step to start and running_ as the one started last.
 * Update counts out a pause, returns while a tween is live, and otherwise calls Advance, which
 * goes through steps that take no time and stops at a pause or a tween. That tween's finished hook
 * leads through StepFinished back into Advance. Once End, Kill or OnDestroy sets done_, none of
 * these starts another step.
 */
#include "platform/tween/sequence.h"

#include <cmath>
#include <exception>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace tween {

using engine::Ref;

ENGINE_DEFINE_TYPE(Sequence, "Tween.Sequence", "Tween")

ENGINE_REFLECT(Sequence) {
  r.Property("running", &Sequence::running);
  r.Method("Pause", &Sequence::Pause);
  r.Method("Resume", &Sequence::Resume);
  r.Method("Kill", &Sequence::Kill);
}

Ref<Sequence> Sequence::Create(engine::GameObject* host) {
  if (!host || host->destroyed()) return {};
  return host->AddComponent<Sequence>();
}

void Sequence::Append(engine::GameObject* target, Spec spec) {
  Step s;
  s.target = Ref<engine::GameObject>(target);
  s.spec = std::move(spec);
  steps_.push_back(std::move(s));
}

void Sequence::AppendInterval(float seconds) {
  Step s;
  // Clamped to 0 because a negative length marks a step that is no pause: -2 kept as it is would
  // reach Advance as a tween step.
  s.seconds = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
  steps_.push_back(std::move(s));
}

void Sequence::AppendCallback(std::function<void()> callback) {
  Step s;
  s.callback = std::move(callback);
  steps_.push_back(std::move(s));
}

void Sequence::Pause() {
  paused_ = true;
  if (current_) current_->Pause();
}

void Sequence::Resume() {
  paused_ = false;
  if (current_) current_->Resume();
}

void Sequence::Update() {
  if (done_ || paused_) return;
  if (waiting_) {
    waited_ += unscaledTime_ ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    if (waited_ < steps_[running_].seconds) return;
    waiting_ = false;
  } else if (started_ && current_.Live()) {
    return;
  }
  started_ = true;
  Advance();
}

// Starts steps until one takes time, or ends the sequence.
void Sequence::Advance() {
  while (!done_ && !destroyed()) {
    current_ = nullptr;
    if (next_ >= steps_.size()) {
      running_ = steps_.size();
      End();
      return;
    }
    // next_ moves on before the step runs, so a callback that calls Kill(true) completes only the
    // steps after its own.
    running_ = next_++;
    Step& step = steps_[running_];
    if (step.seconds >= 0.0f) {
      if (step.seconds == 0.0f) continue;
      waited_ = 0.0f;
      waiting_ = true;
      return;
    }
    if (step.callback) {
      // Called through a copy: the callback may append steps, and a growing steps_ would move the
      // function while it runs.
      std::function<void()> callback = step.callback;
      Call(callback);
      continue;
    }
    Ref<Tween> t = Tween::Begin(step.target.Get(), step.spec);
    if (!t) continue;  // its target is gone
    current_ = t;
    t->SetFinishedHook([this](bool destroyedNow) { StepFinished(destroyedNow); });
    return;
  }
}

void Sequence::StepFinished(bool destroyedNow) {
  // Cleared even while paused, so that after Resume the next Update finds no live tween and
  // advances.
  current_ = nullptr;
  if (done_ || destroyed()) return;
  // A step destroyed with its target is followed at the next Update: no components
  // are added while objects are being destroyed.
  if (!destroyedNow && !paused_) Advance();
}

void Sequence::Kill(bool complete) {
  if (done_ || destroyed()) return;
  Ref<Sequence> self(this);
  done_ = true;
  if (Ref<Tween> t = std::exchange(current_, nullptr)) {
    t->SetFinishedHook(nullptr);
    t->Kill(complete);
  }
  if (complete) {
    for (; next_ < steps_.size() && !destroyed(); ++next_) {
      // Copied for the same reason as in Advance; the size is read again each time round, so steps
      // appended by a callback run too.
      Step step = steps_[next_];
      if (step.callback) {
        Call(step.callback);
      } else if (step.seconds < 0.0f) {
        // Each tween starts from what the one before left: By moves of 2 and 3 from 0 end at 5.
        if (Ref<Tween> t = Tween::Begin(step.target.Get(), step.spec)) t->Kill(true);
      }
    }
    running_ = steps_.size();
    if (!destroyed()) Call(onComplete_);
  }
  if (!destroyed()) engine::Destroy(this);
}

void Sequence::End() {
  done_ = true;
  Call(onComplete_);
  if (!destroyed()) engine::Destroy(this);
}

void Sequence::OnDestroy() {
  done_ = true;
  if (Ref<Tween> t = std::exchange(current_, nullptr)) {
    // The hook holds a plain pointer to this sequence, so it goes before the tween can call it.
    t->SetFinishedHook(nullptr);
    t->Kill(false);
  }
}

void Sequence::Call(const std::function<void()>& callback) {
  if (!callback) return;
  try {
    callback();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Error("tween: a callback of " + ToString() + " threw");
  }
}

}  // namespace tween
