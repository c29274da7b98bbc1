// platform/engine/animator.h
#pragma once
// Animator: the behaviour that plays an AnimatorController on its object. Nothing
// plays yet; it holds the controller (serialised as "m_Controller") so scene files,
// templates and asset links can set it. Main thread only.

#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/behaviour.h"

namespace engine {

class Animator final : public Behaviour {
  ENGINE_OBJECT(Animator, Behaviour)

 public:
  const Ref<AnimatorController>& controller() const { return controller_; }
  void set_controller(Ref<AnimatorController> controller) { controller_ = std::move(controller); }

 protected:
  void ReleaseHeld() override;

 private:
  Ref<AnimatorController> controller_;
};

}  // namespace engine
