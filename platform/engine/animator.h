// platform/engine/animator.h
#pragma once
// Animator: the behaviour that plays an AnimatorController on its object. It holds
// the controller (serialised as "m_Controller") so scene files, templates and asset
// links can set it, and keeps the state machine as data that callers read and tests
// set: triggers by name, and per layer the current and the next state (a next
// state's length is 0 while no transition runs). It is bound while it holds a live
// controller. States added by name can be played: the layer's current state becomes
// that one, and its normalized time moves in the Update pass (scaled time, times the
// state's and the animator's speed; a negative speed runs it backwards). Nothing is
// sampled. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/behaviour.h"

namespace engine {

struct AnimatorStateInfo {
  float length = 0;  // seconds at speed 1
  float speed = 1;
  bool loop = false;
  // 0 at the start, 1 at the end; a looping state counts on past 1.
  float normalizedTime = 0;
  std::string name;  // empty for a state not played by name
};

class Animator final : public ScriptBehaviour {
  ENGINE_SCRIPT(Animator, ScriptBehaviour)

 public:
  const Ref<AnimatorController>& controller() const { return controller_; }
  void set_controller(Ref<AnimatorController> controller) { controller_ = std::move(controller); }
  bool isBound() const { return static_cast<bool>(controller_); }

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  // At least one layer.
  int32_t layerCount() const { return static_cast<int32_t>(layers_.size()); }
  // Empty info outside the layers.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layer) const;
  // Grows the layers up to layer. Tests and players.
  void SetLayerStates(int32_t layer, AnimatorStateInfo current, AnimatorStateInfo next = {});

  // A state Play can start by name (again: its info is replaced).
  void AddState(std::string name, float length, bool loop = false);
  bool HasState(std::string_view name) const;
  // The state becomes the layer's current one at normalizedTime (clamped to 0..1),
  // with no transition. False, and nothing changes, for a state it does not have or
  // a negative layer; the layers grow up to layer.
  bool Play(std::string_view state, int32_t layer = 0, float normalizedTime = 0);
  // The playback speed of every layer; negative runs states backwards.
  float speed() const { return speed_; }
  void set_speed(float speed) { speed_ = speed; }

 protected:
  void Update() override;
  void ReleaseHeld() override;

 private:
  struct Layer {
    AnimatorStateInfo current, next;
  };
  Ref<AnimatorController> controller_;
  std::vector<std::string> triggers_;
  std::vector<Layer> layers_ = std::vector<Layer>(1);
  std::vector<AnimatorStateInfo> states_;
  float speed_ = 1;
};

}  // namespace engine
