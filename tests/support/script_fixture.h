// tests/support/script_fixture.h
#pragma once
// A started bare Lua state of the binding layer, one per test, with helpers to run
// real Lua against the script tables a layer registers.

#include <gtest/gtest.h>

#include "tests/support/lua_state.h"

namespace orlith::test {

class ScriptTest : public LuaStateTest<> {
 protected:
  void SetUp() override { OpenState(); }
  void TearDown() override { CloseState(); }
};

}  // namespace orlith::test
