// widgets/effects/widget_effects.h
#pragma once
// Three small components on toolkit widgets:
//   SpringProgress: springs its progress bar's value towards a goal 0..1
//     (SpringArrivalStep of core/motion.h), reporting each step and the arrival.
//   WidgetShadow: every `interval` seconds in which its widget moved, an
//     afterimage: a clone of the widget's geometry over it that fades out and is
//     destroyed in 0.3 s; with `lifeTime` > 0 it removes itself after that long.
//   WidgetAnimationChange: marks its widget changed every frame, so values the
//     animation system drives are drawn.
// Main thread only.

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class SpringProgress final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SpringProgress, engine::ScriptBehaviour)

 public:
  using Handler = Callback<void(SpringProgress*)>;

  Handler onUpdate;    // after every step
  Handler onFinished;  // on arrival, once the component is off
  engine::Ref<toolkit::ProgressBar> mProgress;
  float target = 0;  // 0..1
  float strength = 10;
  bool ignoreTimeScale = false;  // the toolkit's real-time frame time
  float value = 0;
  float mThreshold = 0;  // arrival distance; 0 until a run's first step takes it

  float Value() const { return value; }

  // go's component (added when missing) springs towards `target` clamped to 0..1.
  // A running one keeps its arrival distance; a stopped one starts a new run.
  // None when go is absent.
  static engine::Ref<SpringProgress> Begin(engine::GameObject* go, float target, float strength, Handler onUpdate,
                                           Handler onFinished);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Show(float v);
};

class WidgetShadow final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WidgetShadow, engine::ScriptBehaviour)

 public:
  static constexpr float kFadeTime = 0.3f;

  float interval = 0;
  float lifeTime = 0;  // 0 or less: no limit
  engine::Ref<toolkit::Widget> widget;
  float delta = 0;

  // A new shadow on the widget's object (one more per call); none without a widget.
  static engine::Ref<WidgetShadow> Cast(toolkit::Widget* widget, float interval, float lifeTime);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void Leave(toolkit::Widget& w);
  // Its own mark of the transform's changes: the shared changed flag belongs to
  // every consumer of the transform, so it is read, never cleared.
  std::uint64_t seenChange_ = 0;
};

class WidgetAnimationChange final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WidgetAnimationChange, engine::ScriptBehaviour)

 public:
  engine::Ref<toolkit::Widget> target;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace orlith
