// tests/host/bind_fixture.h
#pragma once
// A started main Lua state with the engine classes bound (LuaBinder) and the
// scripts' rectangle module installed as value type 13, beside a live Player.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/bindings/lua_binder.h"
#include "host/bindings/value_type_extend.h"
#include "platform/engine/player.h"
#include "platform/script/script_error.h"
#include "platform/script/state.h"

namespace orlith::test {

// The smallest rectangle module the host accepts: a table per rectangle.
inline constexpr const char* kRectModule = R"(
  Rect = {}
  local mt = { __index = Rect }
  function Rect.New(x, y, width, height)
    return setmetatable({ x = x, y = y, width = width, height = height }, mt)
  end
  function Rect.Get(r) return r.x, r.y, r.width, r.height end
  ValueType.Register(mt, ValueType.Rect)
)";

class BoundState : public ::testing::Test {
 protected:
  void SetUp() override { Open(kRectModule); }
  void TearDown() override {
    if (state_) state_->Dispose();
  }

  // Binds, starts, runs the rectangle module (none when empty) and registers the
  // value type, in the host's order.
  void Open(const std::string& rectModule) {
    if (state_) state_->Dispose();
    state_ = script::LuaState::Create();
    L = state_->L();
    LuaBinder::Bind(L);
    state_->Start();
    if (!rectModule.empty()) Run(rectModule);
    LuaValueTypeExtend::Register(L);
  }

  void Run(const std::string& code) { state_->DoString(code, "test"); }

  double Number(const std::string& expr) {
    Run("__result = " + expr);
    lua_getglobal(L, "__result");
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::string Text(const std::string& expr) {
    Run("__result = tostring(" + expr + ")");
    lua_getglobal(L, "__result");
    std::string v = lua_tostring(L, -1);
    lua_pop(L, 1);
    return v;
  }

  // The message of code that must fail, without the chunk's position prefix.
  std::string ErrorOf(const std::string& code) {
    try {
      Run(code);
    } catch (const script::ScriptError& e) {
      std::string message(e.Message());
      const std::string where = "[string \"test\"]:";
      if (message.rfind(where, 0) == 0) message.erase(0, message.find(": ") + 2);
      return message;
    }
    ADD_FAILURE() << "no error from: " << code;
    return {};
  }

  engine::Player player;
  std::shared_ptr<script::LuaState> state_;
  lua_State* L = nullptr;
};

}  // namespace orlith::test
