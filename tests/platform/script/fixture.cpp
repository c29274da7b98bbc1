/*
 * Defines the engine types of the test classes and carries engine::Rect between C++ and a Lua
 * table type. InstallRect runs the Lua module first, because the hooks look up the global Rect
 * each time they are called. Pushing then goes through Rect.New and reading through Rect.Get, with
 * the type checks resting on the value type code.
 */
#include "tests/platform/script/fixture.h"

#include "platform/engine/math/rect.h"
#include "platform/script/checks.h"
#include "platform/script/value_types.h"
#include "tests/support/rect_module.h"

namespace script::test {
ENGINE_DEFINE_TYPE(Actor, "Test.Actor", "Test.Module")
ENGINE_DEFINE_TYPE(Unit, "Test.Unit", "Test.Module")
ENGINE_DEFINE_TYPE(Scout, "Test.Scout", "Test.Module")
ENGINE_DEFINE_TYPE(Prop, "Test.Prop", "Test.Module")

namespace {

engine::Rect ToRect(lua_State* L, int index) {
  // Needed before the two pushes below: a relative -1 would name the Get function by the time the
  // value is copied.
  index = AbsIndex(L, index);
  lua_getglobal(L, "Rect");
  lua_getfield(L, -1, "Get");
  lua_pushvalue(L, index);
  lua_call(L, 1, 4);
  engine::Rect r(static_cast<float>(lua_tonumber(L, -4)), static_cast<float>(lua_tonumber(L, -3)),
                 static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
  // Four results plus the Rect table; lua_call has already removed the function and its argument.
  lua_pop(L, 5);
  return r;
}

}  // namespace

void InstallRect(LuaState& state) {
  state.DoString(orlith::test::kRectModule);
  ValueTypeHooks<engine::Rect> hooks;
  hooks.push = [](lua_State* L, const engine::Rect& r) {
    lua_getglobal(L, "Rect");
    lua_getfield(L, -1, "New");
    lua_remove(L, -2);
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    lua_pushnumber(L, r.width);
    lua_pushnumber(L, r.height);
    lua_pcall(L, 4, 1, 0);
  };
  hooks.to = ToRect;
  hooks.check = [](lua_State* L, int index) {
    if (ValueTypeOf(L, index) != ValueTypeCode::Rect) TypeError(L, index, "Rect");
    return ToRect(L, index);
  };
  hooks.isType = [](lua_State* L, int index) { return ValueTypeOf(L, index) == ValueTypeCode::Rect; };
  hooks.isNullOrType = [](lua_State* L, int index) {
    return lua_type(L, index) == LUA_TNIL || ValueTypeOf(L, index) == ValueTypeCode::Rect;
  };
  InstallValueType(state.L(), ValueTypeCode::Rect, "Rect", hooks);
}

}  // namespace script::test
