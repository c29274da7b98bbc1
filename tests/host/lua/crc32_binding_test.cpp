/*
 * Drives the Lua binding of the CRC-32 class: static calculation and constants, the errors for bad
 * arguments, and workers that hash bytes or a file on a thread. Each test opens a state with
 * RegisterCrc32 applied, and the worker test waits on the native thread before it reads results
 * from Lua.
 */
#include <gtest/gtest.h>

#include "host/lua/crc32_binding.h"
#include "platform/script/objects.h"
#include "tests/support/lua_state.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

class Crc32Binding : public test::LuaStateTest<> {
 protected:
  void SetUp() override { OpenState([](lua_State* fresh) { RegisterCrc32(fresh); }); }
  void TearDown() override { CloseState(); }
  double Number(const std::string& expr) { return test::ScriptNumberOf(*state_, expr); }
};

TEST_F(Crc32Binding, StaticFunctionsAndConstants) {
  // The standard CRC-32 check value. A length of 0 means up to the end of the string.
  EXPECT_EQ(Number("Zorv.Security.CRC32.Calc('123456789', 0, 0)"), 0xCBF43926u);
  // Starting at 2 skips "12", and the length of 100 is cut to the seven bytes left.
  EXPECT_EQ(Number("Zorv.Security.CRC32.Calc('123456789', 2, 100)"), Number("Zorv.Security.CRC32.Calc('3456789', 0, 0)"));
  EXPECT_EQ(Number("Zorv.Security.CRC32.TIME_OUT_TICKS"), 100000000);
  EXPECT_EQ(Number("#Zorv.Security.CRC32.Table"), 256);
  // Lua counts from 1, so index 2 is the table's entry for byte 1.
  EXPECT_EQ(Number("Zorv.Security.CRC32.Table[2]"), 0x77073096u);
  // A file that can't be read gives 0, not an error.
  EXPECT_EQ(Number("Zorv.Security.CRC32.CalcFile('/no/such/file')"), 0);
}

TEST_F(Crc32Binding, ArgumentErrors) {
  EXPECT_NE(ErrorOf("Zorv.Security.CRC32.New(1, 2)").find("invalid arguments to ctor method: Zorv.Security.CRC32.New"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Zorv.Security.CRC32.Calc('x')").find("invalid arguments to method: Zorv.Security.CRC32.Calc"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Zorv.Security.CRC32.Calc('x', -1, 0)").find("from"), std::string::npos);
}

TEST_F(Crc32Binding, WorkerOverBytesAndFile) {
  test::TempDir dir("crc32");
  const std::string path = dir.Path("data");
  test::WriteFile(path, "123456789");
  // The offset of 2 skips "xx", so both workers hash the same nine bytes.
  Run("w1 = Zorv.Security.CRC32.New('xx123456789', 2, 0)\n"
      "w2 = Zorv.Security.CRC32.New('" + path + "')");
  for (const char* name : {"w1", "w2"}) {
    lua_getglobal(state_->L(), name);
    // The pointer stays valid after the pop because the global still holds the object.
    auto* worker = script::CheckObject<Crc32Worker>(state_->L(), -1);
    lua_pop(state_->L(), 1);
    ASSERT_NE(worker, nullptr);
    // Waiting for the thread makes the fields final; reading them earlier would race with the
    // calculation.
    worker->worker()->thread().Join();
    EXPECT_EQ(Number(std::string(name) + ".crc"), 0xCBF43926u) << name;
    EXPECT_EQ(Number(std::string(name) + ".process"), 1);
    Run(std::string("assert(") + name + ".isDone == true and " + name + ".thread == false and " + name +
        ".processMsg == '' and " + name + ".isTimeOut == false)");
  }
  Run("assert(type(tostring(w1)) == 'string')");
}

}  // namespace
}  // namespace orlith
