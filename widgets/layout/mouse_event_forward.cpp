/*
 * Answers each toolkit pointer message by running a callback held in a field. Click and FlagEvent
 * each pick one callback of a plain and tagged pair, in opposite order of preference, while drag
 * and scroll test their single callback in place. All tagged callbacks share the one param.
 */
#include "widgets/layout/mouse_event_forward.h"

namespace orlith {

ENGINE_DEFINE_TYPE(MouseEventForward, "Orlith.MouseEventForward", "Orlith.Widgets")

ENGINE_REFLECT(MouseEventForward) {
  r.Property("Param", &MouseEventForward::Param);
  r.Method("ClearEvent", &MouseEventForward::ClearEvent);
  r.Method("OnClick", &MouseEventForward::OnClick);
  r.Method("OnDoubleClick", &MouseEventForward::OnDoubleClick);
  r.Method("OnPress", &MouseEventForward::OnPress);
  r.Method("OnSelect", &MouseEventForward::OnSelect);
  r.Method("OnDrag", &MouseEventForward::OnDrag);
  r.Method("OnScroll", &MouseEventForward::OnScroll);
  r.Method("OnTooltip", &MouseEventForward::OnTooltip);
}

namespace {

// Set, and not on a destroyed target.
bool Usable(const CallbackBase& cb) { return cb && cb.TargetAlive(); }

}  // namespace

void MouseEventForward::ClearEvent() {
  // A tagged double click, press, select or tooltip callback stays set, and finds the shared param
  // empty from here on.
  param = {};
  onClick = {};
  onClickTag = {};
}

void MouseEventForward::Click(const Tagged& tagged, const Plain& plain) {
  if (Usable(tagged)) {
    tagged(this);
  } else if (Usable(plain)) {
    plain();
  }
}

void MouseEventForward::FlagEvent(const Flag& plain, const TaggedFlag& tagged, bool value) {
  // A change that arrives while disabled is dropped, not kept for later: a handler that saw the
  // press gets no release if the forwarder is disabled in between.
  if (!enabled()) return;
  if (Usable(plain)) {
    plain(value);
  } else if (Usable(tagged)) {
    tagged(this, value);
  }
}

// Clicks arrive while disabled too: messages reach disabled components.
void MouseEventForward::OnClick() { Click(onClickTag, onClick); }
void MouseEventForward::OnDoubleClick() { Click(onDoubleClickTag, onDoubleClick); }
void MouseEventForward::OnPress(bool pressed) { FlagEvent(onPress, onPressTag, pressed); }
void MouseEventForward::OnSelect(bool selected) { FlagEvent(onSelect, onSelectTag, selected); }
void MouseEventForward::OnTooltip(bool show) { FlagEvent(onTooltip, onTooltipTag, show); }

void MouseEventForward::OnDrag(engine::Vector2 delta) {
  if (enabled() && Usable(onDrag)) onDrag(delta);
}

void MouseEventForward::OnScroll(float delta) {
  if (enabled() && Usable(onScroll)) onScroll(delta);
}

// Empties every callback as well as param, unlike ClearEvent, and then lets the base release its
// own.
void MouseEventForward::ReleaseHeld() {
  param = {};
  onClick = {};
  onClickTag = {};
  onDoubleClick = {};
  onDoubleClickTag = {};
  onDrag = {};
  onPress = {};
  onPressTag = {};
  onSelect = {};
  onSelectTag = {};
  onScroll = {};
  onTooltip = {};
  onTooltipTag = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
