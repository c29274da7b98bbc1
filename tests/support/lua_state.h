// tests/support/lua_state.h
#pragma once
// A started Lua state of the binding layer and the helpers tests run Lua with.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/script/script_error.h"
#include "platform/script/state.h"
#include "platform/script/universe_lock.h"

namespace orlith::test {

// Defines the Lua function show(...): its arguments as text, "v1,v2#count", so a
// table of calls can expect how many results came and what they were.
inline constexpr const char* kShowResults = R"(
  function show(...)
    local out = {}
    for i = 1, select('#', ...) do out[i] = tostring((select(i, ...))) end
    return table.concat(out, ',') .. '#' .. select('#', ...)
  end
)";

// Runs `code` as the chunk "test"; it must fail. Returns the message without the
// chunk's position prefix, so expectations do not depend on line numbers.
inline std::string ScriptErrorOf(script::LuaState& state, const std::string& code) {
  try {
    state.DoString(code, "test");
  } catch (const script::ScriptError& e) {
    std::string message(e.Message());
    const std::string where = "[string \"test\"]:";
    if (message.rfind(where, 0) == 0) message.erase(0, message.find(": ") + 2);
    return message;
  }
  ADD_FAILURE() << "no error from: " << code;
  return {};
}

// Sets the global __result to `expr` in the state's universe and reads it back with
// `read(L, index)`. The whole read holds the universe: when a pooled run shares it,
// the run may get in between the chunk and the read back, and the raw reads would
// then race the run (they use the universe's scratch slots, as any entry does).
template <class Read>
auto ScriptResultOf(script::LuaState& state, const std::string& expr, Read read) {
  lua_State* L = state.L();
  script::UniverseGuard universe(L);
  state.DoString("__result = " + expr, "test");
  lua_getglobal(L, "__result");
  auto v = read(L, -1);
  lua_pop(L, 1);
  return v;
}

// The text tostring gives for `expr`.
inline std::string ScriptValueOf(script::LuaState& state, const std::string& expr) {
  return ScriptResultOf(state, "tostring(" + expr + ")",
                        [](lua_State* L, int i) { return std::string(lua_tostring(L, i)); });
}
inline double ScriptNumberOf(script::LuaState& state, const std::string& expr) {
  return ScriptResultOf(state, expr, [](lua_State* L, int i) { return double(lua_tonumber(L, i)); });
}
inline bool ScriptTruthOf(script::LuaState& state, const std::string& expr) {
  return ScriptResultOf(state, expr, [](lua_State* L, int i) { return lua_toboolean(L, i) != 0; });
}

// A fixture base owning one state at a time, over the fixture base `Base`. Its Run
// hides the test's own Run(), so test bodies call Run(code) unqualified.
template <class Base = ::testing::Test>
class LuaStateTest : public Base {
 protected:
  // Replaces any open state with a new started one. `beforeStart` sees the fresh
  // state first (class binding must come before Start).
  void OpenState(const std::function<void(lua_State*)>& beforeStart = nullptr) {
    CloseState();
    state_ = script::LuaState::Create();
    L = state_->L();
    if (beforeStart) beforeStart(L);
    state_->Start();
  }
  void CloseState() {
    if (state_) state_->Dispose();
  }

  void Run(const std::string& code) { state_->DoString(code, "test"); }
  std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*state_, code); }

  std::shared_ptr<script::LuaState> state_;
  lua_State* L = nullptr;
};

}  // namespace orlith::test
