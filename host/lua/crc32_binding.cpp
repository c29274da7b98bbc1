/*
 * Lets Lua compute checksums at once through Calc and CalcFile, or start a worker with New and
 * poll its properties until it is done. New and Calc share one argument test for a byte range; New
 * also takes a single string. The polled properties reach the worker through Self, which checks
 * the receiver on each read.
 */
#include "host/lua/crc32_binding.h"

#include <stdexcept>
#include <string>

#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {
namespace {

using zorv::security::CRC32;

constexpr const char* kClass = "Zorv.Security.CRC32";

std::span<const uint8_t> BytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// lua_type reports the actual type, so a number given as a string, which Lua would otherwise
// convert, does not match.
bool IsBytesRange(lua_State* L) {
  return lua_gettop(L) == 3 && lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TNUMBER &&
         lua_type(L, 3) == LUA_TNUMBER;
}

int New(lua_State* L) {
  auto object = engine::New<Crc32Worker>();
  if (IsBytesRange(L)) {
    object->Start(std::make_unique<CRC32>(BytesOf(script::CheckString(L, 1)), script::CheckInteger(L, 2),
                                          script::CheckInteger(L, 3)));
  } else if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TSTRING) {
    object->Start(std::make_unique<CRC32>(std::string(script::CheckString(L, 1))));
  } else {
    script::InvalidCtorArguments(L, kClass);
  }
  script::PushObject(L, object.Get());
  return 1;
}

int Calc(lua_State* L) {
  if (!IsBytesRange(L)) script::InvalidArguments(L, kClass, "Calc");
  // A Lua number holds the 32-bit checksum exactly, even above the signed 32-bit range.
  lua_pushnumber(L, CRC32::Calc(BytesOf(script::CheckString(L, 1)), script::CheckInteger(L, 2),
                                script::CheckInteger(L, 3)));
  return 1;
}

int CalcFile(lua_State* L) {
  script::CheckCount(L, 1);
  lua_pushnumber(L, CRC32::CalcFile(script::CheckString(L, 1)));
  return 1;
}

int GetTable(lua_State* L) {
  const auto table = CRC32::Table();
  // A new table is built on each read, so script changes to it do not reach the checksum code; a
  // script that needs it often does better to keep the result.
  lua_createtable(L, static_cast<int>(table.size()), 0);
  for (size_t i = 0; i < table.size(); ++i) {
    lua_pushnumber(L, table[i]);
    // Shifted by one for Lua: the entry for byte 0 lands at 1, that for 255 at 256. The call pops
    // the number, leaving the table on top.
    lua_rawseti(L, -2, static_cast<int>(i) + 1);
  }
  return 1;
}

// The worker of the receiver; a destroyed or foreign receiver is a script error.
const CRC32& Self(lua_State* L) {
  Crc32Worker* w = script::CheckObject<Crc32Worker>(L, 1);
  // This also covers an object whose Start has not run yet.
  if (!w || !w->worker()) throw std::runtime_error(std::string(kClass) + ": the receiver is not a live worker");
  return *w->worker();
}

// The receiver rule of the typed properties (read-only).
struct Worker {
  static const CRC32* Get(lua_State* L) { return &Self(L); }
};

bool ThreadAlive(const CRC32& worker) { return worker.thread().IsAlive(); }

}  // namespace

void RegisterCrc32(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<Crc32Worker>(kClass);
  r.Function<&New>("New");
  r.Function<&Calc>("Calc");
  r.Function<&CalcFile>("CalcFile");
  r.Metamethod("__tostring", script::ObjectToString);
  r.StaticProperty("Table", GetTable);
  r.Property<Worker, &ThreadAlive>("thread");
  r.Property<Worker, &CRC32::crc>("crc");
  r.Property<Worker, &CRC32::process>("process");
  r.Property<Worker, &CRC32::isDone>("isDone");
  r.Property<Worker, &CRC32::isTimeOut>("isTimeOut");
  r.Property<Worker, &CRC32::processMsg>("processMsg");
  r.Constant("TIME_OUT_TICKS", static_cast<double>(CRC32::TIME_OUT_TICKS));
  r.EndClass();
  r.EndModule();
}

}  // namespace orlith

ENGINE_DEFINE_TYPE(orlith::Crc32Worker, "Zorv.Security.CRC32", "Zorv")
