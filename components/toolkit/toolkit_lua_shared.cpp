// components/toolkit/toolkit_lua_shared.cpp
#include "components/toolkit/toolkit_lua_shared.h"

#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "platform/toolkit/widget.h"

namespace orlith {

namespace {

// The target is tested for being live before it is dereferenced, since the button can still refer
// to an object that has been destroyed. Null also covers a live target without a widget.
toolkit::Widget* TweenWidget(const toolkit::ButtonColor& button) {
  return button.tweenTarget.Live() ? button.tweenTarget->GetComponent<toolkit::Widget>().Get() : nullptr;
}

toolkit::Widget* OwnWidget(engine::Component& self) { return self.GetComponent<toolkit::Widget>().Get(); }

// The null test must come first; a non-null pointer may still name a destroyed component, which
// counts as no button.
bool Live(const toolkit::ButtonColor* button) { return button && !button->destroyed(); }

}  // namespace

std::optional<engine::Color> ReadButtonColor(toolkit::ButtonColor* button, engine::Component& self) {
  if (Live(button)) {
    const toolkit::Widget* w = TweenWidget(*button);
    // A live button answers even without a widget, so `self`'s own widget is not consulted in that
    // case.
    return w ? w->color() : button->defaultColor();
  }
  if (const toolkit::Widget* own = OwnWidget(self)) return own->color();
  return std::nullopt;
}

void WriteButtonColor(toolkit::ButtonColor* button, engine::Component& self, engine::Color color) {
  if (Live(button)) {
    if (toolkit::Widget* w = TweenWidget(*button)) w->set_color(color);
    button->set_defaultColor(color);
    // Returning here keeps `self`'s own widget untouched while a button is live, matching what
    // ReadButtonColor reads.
    return;
  }
  if (toolkit::Widget* own = OwnWidget(self)) own->set_color(color);
}

std::optional<bool> ReadButtonSwitch(toolkit::ButtonColor* button, engine::Component& self) {
  if (Live(button)) return button->isEnabled();
  // The test is for a live collider, not an enabled one: a disabled 3-D collider answers false and
  // the 2-D one is not looked at.
  if (engine::Ref<engine::Collider> c = self.GetComponent<engine::Collider>(); c.Live()) return c->enabled();
  if (engine::Ref<engine::Collider2D> c = self.GetComponent<engine::Collider2D>(); c.Live()) return c->enabled();
  return std::nullopt;
}

// Writes exactly one switch, chosen in the same order as ReadButtonSwitch, so a value written is
// read back from the same component. With no candidate the write is dropped.
void WriteButtonSwitch(toolkit::ButtonColor* button, engine::Component& self, bool on) {
  if (Live(button)) {
    button->set_isEnabled(on);
  } else if (engine::Ref<engine::Collider> c = self.GetComponent<engine::Collider>(); c.Live()) {
    c->set_enabled(on);
  } else if (engine::Ref<engine::Collider2D> c2 = self.GetComponent<engine::Collider2D>(); c2.Live()) {
    c2->set_enabled(on);
  }
}

bool WriteTransfer(lua_State* L, int index, engine::Ref<engine::Object>& transfer, engine::Object& self) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      if (!lua_toboolean(L, index)) {
        transfer = nullptr;
      } else if (!transfer.Live()) {
        transfer = engine::Ref<engine::Object>(&self);
      }
      return true;
    // Only full userdata arrives here; light userdata has its own Lua type and falls to the
    // default, which leaves the transfer unchanged.
    case LUA_TUSERDATA:
      transfer = engine::Ref<engine::Object>(script::ToObject(L, index));
      return true;
    default:
      return false;
  }
}

}  // namespace orlith
