// The script class "MsgBox": "Show" queues a message, its forms chosen by what
// follows the text (up to three more item strings: buttons, toggles, inputs; then
// the click function or nil; then the exit flag), "Wait" and "Exit"; "Instance";
// and on the box, "HandleClick" (a click on button i, as the box reports its own)
// and "ButtonCount". A script's click function is called with (index, box); it is
// the message's callback by identity, so the same function shown twice with the
// same texts is one message.

#include <array>
#include <string>
#include <string_view>

#include "platform/script/checks.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "ui/msgbox/msg_box.h"

namespace orlith {

namespace {

constexpr std::string_view kClass = "MsgBox";

MsgBox* Self(lua_State* L, std::string_view member) {
  MsgBox* self = lua_gettop(L) >= 1 ? script::CheckObject<MsgBox>(L, 1) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, member);
  return self;
}

// The click callback of a script function: its handle is the identity (one
// function read twice gives one handle).
MsgBox::ClickBtn ClickOf(script::LuaFunctionPtr function) {
  script::LuaFunction* identity = function.get();
  return MsgBox::ClickBtn(identity, [function = std::move(function)](int32_t index, MsgBox* box) {
    const script::Delegate<void(int32_t, MsgBox*)> call(function);
    call(index, box);
  });
}

int LuaShow(lua_State* L) {
  const int top = lua_gettop(L);
  std::array<std::string, 4> texts;
  int strings = 0;
  while (strings < top && strings < 4 && lua_type(L, strings + 1) == LUA_TSTRING) {
    texts[static_cast<size_t>(strings)] = std::string(script::CheckString(L, strings + 1));
    ++strings;
  }
  const int rest = top - strings;
  if (strings == 0 || rest > 2) script::InvalidArguments(L, kClass, "Show");
  MsgBox::ClickBtn click;
  if (rest >= 1 && !lua_isnil(L, strings + 1)) {
    if (!lua_isfunction(L, strings + 1)) script::TypeError(L, strings + 1, "function");
    click = ClickOf(script::ToLuaFunction(L, strings + 1));
  }
  const bool exit = rest == 2 && script::CheckBoolean(L, strings + 2);
  if (strings == 1 && rest == 0) {
    MsgBox::Show(std::move(texts[0]));
    return 0;
  }
  MsgBox::Msg msg;
  msg.msg = std::move(texts[0]);
  if (strings == 1) {
    // The text alone takes the one default button, as Show(msg, click, exit) does.
    MsgBox::Show(std::move(msg.msg), std::move(click), exit);
    return 0;
  }
  msg.button = std::move(texts[1]);
  msg.toggle = std::move(texts[2]);
  msg.input = std::move(texts[3]);
  msg.click = std::move(click);
  msg.exit = exit;
  MsgBox::Show(std::move(msg));
  return 0;
}

int LuaWait(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "Wait");
  MsgBox::Wait(std::string(script::CheckString(L, 1)));
  return 0;
}

int LuaExit(lua_State* L) {
  script::CheckArgs(L, 0, kClass, "Exit");
  MsgBox::Exit();
  return 0;
}

int LuaHandleClick(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "HandleClick");
  Self(L, "HandleClick")->HandleClick(script::CheckInteger(L, 2));
  return 0;
}

int GetButtonCount(lua_State* L) {
  lua_pushinteger(L, Self(L, "get_ButtonCount")->ButtonCount());
  return 1;
}

int GetInstance(lua_State* L) {
  script::PushObject(L, MsgBox::Instance());
  return 1;
}

}  // namespace

void MsgBox::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<MsgBox>("MsgBox");
  r.Metamethod("__eq", &script::ObjectEquals);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("Show", &LuaShow);
  r.Function("Wait", &LuaWait);
  r.Function("Exit", &LuaExit);
  r.Function("HandleClick", &LuaHandleClick);
  r.Property("ButtonCount", &GetButtonCount);
  r.StaticProperty("Instance", &GetInstance);
  r.EndClass();
}

}  // namespace orlith
