// tests/host/lua/tables_fixture.h
#pragma once
// A started state with the engine classes and the script tables "CS", "STR" and
// "File" registered as the host registers them, beside a live Player, and a time
// zone that a test can set for its own duration.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "host/lua/lua_io.h"
#include "host/lua/lua_str.h"
#include "host/lua/lua_util.h"
#include "tests/host/bind_fixture.h"

namespace orlith::test {

class ScriptTables : public BoundState {
 protected:
  void SetUp() override { Reopen(); }
  void TearDown() override {
    CloseState();
    if (oldZone_) {
      if (*oldZone_ == "\x01") unsetenv("TZ");
      else setenv("TZ", oldZone_->c_str(), 1);
      tzset();
    }
  }
  void Reopen() {
    OpenState([](lua_State* fresh) {
      LuaBinder::Bind(fresh);
      LuaUtil::Register(fresh);
      LuaStr::Register(fresh);
      LuaIO::Register(fresh);
    });
  }
  // Sets TZ until the test ends and restarts the state (which reads the zone).
  void SetZone(const char* zone) {
    if (!oldZone_) {
      const char* old = getenv("TZ");
      oldZone_ = old ? old : "\x01";
    }
    setenv("TZ", zone, 1);
    tzset();
    Reopen();
  }
  bool Bool(const std::string& expr) { return test::ScriptTruthOf(*state_, expr); }

 private:
  std::optional<std::string> oldZone_;
};

}  // namespace orlith::test
