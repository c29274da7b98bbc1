// tests/platform/script/fixture.h
#pragma once
// A started main state and small helpers to run Lua in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/object.h"
#include "platform/script/script_error.h"
#include "platform/script/state.h"
#include "platform/script/stack.h"
#include "tests/support/lua_state.h"

namespace script::test {

// Engine classes for the tests: Actor <- Unit, and Prop with no registered class.
class Actor : public engine::Object {
  ENGINE_OBJECT(Actor, engine::Object)
 public:
  int hp = 10;
  int Hit(int damage) { return hp -= damage; }
};

class Unit : public Actor {
  ENGINE_OBJECT(Unit, Actor)
 public:
  float speed = 1.5f;
};

class Scout : public Actor {
  ENGINE_OBJECT(Scout, Actor)
};

class Prop : public engine::Object {
  ENGINE_OBJECT(Prop, engine::Object)
};

// Installs the rectangle as the outside value type of code 13, as the host does:
// a Lua table type ("Rect.New", "Rect.Get") with native hooks.
void InstallRect(LuaState& state);

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = LuaState::Create();
    state->Start();
    L = state->L();
  }

  void Run(const std::string& code) { state->DoString(code, "test"); }

  // The error text of code that must fail, without the position of the test chunk.
  std::string ErrorOf(const std::string& code) { return orlith::test::ScriptErrorOf(*state, code); }

  // Evaluates an expression to its string form.
  std::string Eval(const std::string& expr) {
    int top = lua_gettop(L);
    std::string code = "return tostring(" + expr + ")";
    EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
    ProtectedCall(L, 0, 1);
    std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, top);
    return out;
  }

  std::shared_ptr<LuaState> state;
  lua_State* L = nullptr;
};

}  // namespace script::test
