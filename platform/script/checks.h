// platform/script/checks.h
#pragma once
// Argument checks and plain conversions for bound functions. Every failing check
// raises a Lua error (inside a bound function it unwinds to the caller's pcall):
//   count:  "no overload for method takes '{n}' arguments"
//   member: "invalid arguments to method: {Class}.{member}"
//   type:   "{expected} expected, got {found}" (found: ShortTypeName)
// Numbers convert to integers by truncation toward zero, clamped to the range
// (NaN gives 0), so no conversion is undefined.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/script/lua.h"

namespace script {

// Raises "no overload for method takes '{top}' arguments" unless the stack holds n.
void CheckCount(lua_State* L, int n);
[[noreturn]] void CountError(lua_State* L);
// Raises "invalid arguments to method: {cls}.{member}" unless the stack holds n.
void CheckArgs(lua_State* L, int n, std::string_view cls, std::string_view member);
[[noreturn]] void InvalidArguments(lua_State* L, std::string_view cls, std::string_view member);
// "invalid arguments to ctor method: {cls}.New"
[[noreturn]] void InvalidCtorArguments(lua_State* L, std::string_view cls);
// Raises "{expected} expected, got {found}" for the value at index.
[[noreturn]] void TypeError(lua_State* L, int index, std::string_view expected);

// A string, or a number as text. Raises for anything else (nil included).
std::string_view CheckString(lua_State* L, int index);
// As CheckString, with nil (or no value) giving none.
std::optional<std::string_view> CheckStringOrNil(lua_State* L, int index);
// A path argument: a string as CheckString takes it (anything else raises), or none
// when it holds a NUL byte. Every system call ends a path at its first NUL, so
// "d/victim\0.tmp" would name "d/victim": such a path is refused with one warning
// naming `function`, and the caller gives its own failure result. Every script
// function that hands a path to the file system reads it here.
std::optional<std::string_view> CheckPath(lua_State* L, int index, std::string_view function);
// The same rule on a text already read, for a typed setter whose value becomes a path.
std::optional<std::string_view> CheckPath(std::string_view path, std::string_view function);
// A number or a numeric string. Inline: every bound number argument passes here.
inline double CheckNumber(lua_State* L, int index) {
  // One call in the common case; zero needs the second look (lua_tonumber gives 0
  // for non-numbers too).
  double n = lua_tonumber(L, index);
  if (n != 0 || lua_isnumber(L, index)) [[likely]] return n;
  TypeError(L, index, "number");
}
// CheckNumber truncated toward zero.
int32_t CheckInteger(lua_State* L, int index);
// Only true or false.
bool CheckBoolean(lua_State* L, int index);
// A light userdata (or nil, giving null).
void* CheckPointer(lua_State* L, int index);
// An enumeration value: a number, truncated.
int32_t CheckEnum(lua_State* L, int index);

// Truncation toward zero with clamping; NaN gives 0.
int32_t NumberToInt(double n);
int64_t NumberToInt64(double n);

// An index that stays valid while the stack grows.
inline int AbsIndex(lua_State* L, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// Pushes a string with its length (raw bytes).
inline void PushString(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
// A new table with room for exactly narr array and nrec hash entries.
inline void NewTable(lua_State* L, int narr, int nrec = 0) { lua_createtable(L, narr, nrec); }

}  // namespace script
