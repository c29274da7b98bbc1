#include "platform/engine/animator.h"

#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(Animator, "Engine.Animator", "Engine.CoreModule")

ENGINE_REFLECT(Animator) {
  r.Field("m_Controller", &Animator::controller_, Visibility::NonPublic);
  r.Property("controller", &Animator::controller, &Animator::set_controller);
}

void Animator::ReleaseHeld() {
  controller_ = nullptr;
  Behaviour::ReleaseHeld();
}

}  // namespace engine
