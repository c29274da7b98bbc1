// components/toolkit/toolkit_lua_button.cpp
#include "components/toolkit/toolkit_lua_button.h"

#include <optional>

#include "components/toolkit/toolkit_lua_shared.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/script/objects.h"
#include "platform/script/value_types.h"
#include "platform/toolkit/controls/button.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ToolkitLuaButton, "Orlith.ToolkitLuaButton", "Orlith.Components")

ENGINE_REFLECT(ToolkitLuaButton) {
  r.Field("mButton", &ToolkitLuaButton::mButton);
  r.Field("mLbl", &ToolkitLuaButton::mLbl);
  // These five messages match the five kinds GetEventIndex accepts; a new event needs both, plus a
  // handler.
  r.Method("OnClick", &ToolkitLuaButton::OnClick);
  r.Method("OnDoubleClick", &ToolkitLuaButton::OnDoubleClick);
  r.Method("OnPress", &ToolkitLuaButton::OnPress);
  r.Method("OnSelect", &ToolkitLuaButton::OnSelect);
  r.Method("OnDrag", &ToolkitLuaButton::OnDrag);
}

void ToolkitLuaButton::Awake() {
  LuaButton::Awake();
  // References set beforehand are kept. The search takes any button-colour component, while
  // SetButton accepts only a clicking button.
  if (!mButton) mButton = GetComponent<toolkit::ButtonColor>();
  if (!mLbl) {
    // A label on the button's own object wins over one further down.
    mLbl = GetComponent<toolkit::Label>();
    if (!mLbl && gameObject()) mLbl = gameObject()->GetComponentInChildren<toolkit::Label>(true);
  }
}

void ToolkitLuaButton::ReleaseHeld() {
  mButton = nullptr;
  mLbl = nullptr;
  LuaButton::ReleaseHeld();
}

// Maps an event kind to the slot that the message handlers below pass to CallFunc, so both must
// use the same index. Kinds this button has no message for end in ThrowUnsupported.
int32_t ToolkitLuaButton::GetEventIndex(EventKind kind) const {
  switch (kind) {
    case EventKind::Click: return IDX_CLICK;
    case EventKind::DoubleClick: return IDX_DOUBLE_CLICK;
    case EventKind::Press: return IDX_PRESS;
    case EventKind::Select: return IDX_SELECT;
    case EventKind::Drag: return IDX_DRAG;
    default: ThrowUnsupported(kind);
  }
}

// ---------------------------------------------------------------------------
// Presentation

int ToolkitLuaButton::GetIsEnabled(lua_State* L) {
  lua_pushboolean(L, enabled());
  return 1;
}

// The first of the button-colour component, a 3-D and a 2-D collider follows.
void ToolkitLuaButton::SetIsEnabled(bool value) {
  // An unchanged value stops here, so the component or collider is not written again even if
  // something else switched it meanwhile.
  if (value == enabled()) return;
  // This flag is also what the message handlers test, so disabling the button silences its events
  // as well as its look.
  set_enabled(value);
  WriteButtonSwitch(mButton.Get(), *this, value);
}

int ToolkitLuaButton::GetButton(lua_State* L) {
  script::PushObject(L, mButton.Get());
  return 1;
}

// Only the clicking button replaces it; a plain button-colour component is ignored.
void ToolkitLuaButton::SetButton(engine::Component* value) { SetIfKind<toolkit::Button>(mButton, value); }

int ToolkitLuaButton::GetLabel(lua_State* L) {
  script::PushObject(L, mLbl.Get());
  return 1;
}

// The kind comes from the field itself, so a component that is not a label leaves the current one
// in place.
void ToolkitLuaButton::SetLabel(engine::Component* value) { SetIfKind(mLbl, value); }

int ToolkitLuaButton::GetText(lua_State* L) { return PushLabelText(L, mLbl); }

void ToolkitLuaButton::SetText(std::string_view text) {
  // Without a live label the text is dropped, not kept for one assigned later.
  if (mLbl.Live()) mLbl->set_text(std::string(text));
}

int ToolkitLuaButton::GetColor(lua_State* L) {
  if (std::optional<engine::Color> c = ReadButtonColor(mButton.Get(), *this)) {
    script::Push(L, *c);
  } else {
    // Nil lets a script tell a missing colour from a real one such as black.
    lua_pushnil(L);
  }
  return 1;
}

void ToolkitLuaButton::SetColor(engine::Color color) { WriteButtonColor(mButton.Get(), *this, color); }

int ToolkitLuaButton::GetTextColor(lua_State* L) {
  // Checked on each access, since the label can be destroyed while the button lives on.
  if (mLbl.Live()) {
    script::Push(L, mLbl->color());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

void ToolkitLuaButton::SetTextColor(engine::Color color) {
  if (mLbl.Live()) mLbl->set_color(color);
}

// ---------------------------------------------------------------------------
// Messages

void ToolkitLuaButton::OnClick() {
  if (enabled()) CallFunc(IDX_CLICK);
}

void ToolkitLuaButton::OnDoubleClick() {
  if (enabled()) CallFunc(IDX_DOUBLE_CLICK);
}

void ToolkitLuaButton::OnPress(bool pressed) {
  // Runs for both press (true) and release (false). A button disabled between the two passes on no
  // release, so a script should not count on pairs.
  if (enabled()) CallFunc(IDX_PRESS, pressed);
}

void ToolkitLuaButton::OnSelect(bool selected) {
  if (enabled()) CallFunc(IDX_SELECT, selected);
}

void ToolkitLuaButton::OnDrag(engine::Vector2 delta) {
  // The movement is handed to the slot's function as a vector value.
  if (enabled()) CallFunc(IDX_DRAG, delta);
}

}  // namespace orlith
