// The script class "WinButton".

#include <string>

#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "ui/buttons/win_button.h"

namespace orlith {

namespace {

// Takes the button from stack index 1 and raises under the given member name when the stack is
// empty or holds no WinButton there. Callers use the result without a null test.
WinButton* Self(lua_State* L, std::string_view member) {
  if (lua_gettop(L) < 1) script::InvalidArguments(L, "WinButton", member);
  WinButton* self = script::CheckObject<WinButton>(L, 1);
  if (!self) script::InvalidArguments(L, "WinButton", member);
  return self;
}

struct Receiver {
  static WinButton* Get(lua_State* L) { return Self(L, "get"); }
  static WinButton* Set(lua_State* L) { return Self(L, "set"); }
};

int GetWin(lua_State* L) {
  WinButton* self = Self(L, "get_win");
  // win() only decides whether the window is live and an IWin; what goes to the script is the
  // component in mWin, or null.
  script::PushObject(L, self->win() ? self->mWin.Get() : nullptr);
  return 1;
}

// nil clears; a component that is a window is kept; any other value is refused.
int SetWin(lua_State* L) {
  script::CheckCount(L, 2);
  WinButton* self = Self(L, "set_win");
  // nil is handled before the cast, where a null result means a type error.
  if (lua_isnil(L, 2)) {
    self->set_win(nullptr);
    return 0;
  }
  auto* win = dynamic_cast<IWin*>(script::ToObject(L, 2));
  if (!win) script::TypeError(L, 2, "IWin");
  self->set_win(win);
  return 0;
}

}  // namespace

void WinButton::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<WinButton>("WinButton");
  r.Metamethod("__eq", &script::ObjectEquals);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property("win", &GetWin, &SetWin);
  // Bound straight to the field, with Receiver finding the button.
  r.Property<Receiver, &WinButton::mAction>("action");
  r.Property<Receiver, &WinButton::mRefreshCd>("refreshCD");
  r.EndClass();
}

}  // namespace orlith
