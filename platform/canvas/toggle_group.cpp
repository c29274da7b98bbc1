/*
 * Holds the toggles of a group and turns the other members off when one turns on. Toggles register
 * while active; a toggle's Set calls NotifyToggleOn, which calls Set(false) on the rest, so the
 * two classes call into each other. Members are held by references that may die, so queries go
 * through Members, which skips the dead ones.
 */
#include "platform/canvas/toggle_group.h"

#include <algorithm>

#include "platform/canvas/toggle.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace canvas {

ENGINE_DEFINE_TYPE(ToggleGroup, "Engine.UI.ToggleGroup", "Engine.UIModule")

ENGINE_REFLECT(ToggleGroup) {
  r.Field("m_AllowSwitchOff", &ToggleGroup::allowSwitchOff_, engine::Visibility::Private);
  r.Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff);
  r.Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn);
  r.Method("EnsureValidState", &ToggleGroup::EnsureValidState);
}

// A snapshot in registration order, so a callback that changes toggles_ does not disturb a
// caller's loop.
std::vector<Toggle*> ToggleGroup::Members() const {
  std::vector<Toggle*> out;
  for (const auto& t : toggles_) {
    if (t.Live()) out.push_back(t.Get());
  }
  return out;
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  engine::Ref<Toggle> ref(&toggle);
  if (std::find(toggles_.begin(), toggles_.end(), ref) == toggles_.end()) toggles_.push_back(ref);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
  engine::Ref<Toggle> ref(&toggle);
  std::erase_if(toggles_, [&](const engine::Ref<Toggle>& t) { return t == ref || !t.Live(); });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
  std::vector<Toggle*> members = Members();
  if (std::find(members.begin(), members.end(), &toggle) == members.end()) {
    engine::Log::Error("Toggle \"" + toggle.name() + "\" is not in ToggleGroup \"" + name() + "\"");
    return;
  }
  for (Toggle* t : members) {
    if (t == &toggle) continue;
    t->Set(false, sendCallback);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  std::vector<Toggle*> members = Members();
  return std::any_of(members.begin(), members.end(), [](Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on = Members();
  std::erase_if(on, [](Toggle* t) { return !t->isOn(); });
  return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  std::vector<Toggle*> on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

// With none on and switching off not allowed, the first registered toggle turns on. With the
// second and third on, the second stays and the third goes off.
void ToggleGroup::EnsureValidState() {
  std::vector<Toggle*> members = Members();
  if (!allowSwitchOff_ && !AnyTogglesOn() && !members.empty()) members.front()->set_isOn(true);
  std::vector<Toggle*> on = ActiveToggles();
  if (on.size() <= 1) return;
  // The first stays on; the others go off with it on.
  for (size_t i = 1; i < on.size(); ++i) on[i]->set_isOn(false);
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  // Set refuses to turn off the last toggle unless switching off is allowed, so the flag is raised
  // for the loop and then restored; callbacks raised meanwhile see it as true.
  bool allow = allowSwitchOff_;
  allowSwitchOff_ = true;
  for (Toggle* t : Members()) t->Set(false, sendCallback);
  allowSwitchOff_ = allow;
}

void ToggleGroup::ReleaseHeld() {
  toggles_.clear();
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace canvas
