// platform/tween/tween.h
#pragma once
// Tween: one running tween, a component on the object it moves, so lookups on the
// object find it and destroying it (or its object) ends it without completion.
//
// It steps in the tween pass (tween_pass.h: after the Update pass and the toolkit's
// motion pass) with the frame's scaled delta (or the unscaled one), counting from
// its first step: first the delay, then the runs. A To or By tween
// takes its start value when the delay is over; a From tween puts the target on the
// given value at Begin. A run ends on the exact end value. When the last run ends
// the tween samples the end, calls onUpdate, reads as done, calls onComplete and is
// destroyed at the end of the frame. A zero duration ends at the first step.
// Callbacks may pause, kill or destroy the tween itself; a callback that throws is
// logged and the tween goes on. Main thread only.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/tween/color_access.h"
#include "platform/tween/options.h"
#include "platform/tween/spec.h"
#include "platform/tween/tween_pass.h"

namespace tween {

class Tween final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Tween, engine::ScriptBehaviour)

 public:
  Tween() = default;

  // Adds a tween to the target and starts it; none (logged) when it cannot: a
  // colour tween on an object without a registered colour, a refused component.
  // A missing or destroyed target gives none silently.
  static engine::Ref<Tween> Begin(engine::GameObject* target, Spec spec);
  // By one of the ten names of options.h and an option table. (Not "Start": that
  // is the engine's start hook of every behaviour.)
  static engine::Ref<Tween> StartNamed(std::string_view name, engine::GameObject* target, const Options& options);

  // Tweens on the object that have not finished, in attach order.
  static void Running(const engine::GameObject* target, std::vector<engine::Ref<Tween>>& out);
  // The first unfinished tween of that kind, or of that name; none when there is none.
  static engine::Ref<Tween> Find(const engine::GameObject* target, Kind kind);
  static engine::Ref<Tween> Find(const engine::GameObject* target, std::string_view name);
  // Kills every unfinished tween on the object; returns how many.
  static int KillAll(const engine::GameObject* target, bool complete = false);
  static void PauseAll(const engine::GameObject* target);
  static void ResumeAll(const engine::GameObject* target);

  const Spec& spec() const { return spec_; }
  Kind kind() const { return spec_.kind; }
  // True until the tween completes or is killed or destroyed.
  bool running() const { return !done_ && !destroyed(); }
  bool paused() const { return paused_; }
  void Pause() { paused_ = true; }
  void Resume() { paused_ = false; }
  // Ends the tween. Completing: jumps to the end of the last run (the current one
  // for a tween that loops forever), calls onUpdate and onComplete. Otherwise the
  // target stays where it is and no callback runs. Safe from its own callbacks; a
  // second call does nothing.
  void Kill(bool complete = false);

  // The eased fraction of the current run, 0 before the start.
  float eased() const { return eased_; }
  // A value tween's current number.
  float value() const { return current_; }
  // Completed runs.
  int32_t runs() const { return runs_; }

  // For sequences: called once when the tween stops running for any reason, with
  // true when it stopped by being destroyed (then no tween may be started from it).
  void SetFinishedHook(std::function<void(bool destroyed)> hook) { finished_ = std::move(hook); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  friend void detail::RunTweenPass();
  // One frame of the tween; the tween pass calls it.
  void Step();
  void Configure(Spec spec);
  bool BeginRun();  // takes the start values; false when the target is gone
  void Apply(float eased);
  void Finish(bool complete);
  void Call(const Callback& callback, const engine::Value& arg);
  void NotifyFinished(bool destroyed);
  engine::Vector4 Read() const;
  void Write(engine::Vector4 v);

  Spec spec_;
  ColorTarget color_;
  engine::Vector4 from_, to_;
  float clock_ = 0.0f;    // time stepped, delay included
  float eased_ = 0.0f;
  float current_ = 0.0f;
  int32_t runs_ = 0;
  bool configured_ = false;
  bool valuesSet_ = false;  // from_ and to_ are taken
  bool begun_ = false;
  bool paused_ = false;
  bool done_ = false;
  bool started_ = false;  // Start ran: the engine counts it in the frame's passes
  std::function<void(bool)> finished_;
};

}  // namespace tween
