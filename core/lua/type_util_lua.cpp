/*
 * Exposes type lookup, type walks and the list of module names to scripts. Each wrapper checks the
 * stack, calls the matching TypeUtil function and pushes its result. Both walks share one
 * template, and AddComAssembly folds three argument forms into calls on the same list.
 */
#include "core/lua/type_util_lua.h"

#include <string>
#include <vector>

#include "core/type_util.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

int GetType(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "TypeUtil", "GetType");
  std::string name(script::CheckString(L, 1));
  // With one argument the flag is false and index 2 is never checked.
  bool throwOnError = n == 2 && script::CheckBoolean(L, 2);
  script::PushType(L, TypeUtil::GetType(name, throwOnError));
  return 1;
}

// A text, or an array of texts (a native one or a Lua array).
int AddComAssembly(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, "TypeUtil", "AddComAssembly");
  if (lua_type(L, 1) == LUA_TSTRING) {
    TypeUtil::AddComAssembly(script::CheckString(L, 1));
    return 0;
  }
  // This has to come before the table test below, which raises for whatever is not a Lua table.
  if (auto native = script::ToArray<const std::string>(L, 1)) {
    TypeUtil::AddComAssembly(std::span<const std::string>(native->items));
    return 0;
  }
  if (lua_type(L, 1) != LUA_TTABLE) script::InvalidArguments(L, "TypeUtil", "AddComAssembly");
  // Names are gathered first and added in one call, so a bad element raises before TypeUtil has
  // been touched.
  std::vector<std::string> names;
  int count = static_cast<int>(lua_objlen(L, 1));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 1, i);
    // The text is copied into the vector while its Lua string is still on the stack; after the pop
    // nothing here keeps that string alive.
    names.emplace_back(script::CheckString(L, -1));
    lua_pop(L, 1);
  }
  TypeUtil::AddComAssembly(names);
  return 0;
}

// Walk is a template argument, so each instance is a plain C function that Lua can register
// without an upvalue.
template <void (*Walk)(const TypeUtil::TypeAction&)>
int ForEach(lua_State* L) {
  script::CheckCount(L, 1);
  auto action = script::CheckDelegate<void(const engine::Type*)>(L, 1);
  // An empty delegate ends the call quietly, without walking any types.
  if (!action) return 0;
  Walk([&](const engine::Type& type) { action(&type); });
  return 0;
}

int GetComAssembly(lua_State* L) {
  script::CheckCount(L, 0);
  script::PushArray(L, TypeUtil::GetComAssembly());
  return 1;
}

int RemoveComAssembly(lua_State* L) {
  script::CheckCount(L, 1);
  lua_pushboolean(L, TypeUtil::RemoveComAssembly(script::CheckString(L, 1)));
  return 1;
}

int ClearComAssembly(lua_State* L) {
  script::CheckCount(L, 0);
  TypeUtil::ClearComAssembly();
  return 0;
}

}  // namespace

void TypeUtilLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("TypeUtil");
  r.Function("GetType", GetType);
  r.Function("ForEachTypes", ForEach<&TypeUtil::ForEachTypes>);
  r.Function("ForEachOrlithTypes", ForEach<&TypeUtil::ForEachOrlithTypes>);
  r.Function("GetComAssembly", GetComAssembly);
  r.Function("AddComAssembly", AddComAssembly);
  r.Function("RemoveComAssembly", RemoveComAssembly);
  r.Function("ClearComAssembly", ClearComAssembly);
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
