// platform/engine/assets/animator_controller.h
#pragma once
// AnimatorController: the state machine an Animator plays, as a named resource.
// Packages store it as the kind "animator" (".controller"): a JSON object whose
// members belong to the animation player; this class keeps the text as it was
// stored. Main thread only; the last Ref may drop on any thread.

#include <string>

#include "platform/engine/object.h"

namespace engine {

class AnimatorController final : public Object {
  ENGINE_OBJECT(AnimatorController, Object)

 public:
  // None (logged with `name`) when the text is not a JSON object.
  static Ref<AnimatorController> Create(std::string json, std::string name = {});

  const std::string& json() const { return json_; }

 protected:
  void ReleaseHeld() override;

 private:
  AnimatorController() = default;
  std::string json_;
};

}  // namespace engine
