/*
 * Bridges the script table to LogRec's static functions. Each wrapper tests the argument shape on
 * the Lua stack, calls through, and returns how many results it pushed. Register ties the wrappers
 * and the three accessor pairs to the table.
 */
#include "core/lua/log_rec_lua.h"

#include <string>

#include "core/log_rec.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

constexpr const char* kTable = "LogRec";

int Start(lua_State* L) {
  script::CheckArgs(L, 0, kTable, "Start");
  LogRec::Start();
  return 0;
}

int Stop(lua_State* L) {
  script::CheckArgs(L, 0, kTable, "Stop");
  LogRec::Stop();
  return 0;
}

// One number argument.
int32_t DayArgument(lua_State* L, const char* member) {
  // The type tag is compared, so a numeric string such as "3" is refused rather than converted.
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TNUMBER) script::InvalidArguments(L, kTable, member);
  return script::CheckInteger(L, 1);
}

int Clear(lua_State* L) {
  LogRec::Clear(DayArgument(L, "Clear"));
  return 0;
}

int Exists(lua_State* L) {
  lua_pushboolean(L, LogRec::Exists(DayArgument(L, "Exists")));
  return 1;
}

int GetStream(lua_State* L) {
  int n = lua_gettop(L);
  // Index 2 is read only when two arguments were passed; an explicit nil there counts as an
  // argument and is refused.
  bool shaped = (n == 1 || n == 2) && lua_type(L, 1) == LUA_TNUMBER && (n == 1 || lua_type(L, 2) == LUA_TBOOLEAN);
  if (!shaped) script::InvalidArguments(L, kTable, "GetStream");
  bool compress = n == 2 && lua_toboolean(L, 2);
  auto stream = LogRec::GetStream(script::CheckInteger(L, 1), compress);
  // Only a missing stream becomes nil; one that exists but holds no bytes still goes out as an
  // array.
  if (!stream) {
    lua_pushnil(L);
  } else {
    script::PushArray(L, std::move(*stream));
  }
  return 1;
}

}  // namespace

void LogRecLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib(kTable);
  r.Function("Start", Start);
  r.Function("Stop", Stop);
  r.Function("Clear", Clear);
  r.Function("Exists", Exists);
  r.Function("GetStream", GetStream);
  r.StaticProperty<&LogRec::recDir, &LogRec::set_recDir>("recDir");
  r.StaticProperty<&LogRec::keepDay, &LogRec::set_keepDay>("keepDay");
  r.StaticProperty<&LogRec::singleSize, &LogRec::set_singleSize>("singleSize");
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
