/*
 * Keeps trigger names, named states and the states of each layer as plain data. AddState fills the
 * table, Play copies an entry into a layer through SetLayerStates, and Update advances that copy.
 * Replacing a table entry therefore does not change a state already playing.
 */
#include "platform/engine/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace engine {

ENGINE_DEFINE_TYPE(Animator, "Engine.Animator", "Engine.CoreModule")

ENGINE_REFLECT(Animator) {
  r.Field("m_Controller", &Animator::controller_, Visibility::NonPublic);
  r.Property("controller", &Animator::controller, &Animator::set_controller);
  r.Property("isBound", &Animator::isBound);
  r.Property("layerCount", &Animator::layerCount);
  r.Property("speed", &Animator::speed, &Animator::set_speed);
}

void Animator::SetTrigger(std::string_view name) {
  // A trigger set twice is held once.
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
  // Setting layer 3 on an animator with one layer makes four. The layers in between get unnamed
  // states, which Update skips.
  if (layer >= layerCount()) layers_.resize(static_cast<size_t>(layer) + 1);
  layers_[static_cast<size_t>(layer)] = {current, next};
}

void Animator::AddState(std::string name, float length, bool loop) {
  AnimatorStateInfo info{length > 0 ? length : 0, 1, loop, 0, std::move(name)};
  // Compares with info.name because name was moved from on the line above.
  auto it = std::find_if(states_.begin(), states_.end(), [&](const AnimatorStateInfo& s) { return s.name == info.name; });
  if (it != states_.end()) {
    *it = std::move(info);
  } else {
    states_.push_back(std::move(info));
  }
}

bool Animator::HasState(std::string_view name) const {
  return std::any_of(states_.begin(), states_.end(), [name](const AnimatorStateInfo& s) { return s.name == name; });
}

bool Animator::Play(std::string_view state, int32_t layer, float normalizedTime) {
  auto it = std::find_if(states_.begin(), states_.end(), [state](const AnimatorStateInfo& s) { return s.name == state; });
  if (it == states_.end() || layer < 0) return false;
  AnimatorStateInfo current = *it;
  // NaN is tested first, as clamp would pass it through.
  current.normalizedTime = std::isnan(normalizedTime) ? 0 : std::clamp(normalizedTime, 0.0f, 1.0f);
  // The next state is left at its default, which ends any transition set on the layer.
  SetLayerStates(layer, std::move(current));
  return true;
}

void Animator::Update() {
  const float dt = Time::deltaTime();
  for (Layer& layer : layers_) {
    AnimatorStateInfo& s = layer.current;
    if (s.name.empty()) continue;
    const float rate = s.speed * speed_;
    // With an infinite or NaN rate the state keeps its place instead of taking on a value it could
    // not recover from.
    if (!std::isfinite(rate)) continue;
    // A state of no length is over at once.
    float t = s.length > 0 ? s.normalizedTime + dt * rate / s.length : (rate < 0 ? 0.0f : 1.0f);
    // At length 2, rate 1 and a step of 0.5 the time grows by 0.25. From 0.9 a looping state goes
    // to 1.15 and any other stops at 1; a loop run backwards goes below 0.
    if (!s.loop) t = std::clamp(t, 0.0f, 1.0f);
    s.normalizedTime = t;
  }
}

void Animator::ReleaseHeld() {
  controller_ = nullptr;
  Behaviour::ReleaseHeld();
}

}  // namespace engine
