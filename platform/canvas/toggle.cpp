/*
 * Keeps an on/off value, its checkmark's fade and its membership of a group in step. Clicks,
 * submits and the setters end in Set, which consults the group, stores the value, tells the group,
 * starts the fade and only then raises the event. group_ is the chosen group and outlives
 * disabling; registered_ is the one joined at present, so enabling joins and disabling leaves.
 */
#include "platform/canvas/toggle.h"

#include "platform/canvas/selectable_color_fade.h"
#include "platform/canvas/toggle_group.h"

namespace canvas {

namespace {
constexpr float kCheckFade = 0.1f;
}

ENGINE_REFLECT_AUTHORED_EVENT(Toggle::ToggleEvent, "Engine.UI.Toggle.ToggleEvent", "Engine.UIModule")
ENGINE_DEFINE_ENUM(Toggle::ToggleTransition, "Engine.UI.Toggle.ToggleTransition", "Engine.UIModule",
                   {"None", Toggle::ToggleTransition::None}, {"Fade", Toggle::ToggleTransition::Fade})

ENGINE_DEFINE_TYPE(Toggle, "Engine.UI.Toggle", "Engine.UIModule")

ENGINE_REFLECT(Toggle) {
  using engine::Visibility;
  r.Field("m_IsOn", &Toggle::isOn_, Visibility::Private);
  r.Field("toggleTransition", &Toggle::toggleTransition_);
  r.Field("graphic", &Toggle::graphic_);
  r.Field("m_Group", &Toggle::group_, Visibility::Private);
  r.Field("onValueChanged", &Toggle::onValueChanged_);
  r.Property("isOn", &Toggle::isOn, &Toggle::set_isOn);
  r.Property("group", &Toggle::group, &Toggle::set_group);
  r.Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

void Toggle::set_group(engine::Ref<ToggleGroup> group) {
  SetToggleGroup(group.Get(), true);
  PlayEffect(true);
}

void Toggle::set_graphic(engine::Ref<Graphic> graphic) {
  graphic_ = std::move(graphic);
  PlayEffect(true);
}

void Toggle::SetToggleGroup(ToggleGroup* group, bool setMember) {
  ToggleGroup* old = registered_.Get();
  if (old) old->UnregisterToggle(*this);
  registered_ = {};
  if (setMember) group_ = group ? engine::Ref<ToggleGroup>(group) : engine::Ref<ToggleGroup>();
  if (!group || !IsActive()) return;
  // Registration must come first, as NotifyToggleOn rejects a toggle that is not a member.
  group->RegisterToggle(*this);
  registered_ = engine::Ref<ToggleGroup>(group);
  // Setting the same group again does not announce the toggle twice. After a disable old is null,
  // so a toggle that comes back on turns the others off.
  if (isOn_ && group != old) group->NotifyToggleOn(*this);
}

void Toggle::Set(bool value, bool sendCallback) {
  if (isOn_ == value) return;
  ToggleGroup* g = registered_.Get();
  bool grouped = g && g->isActiveAndEnabled() && IsActive();
  if (!value && grouped && !g->allowSwitchOff()) {
    bool another = false;
    for (Toggle* t : g->ActiveToggles()) another = another || t != this;
    if (!another) return;  // the group needs one on
  }
  // The value is stored before the group is told: each other toggle's Set(false) looks for another
  // one that is on, and finds this one. Otherwise the group would refuse to let it go off.
  isOn_ = value;
  if (value && grouped) g->NotifyToggleOn(*this, sendCallback);
  PlayEffect(toggleTransition_ == ToggleTransition::None);
  if (sendCallback) onValueChanged_.Invoke(isOn_);
}

void Toggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  set_isOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::PlayEffect(bool instant) {
  Graphic* g = graphic_.Get();
  if (!g) return;
  CrossFadeAlpha(*g, isOn_ ? 1.0f : 0.0f, instant ? 0.0f : kCheckFade, true);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  SetToggleGroup(group_.Get(), false);
  PlayEffect(true);
}

void Toggle::OnDisable() {
  // Passing false keeps group_, so that OnEnable can join it again.
  SetToggleGroup(nullptr, false);
  Selectable::OnDisable();
}

void Toggle::ReleaseHeld() {
  onValueChanged_.Clear();
  graphic_ = {};
  group_ = {};
  registered_ = {};
  Selectable::ReleaseHeld();
}

}  // namespace canvas
