// components/containers/lua_container.h
#pragma once
// LuaContainer: a script component that obtains its table by itself. It carries a
// script name (and optionally the script's text) set in the scene; when it wakes
// without a table it hands them to the scripts' load hook, which binds a table
// through "luaTable". It also calls Lua functions after a delay of scaled time.
//
// LuaScene: the container that scene files attach; it adds nothing.
//
// A delayed call is a routine on the component that owns its function handle (and
// its arguments) and drops them on every way out: called, failed, or stopped by the
// component's destruction or deactivation before the delay ends (then no call).
// Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/core/lua_cmp.h"
#include "platform/script/any.h"
#include "platform/script/reference.h"

namespace orlith {

class LuaContainer : public LuaCmp {
  ENGINE_SCRIPT(LuaContainer, LuaCmp)

 public:
  // The script that provides the table; replaced by each successful load.
  std::string mScriptName;
  // Handed to the hook with the name; never changed here.
  std::string mScript;

  // Asks the load hook of the state for the script (container, name, text or nil).
  // Logs and does nothing without a name, an open state or a hook; a failing hook
  // is logged and keeps mScriptName.
  void Load(const std::shared_ptr<script::LuaState>& state, std::string_view scriptName,
            std::optional<std::string_view> script = std::nullopt);
  // Loads mScriptName with mScript into the main state unless a table is bound.
  void Load();

  // Calls the function after `delay` seconds of scaled time (at once for 0 or less)
  // with the arguments, then drops the handle. A failing call leaves as ScriptError:
  // to the caller for an immediate call, out of the routine for a delayed one.
  void Invoke(script::LuaFunctionPtr function, float delay, std::vector<script::Any> args = {});

  static void Register(lua_State* L);

 protected:
  void Awake() override;
};

class LuaScene : public LuaContainer {
  ENGINE_SCRIPT(LuaScene, LuaContainer)
};

}  // namespace orlith
