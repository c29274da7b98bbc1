// platform/script/bytes.h
#pragma once
// Bytes that may be absent, as scripts hand them over: a string's raw bytes or a
// native byte array's elements; nil is none. Pushed as a native byte array (nil for
// none). Anything else raises "byte[] expected, got {found}".

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"

namespace script {

using Bytes = std::optional<std::vector<uint8_t>>;

template <>
struct Convert<Bytes> {
  static void Push(lua_State* L, const Bytes& v) { v ? PushArray(L, *v) : lua_pushnil(L); }
  static Bytes Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    if (lua_type(L, i) == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      const auto* p = reinterpret_cast<const uint8_t*>(s);
      return std::vector<uint8_t>(p, p + n);
    }
    if (auto view = ToArray<const uint8_t>(L, i)) return std::vector<uint8_t>(view->items.begin(), view->items.end());
    TypeError(L, i, "byte[]");
  }
  static bool Is(lua_State* L, int i) {
    return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TSTRING || ToArray<const uint8_t>(L, i).has_value();
  }
};

}  // namespace script
