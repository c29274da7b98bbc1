// platform/tween/sequence.h
#pragma once
// Sequence: tweens, pauses and calls run one after another. It is a component on a
// host object of the caller's choice; each tween step is a Tween on its own target
// (so lookups there find it), started when the step before it ends: in the same
// frame when that one completes or is killed, in the sequence's next step when it
// was destroyed. A step whose target is gone is skipped. The first step starts at
// the sequence's first Update. Destroying the sequence ends it and kills its
// running step without completion. Main thread only.

#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/tween/spec.h"
#include "platform/tween/tween.h"

namespace tween {

class Sequence final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Sequence, engine::ScriptBehaviour)

 public:
  Sequence() = default;

  // Adds an empty sequence to the host; none when the host is missing or destroyed.
  static engine::Ref<Sequence> Create(engine::GameObject* host);

  // Steps are appended before or while the sequence runs.
  void Append(engine::GameObject* target, Spec spec);
  void AppendInterval(float seconds);  // non-finite or negative: 0
  void AppendCallback(std::function<void()> callback);
  void set_onComplete(std::function<void()> callback) { onComplete_ = std::move(callback); }
  // Pauses take scaled time unless set.
  void set_unscaledTime(bool unscaled) { unscaledTime_ = unscaled; }

  bool running() const { return !done_ && !destroyed(); }
  bool paused() const { return paused_; }
  // Pausing also pauses the running step's tween.
  void Pause();
  void Resume();
  // Completing: the running step and every step left run to their ends at once
  // (tweens jump to their end values, calls are made, pauses skipped), then
  // onComplete. Otherwise the running tween stops where it is. Safe from callbacks.
  void Kill(bool complete = false);

  // Index of the step running now (steps().size() once all are done).
  size_t currentStep() const { return running_; }
  engine::Ref<Tween> currentTween() const { return current_; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  struct Step {
    engine::Ref<engine::GameObject> target;  // tween steps only
    Spec spec;
    float seconds = -1.0f;  // >= 0 for pauses
    std::function<void()> callback;
  };

  void Advance();
  void StepFinished(bool destroyed);
  void Call(const std::function<void()>& callback);
  void End();

  std::vector<Step> steps_;
  size_t next_ = 0;
  size_t running_ = 0;
  engine::Ref<Tween> current_;
  float waited_ = 0.0f;
  bool waiting_ = false;
  bool started_ = false;
  bool paused_ = false;
  bool done_ = false;
  bool unscaledTime_ = false;
  std::function<void()> onComplete_;
};

}  // namespace tween
