// host/lua/value_type_extend.h
#pragma once
// LuaValueTypeExtend: the engine's rectangle as a Lua value type (code 13, "Rect").
// The scripts own the Lua form: their rectangle module supplies "Rect.New" (four
// numbers x, y, width, height in, a rectangle value out) and "Rect.Get" (a
// rectangle value in, its four numbers out) and registers its metatable under code
// 13. Register looks both up once per state, after the binding layer's own start-up
// and before the entry script (requiring the scripts' module "Rect" first when the
// state has no "Rect" yet), and installs the rectangle's conversions in the
// binding layer, so rectangles cross into Lua and back like the layer's own value
// types (bound arguments, results, generic values, arrays). Main thread of the
// state only.

#include "platform/engine/math/rect.h"
#include "platform/engine/value.h"
#include "platform/script/lua.h"

namespace orlith {

struct LuaValueTypeExtend {
  // Keeps "Rect.New" and "Rect.Get" for the state and installs the rectangle type.
  // Scripts that ship no "Rect" get one warning; a module that does not load, or a
  // missing function (logged by the binding layer's lookup), is an error. In each
  // case nothing is installed: rectangles then have no Lua form (pushed as nil with a
  // logged error) instead of failing on every use.
  static void Register(lua_State* L);

  // Pushes a new Lua rectangle through "Rect.New", called protected. Should the
  // constructor fail, its error text is what is left (logged, not raised).
  static void PushRect(lua_State* L, const engine::Rect& rect);
  // A rectangle held in a generic value; anything else pushes nil (logged).
  static void PushRect(lua_State* L, const engine::Value& value);
  // Pushes the "Rect.New" function itself (nil before Register).
  static void GetPackRect(lua_State* L);

  // The rectangle read through "Rect.Get" from the value at pos (called
  // unprotected: an error in it is a Lua error); non-numbers read as 0.
  static engine::Rect ToRectValue(lua_State* L, int pos);
  // As ToRectValue, with the binding layer's type error unless the value is a
  // rectangle ("Rect expected, got ...").
  static engine::Rect CheckRectValue(lua_State* L, int pos);
  // The value is a rectangle (code 13).
  static bool CheckRectType(lua_State* L, int pos);
  // The value is nil or a rectangle table; an empty stack slot is neither.
  static bool CheckNullRectType(lua_State* L, int pos);
  // ToRectValue held in a generic value.
  static engine::Value ToRectTable(lua_State* L, int pos);
};

}  // namespace orlith
