/*
 * Drives a widget's tint from pointer messages. OnHover, OnPress and OnSelect become SetState
 * calls, which start a fade that Update advances each frame. SetState is virtual, so a subclass
 * sees the same transitions, including those from enabling and disabling. EnsureInit captures the
 * widget's own colour once, before the first tint is written over it.
 */
#include "platform/toolkit/controls/button_color.h"

#include "platform/engine/collider.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/type.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(ButtonColor, "Toolkit.ButtonColor", "Toolkit")

ENGINE_REFLECT(ButtonColor) {
  r.Field("tweenTarget", &ButtonColor::tweenTarget);
  r.Field("hover", &ButtonColor::hover);
  r.Field("pressed", &ButtonColor::pressed);
  r.Field("disabledColor", &ButtonColor::disabledColor);
  r.Field("duration", &ButtonColor::duration);
  r.Property("defaultColor", &ButtonColor::defaultColor, &ButtonColor::set_defaultColor);
  r.Property("isEnabled", &ButtonColor::isEnabled, &ButtonColor::set_isEnabled);
  r.Method("OnHover", &ButtonColor::OnHover);
  r.Method("OnPress", &ButtonColor::OnPress);
  r.Method("OnSelect", &ButtonColor::OnSelect);
}

namespace {
engine::RayCollider* ColliderOf(const engine::Component& c) {
  engine::GameObject* go = c.gameObject();
  return go ? go->GetComponent<engine::RayCollider>().Get() : nullptr;
}
}  // namespace

void ButtonColor::Awake() {
  if (!tweenTarget.Live()) tweenTarget = engine::Ref<engine::GameObject>(gameObject());
}

Widget* ButtonColor::targetWidget() const {
  return tweenTarget.Live() ? tweenTarget->GetComponent<Widget>().Get() : nullptr;
}

void ButtonColor::EnsureInit() const {
  if (initDone_) return;
  // Set even when no widget is found: the default then stays white until set_defaultColor changes
  // it, and a widget added later is not read.
  initDone_ = true;
  if (Widget* w = targetWidget()) defaultColor_ = w->color();
}

engine::Color ButtonColor::defaultColor() const {
  EnsureInit();
  return defaultColor_;
}

void ButtonColor::set_defaultColor(engine::Color c) {
  EnsureInit();
  defaultColor_ = c;
}

bool ButtonColor::isEnabled() const {
  if (!enabled() || !enabledFlag_) return false;
  engine::RayCollider* col = ColliderOf(*this);
  // Without a collider the component's own flags decide; with one, a collider switched off
  // elsewhere also counts as disabled.
  return !col || col->enabled();
}

void ButtonColor::set_isEnabled(bool on) {
  enabledFlag_ = on;
  if (engine::RayCollider* col = ColliderOf(*this)) col->set_enabled(on);
  if (!on) {
    // Cleared here because interactive() now rejects messages, so a later hover-out or release
    // would not reset them.
    hovered_ = false;
    pressedNow_ = false;
  }
  // A switched-off component has no frames to fade in.
  SetState(on ? State::Normal : State::Disabled, !isActiveAndEnabled());
}

engine::Color ButtonColor::ColorOf(State s) const {
  switch (s) {
    case State::Hover: return hover;
    case State::Pressed: return pressed;
    case State::Disabled: return disabledColor;
    case State::Normal: break;
  }
  return defaultColor();
}

void ButtonColor::SetState(State s, bool instant) {
  EnsureInit();
  state_ = s;
  Widget* w = targetWidget();
  if (!w) {
    fade_.Stop();
    return;
  }
  const engine::Color to = ColorOf(s);
  // Begin returns the colour to show now: the goal when instant, otherwise the current colour, so
  // interrupting a fade causes no jump.
  w->set_color(fade_.Begin(w->color(), to, instant ? 0.f : duration));
}

void ButtonColor::OnHover(bool isOver) {
  if (!interactive()) return;
  // Recorded even during a press, so that the release can choose between Hover and Normal.
  hovered_ = isOver;
  if (!pressedNow_) SetState(isOver ? State::Hover : State::Normal, false);
}

void ButtonColor::OnPress(bool isPressed) {
  if (!interactive()) return;
  pressedNow_ = isPressed;
  SetState(isPressed ? State::Pressed : (hovered_ ? State::Hover : State::Normal), false);
}

void ButtonColor::OnSelect(bool isSelected) {
  if (!interactive()) return;
  if (!pressedNow_) SetState(isSelected ? State::Hover : State::Normal, false);
}

void ButtonColor::OnEnable() {
  // Until the widget's colour has been read there is nothing to restore, so no tint is written.
  if (initDone_) SetState(isEnabled() ? State::Normal : State::Disabled, true);
}

// Tests enabledFlag_ rather than isEnabled(), which is false for a switched-off component and
// would leave the disabled colour on a button whose flag is still on.
void ButtonColor::OnDisable() {
  hovered_ = false;
  pressedNow_ = false;
  // No more frames: land on the resting colour now.
  if (initDone_ && !destroying()) SetState(enabledFlag_ ? State::Normal : State::Disabled, true);
}

void ButtonColor::Start() {
  EnsureInit();
  if (!isEnabled()) SetState(State::Disabled, true);
}

void ButtonColor::Update() {
  if (!fade_.running()) return;
  Widget* w = targetWidget();
  if (!w) {
    fade_.Stop();
    return;
  }
  w->set_color(fade_.Step(engine::Time::unscaledDeltaTime()));
}

}  // namespace toolkit
