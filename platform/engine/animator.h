// platform/engine/animator.h
#pragma once
// Animator: the behaviour that plays an AnimatorController on its object. Nothing
// plays yet: it holds the controller (serialised as "m_Controller") so scene files,
// templates and asset links can set it, and keeps the state machine as data that
// callers read and tests set: triggers by name, and per layer the current and the
// next state (a next state's length is 0 while no transition runs). It is bound
// while it holds a live controller. Main thread only.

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
};

class Animator final : public Behaviour {
  ENGINE_OBJECT(Animator, Behaviour)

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

 protected:
  void ReleaseHeld() override;

 private:
  struct Layer {
    AnimatorStateInfo current, next;
  };
  Ref<AnimatorController> controller_;
  std::vector<std::string> triggers_;
  std::vector<Layer> layers_ = std::vector<Layer>(1);
};

}  // namespace engine
