// platform/toolkit/scroll/springs.h
#pragma once
// Springs that carry an object to a target with the engine's per-millisecond
// spring (engine::Spring), stepped in the toolkit's motion pass after the
// tweeners:
//   SpringPanel moves a panel's object and its clip offset the opposite way, so
//   the content slides under a clip that stays put (real time), then refreshes the
//   scroll view on the same object;
//   SpringPosition moves any object's local (or world) position.
// Each finishes on arrival: it lands on the target, disables itself, then calls
// onFinished (a throw is logged). Begin finds or adds the spring on the object,
// sets target and strength, clears onFinished and enables it. Main thread only.

#include <functional>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"

namespace toolkit {

class Panel;
class ScrollView;

class SpringPanel : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SpringPanel, engine::ScriptBehaviour)

 public:
  // The spring whose onFinished runs, or null.
  static SpringPanel* current;

  engine::Vector3 target{};
  float strength = 10;
  std::function<void()> onFinished;

  static SpringPanel* Begin(engine::GameObject* go, engine::Vector3 pos, float strength);

 protected:
  SpringPanel() = default;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static void StepMotion(engine::Behaviour& who);
  void Step();
};

class SpringPosition : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SpringPosition, engine::ScriptBehaviour)

 public:
  static SpringPosition* current;

  engine::Vector3 target{};
  float strength = 10;
  bool worldSpace = false;
  bool ignoreTimeScale = false;
  // Refresh the scroll view above the object (bounds recalculated) on each step.
  bool updateScrollView = false;
  std::function<void()> onFinished;

  static SpringPosition* Begin(engine::GameObject* go, engine::Vector3 pos, float strength);

 protected:
  SpringPosition() = default;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static void StepMotion(engine::Behaviour& who);
  void Step();
  engine::Vector3 position() const;
  void set_position(engine::Vector3 p);

  // Arrived once closer than this (squared); 0 until the first step measures it.
  float threshold_ = 0;
  engine::Ref<ScrollView> scrollView_;
};

}  // namespace toolkit
