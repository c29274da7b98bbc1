/*
 * Turns stack position 1 into a scene object or transform for the library's functions and raises
 * their errors. ResolveObject does the lookup without raising; the two CheckObjectReceiver
 * variants wrap it and differ only in the message. Transforms are resolved separately, straight
 * from the component or object.
 */
#include "components/extend/detail/conventions.h"

#include "core/type_util.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"

namespace orlith::cmp_extend {

Receiver ResolveObject(lua_State* L) {
  engine::Object* o = script::ToObject(L, 1);
  if (!o) return {};
  if (auto* c = engine::Cast<engine::Component>(o)) {
    engine::GameObject* go = c->gameObject();
    // A component whose scene object is gone gives an empty Receiver, so callers need to test only
    // `go`.
    if (go && !go->destroyed()) return {go, c};
    return {};
  }
  if (auto* go = engine::Cast<engine::GameObject>(o)) return {go, nullptr};
  return {};
}

Receiver CheckObjectReceiver(lua_State* L, std::string_view usage) {
  Receiver r = ResolveObject(L);
  if (!r.go) [[unlikely]] ReceiverError(L, usage);
  return r;
}

Receiver CheckObjectReceiverFixed(lua_State* L, std::string_view head, std::string_view tail) {
  Receiver r = ResolveObject(L);
  if (!r.go) [[unlikely]] Raise(L, head, tail);
  return r;
}

engine::Transform* CheckTransformReceiver(lua_State* L, std::string_view usage) {
  engine::Object* o = script::ToObject(L, 1);
  engine::Transform* t = nullptr;
  if (auto* c = engine::Cast<engine::Component>(o)) {
    t = c->transform();
  } else if (auto* go = engine::Cast<engine::GameObject>(o)) {
    t = go->transform();
  }
  // One test covers a foreign value, an object without a transform and a destroyed transform.
  if (!t || t->destroyed()) [[unlikely]] ReceiverError(L, usage);
  return t;
}

void ReceiverError(lua_State* L, std::string_view usage) {
  // A missing argument and an explicit nil both read "null", since neither has a type worth
  // naming.
  std::string name = lua_isnoneornil(L, 1) ? std::string("null") : script::ShortTypeName(L, 1);
  script::RaiseError(L, std::string(usage) + std::string(kReceiverHead) + name + std::string(kReceiverTail));
}

void Raise(lua_State* L, std::string_view head, std::string_view tail) {
  script::RaiseError(L, std::string(head) + std::string(tail));
}

const engine::Type* RegistryTypeAt(lua_State* L, int index) {
  if (IsString(L, index)) return TypeUtil::GetType(StringAt(L, index), true);
  return script::ToType(L, index);
}

}  // namespace orlith::cmp_extend
