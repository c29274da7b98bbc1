#include "platform/engine/animator.h"

#include <algorithm>

#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(Animator, "Engine.Animator", "Engine.CoreModule")

ENGINE_REFLECT(Animator) {
  r.Field("m_Controller", &Animator::controller_, Visibility::NonPublic);
  r.Property("controller", &Animator::controller, &Animator::set_controller);
  r.Property("isBound", &Animator::isBound);
  r.Property("layerCount", &Animator::layerCount);
}

void Animator::SetTrigger(std::string_view name) {
  if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
  std::erase_if(triggers_, [name](const std::string& t) { return t == name; });
}

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return layers_[static_cast<size_t>(layer)].current;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return layers_[static_cast<size_t>(layer)].next;
}

void Animator::SetLayerStates(int32_t layer, AnimatorStateInfo current, AnimatorStateInfo next) {
  if (layer < 0) return;
  if (layer >= layerCount()) layers_.resize(static_cast<size_t>(layer) + 1);
  layers_[static_cast<size_t>(layer)] = {current, next};
}

void Animator::ReleaseHeld() {
  controller_ = nullptr;
  Behaviour::ReleaseHeld();
}

}  // namespace engine
