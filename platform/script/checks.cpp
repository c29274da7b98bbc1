/*
 * Turns raw stack slots into C++ values, or ends the call with an error text built here. The
 * checks test first and hand a mismatch to one of the raising functions, which don't return, so
 * the code after a test can rely on it. Integer and enum reads end in the same clamping
 * conversion. Nothing is kept between calls.
 */
#include "platform/script/checks.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/log.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"

namespace script {

void CountError(lua_State* L) {
  RaiseError(L, "no overload for method takes '" + std::to_string(lua_gettop(L)) + "' arguments");
}

void CheckCount(lua_State* L, int n) {
  if (lua_gettop(L) != n) CountError(L);
}

void InvalidArguments(lua_State* L, std::string_view cls, std::string_view member) {
  std::string message = "invalid arguments to method: ";
  message += cls;
  message += '.';
  message += member;
  RaiseError(L, message);
}

void CheckArgs(lua_State* L, int n, std::string_view cls, std::string_view member) {
  if (lua_gettop(L) != n) InvalidArguments(L, cls, member);
}

void InvalidCtorArguments(lua_State* L, std::string_view cls) {
  std::string message = "invalid arguments to ctor method: ";
  message += cls;
  message += ".New";
  RaiseError(L, message);
}

void TypeError(lua_State* L, int index, std::string_view expected) {
  std::string message(expected);
  message += " expected, got ";
  message += ShortTypeName(L, index);
  RaiseError(L, message);
}

// The type is tested first because lua_tolstring gives null for other types. It also rewrites a
// number in its stack slot as a string, so 5 reads as "5" and the slot then holds a string. The
// view points into Lua's memory and is good only while that string stays reachable.
std::string_view CheckString(lua_State* L, int index) {
  int t = lua_type(L, index);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) TypeError(L, index, "string");
  size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return {s, len};
}

std::optional<std::string_view> CheckPath(lua_State* L, int index, std::string_view function) {
  return CheckPath(CheckString(L, index), function);
}

// An accepted path comes back as the same view, so it lives no longer than the caller's text.
std::optional<std::string_view> CheckPath(std::string_view path, std::string_view function) {
  if (path.find('\0') == std::string_view::npos) return path;
  std::string shown;
  // Each NUL is spelled as a backslash and a zero, so the warning shows what follows it too.
  for (char c : path) {
    if (c == '\0') shown += "\\0";
    else shown += c;
  }
  engine::Log::Warning(std::string(function) + ": refused the path \"" + shown + "\": it holds a NUL byte");
  return std::nullopt;
}

std::optional<std::string_view> CheckStringOrNil(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return std::nullopt;
  return CheckString(L, index);
}

int32_t NumberToInt(double n) {
  if (std::isnan(n)) return 0;
  // The limits are tested before the cast, since casting an out-of-range double is undefined: 3e9
  // gives 2147483647, while -2.7 reaches the cast and gives -2.
  if (n <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (n >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(n);
}

int64_t NumberToInt64(double n) {
  if (std::isnan(n)) return 0;
  if (n <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  // The largest int64_t has no exact double; the nearest is 2^63, one too high to cast. Testing
  // with >= against 2^63 catches it.
  if (n >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(n);
}

int32_t CheckInteger(lua_State* L, int index) { return NumberToInt(CheckNumber(L, index)); }

bool CheckBoolean(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TBOOLEAN) TypeError(L, index, "boolean");
  return lua_toboolean(L, index) != 0;
}

void* CheckPointer(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  if (lua_type(L, index) != LUA_TLIGHTUSERDATA) TypeError(L, index, "lightuserdata");
  return lua_touserdata(L, index);
}

// Stricter than CheckInteger: the numeric string "2" raises here.
int32_t CheckEnum(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TNUMBER) TypeError(L, index, "enum");
  return NumberToInt(lua_tonumber(L, index));
}

}  // namespace script
