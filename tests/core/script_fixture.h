// tests/core/script_fixture.h
#pragma once
// A started bare Lua state of the binding layer, with helpers to run real Lua
// against the script tables of core/.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/script/script_error.h"
#include "platform/script/state.h"

namespace orlith::test {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = script::LuaState::Create();
    state_->Start();
    L = state_->L();
  }
  void TearDown() override { state_->Dispose(); }

  void Run(const std::string& code) { state_->DoString(code, "test"); }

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

  std::shared_ptr<script::LuaState> state_;
  lua_State* L = nullptr;
};

}  // namespace orlith::test
