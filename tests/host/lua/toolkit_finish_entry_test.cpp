// Tweener finish entries as Lua values: one value per entry, read back as the same
// entry, and the entry kept alive by the value alone.

#include "host/lua/toolkit_finish_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/lua_state.h"

namespace orlith {
namespace {

class FinishEntryTest : public test::LuaStateTest<> {
 protected:
  void SetUp() override { OpenState(); }
  void TearDown() override { CloseState(); }
  void SetGlobal(const char* name, const toolkit::Tweener::Callback& entry) {
    PushFinishEntry(L, entry);
    lua_setglobal(L, name);
  }
  bool Truth(const std::string& expr) { return test::ScriptTruthOf(*state_, expr); }
};

TEST_F(FinishEntryTest, TheSameEntryIsTheSameValueAndReadsBack) {
  int calls = 0;
  toolkit::Tweener::Callback a = toolkit::Tweener::MakeCallback([&] { ++calls; });
  toolkit::Tweener::Callback b = toolkit::Tweener::MakeCallback([] {});
  SetGlobal("a1", a);
  SetGlobal("a2", a);
  SetGlobal("b", b);
  SetGlobal("none", nullptr);
  EXPECT_TRUE(Truth("rawequal(a1, a2)"));
  EXPECT_FALSE(Truth("a1 == b"));
  EXPECT_TRUE(Truth("none == nil"));
  EXPECT_TRUE(Truth("tostring(a1) == 'Toolkit.FinishEntry' and type(a1) == 'userdata'"));

  lua_getglobal(L, "a1");
  EXPECT_EQ(ToFinishEntry(L, -1), a);
  lua_pop(L, 1);
  // Other values are no entries.
  Run("t = {}; u = io and io.stdout");
  for (const char* name : {"t", "none", "u"}) {
    lua_getglobal(L, name);
    EXPECT_EQ(ToFinishEntry(L, -1), nullptr) << name;
    lua_pop(L, 1);
  }
}

TEST_F(FinishEntryTest, TheValueHoldsItsEntryAndIsCollectedWithoutIt) {
  std::weak_ptr<const std::function<void()>> weak;
  {
    toolkit::Tweener::Callback e = toolkit::Tweener::MakeCallback([] {});
    weak = e;
    SetGlobal("e", e);
  }
  EXPECT_FALSE(weak.expired());  // Lua's value holds it
  Run("e = nil; collectgarbage(); collectgarbage()");
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace orlith
