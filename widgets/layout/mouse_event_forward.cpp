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

// The first usable of the two gets its call.
template <class First, class Second, class CallFirst, class CallSecond>
void OneOf(const First& first, const Second& second, CallFirst callFirst, CallSecond callSecond) {
  if (Usable(first)) {
    callFirst(first);
  } else if (Usable(second)) {
    callSecond(second);
  }
}

}  // namespace

void MouseEventForward::SetClick(Tagged cb, engine::Value p) {
  param = std::move(p);
  onClickTag = std::move(cb);
}
void MouseEventForward::SetDoubleClick(Tagged cb, engine::Value p) {
  param = std::move(p);
  onDoubleClickTag = std::move(cb);
}
void MouseEventForward::SetPress(TaggedFlag cb, engine::Value p) {
  param = std::move(p);
  onPressTag = std::move(cb);
}
void MouseEventForward::SetSelect(TaggedFlag cb, engine::Value p) {
  param = std::move(p);
  onSelectTag = std::move(cb);
}
void MouseEventForward::SetTooltip(TaggedFlag cb, engine::Value p) {
  param = std::move(p);
  onTooltipTag = std::move(cb);
}

void MouseEventForward::ClearEvent() {
  param = {};
  onClick = {};
  onClickTag = {};
}

// Clicks arrive while disabled too: messages reach disabled components.
void MouseEventForward::OnClick() {
  OneOf(onClickTag, onClick, [this](const Tagged& c) { c(this); }, [](const Plain& c) { c(); });
}

void MouseEventForward::OnDoubleClick() {
  OneOf(onDoubleClickTag, onDoubleClick, [this](const Tagged& c) { c(this); }, [](const Plain& c) { c(); });
}

void MouseEventForward::OnPress(bool pressed) {
  if (!enabled()) return;
  OneOf(onPress, onPressTag, [&](const Flag& c) { c(pressed); }, [&](const TaggedFlag& c) { c(this, pressed); });
}

void MouseEventForward::OnSelect(bool selected) {
  if (!enabled()) return;
  OneOf(onSelect, onSelectTag, [&](const Flag& c) { c(selected); }, [&](const TaggedFlag& c) { c(this, selected); });
}

void MouseEventForward::OnTooltip(bool show) {
  if (!enabled()) return;
  OneOf(onTooltip, onTooltipTag, [&](const Flag& c) { c(show); }, [&](const TaggedFlag& c) { c(this, show); });
}

void MouseEventForward::OnDrag(engine::Vector2 delta) {
  if (enabled() && Usable(onDrag)) onDrag(delta);
}

void MouseEventForward::OnScroll(float delta) {
  if (enabled() && Usable(onScroll)) onScroll(delta);
}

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
