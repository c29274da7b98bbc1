/*
 * Formats localised text by calling the script function STRF on the main Lua state. Both public
 * formatters end in one template: the component override first resolves its arguments to strings,
 * the static one passes them through. The text component supplies where the result is read and
 * written.
 */
#include "components/windows/lua_ui_localize.h"

#include <vector>

#include "components/windows/detail/stack_top.h"
#include "host/lua_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/universe_lock.h"
#include "ui/localize/text_binding.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(LuaBaseUILocalize, "Orlith.LuaBaseUILocalize", "Orlith.Components")
ENGINE_REFLECT(LuaBaseUILocalize) {}

ENGINE_DEFINE_TYPE(LuaUITextLocalize, "Orlith.LuaUITextLocalize", "Orlith.Components")
ENGINE_REFLECT(LuaUITextLocalize) {}

namespace {

// A template so that a vector and a span of strings go through the same code. Every argument is
// pushed as a Lua string; with string.format behind STRF, "12" still suits %d by coercion, while
// "abc" raises and leaves as a ScriptError.
template <class Args>
std::optional<std::string> FormatThroughLua(std::string_view txt, const Args& args) {
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  if (!main || !main->IsOpen()) {
    engine::Log::Error("want localize luaformat, but LuaMain.mainState not ready");
    return std::nullopt;
  }
  lua_State* L = main->L();
  script::UniverseGuard universe(L);
  detail::StackTop restore(L);
  // Function, format text and arguments need size + 2 slots, and one more is asked for as room.
  // Two arguments use 4 slots and request 5.
  if (!lua_checkstack(L, static_cast<int>(args.size()) + 3)) {
    throw script::ScriptError("want localize luaformat, the Lua stack cannot grow");
  }
  lua_getfield(L, LUA_GLOBALSINDEX, "STRF");
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    engine::Log::Error("want localize luaformat, but STRF(gconst.lua STRF = string.format) not found");
    return std::nullopt;
  }
  lua_pushlstring(L, txt.data(), txt.size());
  for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
  if (lua_pcall(L, 1 + static_cast<int>(args.size()), 1, 0) != 0) {
    std::string text = script::ErrorText(L);
    throw script::ScriptError(text, script::TakeLastNativeError(L));
  }
  // The type is tested strictly because lua_tolstring would also convert a number; here a numeric
  // result counts as an error.
  if (lua_gettop(L) > restore.top && lua_type(L, -1) == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    // Built with its length, so zero bytes inside the text survive, and copied before StackTop
    // drops the Lua value.
    return s ? std::string(s, len) : std::string();
  }
  engine::Log::Error("want localize luaformat, call STRF(gconst.lua STRF = string.format) return error");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LuaBaseUILocalize::OnCustumFormat(std::string_view txt, std::span<const Text> args) {
  // Arguments are resolved before the Lua lock and stack guard are taken, and in order, so each
  // keeps its place in the format.
  std::vector<std::string> resolved;
  resolved.reserve(args.size());
  for (const Text& t : args) resolved.push_back(Resolve(t));
  return FormatThroughLua(txt, resolved);
}

std::optional<std::string> LuaBaseUILocalize::CustumFormat(std::string_view txt, std::span<const std::string> args) {
  return FormatThroughLua(txt, args);
}

void LuaUITextLocalize::Awake() {
  // The text component is looked up before the base wakes, so that any use of localText from there
  // already finds it.
  if (gameObject()) mText = gameObject()->GetComponent<canvas::Text>();
  LuaBaseUILocalize::Awake();
}

std::optional<std::string> LuaUITextLocalize::localText() const { return BoundText(mText); }
void LuaUITextLocalize::set_localText(std::string text) { SetBoundText(mText, std::move(text)); }

}  // namespace orlith
