// tests/host/bind_fixture.h
#pragma once
// A started main Lua state with the engine classes bound (LuaBinder) and the
// scripts' rectangle module installed as value type 13, beside a live Player.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/lua/lua_binder.h"
#include "host/lua/value_type_extend.h"
#include "platform/engine/player.h"
#include "tests/support/lua_state.h"
#include "tests/support/rect_module.h"

namespace orlith::test {

class BoundState : public LuaStateTest<> {
 protected:
  void SetUp() override { Open(kRectModule); }
  void TearDown() override { CloseState(); }

  // Binds, starts, runs the rectangle module (none when empty) and registers the
  // value type, in the host's order.
  void Open(const std::string& rectModule) {
    OpenState([](lua_State* fresh) { LuaBinder::Bind(fresh); });
    if (!rectModule.empty()) Run(rectModule);
    LuaValueTypeExtend::Register(L);
  }

  double Number(const std::string& expr) { return test::ScriptNumberOf(*state_, expr); }
  std::string Text(const std::string& expr) { return test::ScriptValueOf(*state_, expr); }

  engine::Player player;
};

}  // namespace orlith::test
