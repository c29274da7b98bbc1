// components/extend/detail/conventions.h
#pragma once
// What every function of the scene extension library shares: reading the receiver
// (position 1) as a scene object or a transform, reading a component type argument,
// and raising the library's messages. Message texts are built only when a call
// fails. Main thread of the main state.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/script/lua.h"

namespace orlith::cmp_extend {

using CmpRefs = std::vector<engine::Ref<engine::Component>>;

inline constexpr std::string_view kReceiverHead = " the first param[";
inline constexpr std::string_view kReceiverTail = "] must be GameObject or Component and alive";

// Position 1 resolved to a scene object: a live component gives its object (and
// itself as `cmp`), a live scene object gives itself; anything else gives nulls.
struct Receiver {
  engine::GameObject* go = nullptr;
  engine::Component* cmp = nullptr;
};
Receiver ResolveObject(lua_State* L);

// The same, raising the receiver error of `usage` when position 1 does not resolve.
Receiver CheckObjectReceiver(lua_State* L, std::string_view usage);
// The same with a fixed message, head + tail.
Receiver CheckObjectReceiverFixed(lua_State* L, std::string_view head, std::string_view tail);
// Position 1 resolved to a live transform (a transform itself, or the transform of
// a live component or scene object), else the receiver error of `usage`.
engine::Transform* CheckTransformReceiver(lua_State* L, std::string_view usage);

// usage + kReceiverHead + the short type name of position 1 ("null" for nothing or
// nil) + kReceiverTail.
[[noreturn]] void ReceiverError(lua_State* L, std::string_view usage);
// Raises head + tail as a Lua error.
[[noreturn]] void Raise(lua_State* L, std::string_view head, std::string_view tail = {});

// Lua type string only: numbers are no type names here.
inline bool IsString(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
inline std::string_view StringAt(lua_State* L, int index) {
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  return {s, n};
}

// Position `index` as a component type: a string through the type registry (whose
// error for an unknown name propagates), a type value as it is; null for any other
// value, which the caller reports with its own text.
const engine::Type* RegistryTypeAt(lua_State* L, int index);

}  // namespace orlith::cmp_extend
