/*
 * Runs an announcement button's actions on the host's main Lua state. Opening a window looks up
 * the script function under protection, pushes the window name and an optional argument, and calls
 * it, with Lua errors rethrown as C++ script errors. The argument's type is settled by a strict
 * decimal parser.
 */
#include "components/windows/lua_anno_button.h"

#include <cctype>
#include <charconv>

#include "components/windows/detail/stack_top.h"
#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/universe_lock.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaAnnoButton, "Orlith.LuaAnnoButton", "Orlith.Components")
ENGINE_REFLECT(LuaAnnoButton) {}

namespace {

// Win.Open, or nil when "Win" is no table; read under protection, since the read may
// run metamethods.
int ReadWinOpen(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "Win");
  if (lua_type(L, -1) != LUA_TTABLE) {
    // Only the top value is returned, so the non-table below it is discarded with the call's
    // frame.
    lua_pushnil(L);
    return 1;
  }
  lua_getfield(L, -1, "Open");
  return 1;
}

[[noreturn]] void Throw(lua_State* L) {
  // The message is copied out before the throw, because unwinding resets the stack that holds it.
  std::string text = script::ErrorText(L);
  throw script::ScriptError(text, script::TakeLastNativeError(L));
}

}  // namespace

// Scans the whole grammar first and converts afterwards, since from_chars alone would also accept
// inf and nan. "-1.5e3" passes with one whole, one fraction and one exponent digit and gives
// -1500; "12a" stops at index 2 of 3 and gives none.
std::optional<double> LuaAnnoButton::ReadDecimal(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  size_t whole = digits();
  size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (whole + fraction == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  // A well-formed text can still fail here: "1e999" passes the scan but does not fit a double, so
  // OnOpenWin sends it as text.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;  // out of range
  return value;
}

void LuaAnnoButton::OnOpenWin() {
  std::shared_ptr<script::LuaState> main = LuaManager::mainState();
  if (!main || !main->IsOpen()) return;
  lua_State* L = main->L();
  script::UniverseGuard universe(L);
  // Declared after the universe guard, so it is destroyed first and resets the stack while that
  // guard is still held.
  detail::StackTop restore(L);
  if (!lua_checkstack(L, 4)) throw script::ScriptError("AnnoButton.OpenAnno: the Lua stack cannot grow");
  lua_pushcfunction(L, &ReadWinOpen);
  if (lua_pcall(L, 0, 1, 0) != 0) Throw(L);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    engine::Log::Warning("AnnoButton.OpenAnno : Win.Open not find");
    return;
  }
  lua_pushlstring(L, function.data(), function.size());
  int nargs = 1;
  if (!param.empty()) {
    // "42" reaches the script as a number, "42x" as a string. An empty param is not passed at all,
    // so the function then sees one argument.
    if (std::optional<double> n = ReadDecimal(param)) {
      lua_pushnumber(L, *n);
    } else {
      lua_pushlstring(L, param.data(), param.size());
    }
    nargs = 2;
  }
  if (lua_pcall(L, nargs, 0, 0) != 0) Throw(L);
}

void LuaAnnoButton::OnDoScript() { LuaManager::DoString(function, param.empty() ? std::string_view("AnnoButton") : param); }

}  // namespace orlith
