// host/bind_list.h
#pragma once
// The framework's script classes and tables in the one order the host registers them
// at each start (LuaManager's OnBind). The order is fixed: later registrations may
// add members to classes registered earlier, and bases are linked as they appear.
//
// Entries whose code lives in the host or below are called directly. A class whose
// code lives above the host (the session's LuaServer, the script components, the
// widget toolkit) has a named slot at its place that its code fills with SetSlot
// before the host starts; an empty slot is skipped.
//
// After the fixed list, three registrations are looked up by type name in the
// reflection registry of util/reflection (zorv::reflection::TypeRegistry) and run
// when present: "LuaGameBind" "Bind", "LuaBinder" "Bind" (each given the lua_State*
// as its one std::any argument) and "LuaDelegateFactory" "Init" (no arguments). The
// names are looked up without a module, so any module may declare them. A missing
// type is skipped silently; a failure inside is logged and the rest goes on.
//
// Main thread, at start-up.

#include <functional>
#include <string_view>

#include "platform/script/lua.h"

namespace orlith {

struct LuaBindCustom {
  using Register = std::function<void(lua_State*)>;

  // The fixed list, inside the global module.
  static void Bind(lua_State* L);
  // The registrations found by type name, in their order.
  static void BindByName(lua_State* L);
  // The value-type bindings (LuaValueTypeExtend), registered after the state has
  // started: the scripts' rectangle module must be loaded by then.
  static void BindValueTypes(lua_State* L);

  // Fills (or, with an empty function, clears) a named slot. False, logged, for a name
  // that has no slot or whose entry is already built in.
  static bool SetSlot(std::string_view name, Register reg);
};

}  // namespace orlith
