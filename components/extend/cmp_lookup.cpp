// Finding, adding and destroying the components of one scene object.

#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "components/extend/lua_cmp_extend.h"
#include "platform/script/objects.h"

namespace orlith::cmp_extend {

namespace {

constexpr std::string_view kGetCmp = "GetCmp(GameObject/Component, string/Type)";
constexpr std::string_view kGetCmps = "GetCmps(GameObject/Component, string/Type)";
constexpr std::string_view kAddCmp = "AddCmp(GameObject/Component, string/Type)";
constexpr std::string_view kDesCmp = "DesCmp(GameObject/Component, string/Type...)";
constexpr std::string_view kDesCmps = "DesCmps(GameObject/Component, string/Type...)";
constexpr std::string_view kFewer2 = " requires at least 2 params";
constexpr std::string_view kFewer1 = " requires at least 1 params";
constexpr std::string_view kSecond = " the second param must be string or Type";

[[noreturn]] void Fewer(lua_State* L, std::string_view usage, std::string_view tail) { Raise(L, usage, tail); }
Receiver Resolve(lua_State* L, std::string_view usage) { return CheckObjectReceiver(L, usage); }

// One component by the value at index: a string by the engine's class name, a type
// value by type; null for any other value.
engine::Component* FindOne(lua_State* L, const engine::GameObject& go, int index) {
  // Names go to the engine's own lookup here, as in GetCmp's string branch. GetCmps, AddCmp and
  // DesCmps resolve them through RegistryTypeAt instead, where an unknown name raises.
  if (IsString(L, index)) return go.GetComponent(StringAt(L, index)).Get();
  if (const engine::Type* type = script::ToType(L, index)) return go.GetComponent(*type).Get();
  return nullptr;
}

}  // namespace

int GetCmp(lua_State* L) {
  if (lua_gettop(L) < 2) [[unlikely]] Fewer(L, kGetCmp, kFewer2);
  Receiver r = Resolve(L, kGetCmp);
  if (IsString(L, 2)) [[likely]] {
    script::PushObject(L, r.go->GetComponent(StringAt(L, 2)).Get());
    return 1;
  }
  const engine::Type* type = script::ToType(L, 2);
  if (!type) Raise(L, kGetCmp, kSecond);
  // A receiver of exactly the wanted type is handed back as it is. With two such components on one
  // object, asking through the second therefore gives the second, not whichever GetComponent
  // finds. A string argument has already returned above and does not take this shortcut.
  if (r.cmp && &r.cmp->GetType() == type) {
    lua_pushvalue(L, 1);
  } else {
    script::PushObject(L, r.go->GetComponent(*type).Get());
  }
  return 1;
}

int GetCmps(lua_State* L) {
  if (lua_gettop(L) < 2) Fewer(L, kGetCmps, kFewer2);
  Receiver r = Resolve(L, kGetCmps);
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  // The list is shared by the library's calls, and an error raised between a Fill and its Clear
  // leaves entries behind. Clearing first keeps them out of this result.
  list.Clear();
  const engine::Type* type = RegistryTypeAt(L, 2);
  if (!type) Raise(L, kGetCmps, kSecond);
  list.Fill(*r.go, *type);
  // No match gives nil instead of an empty table, so scripts must test the result before indexing
  // it.
  if (list.empty()) {
    lua_pushnil(L);
  } else {
    LuaCmpExtend::PushList(L, &list.items());
    list.Clear();
  }
  return 1;
}

int AddCmp(lua_State* L) {
  if (lua_gettop(L) < 2) Fewer(L, kAddCmp, kFewer2);
  Receiver r = Resolve(L, kAddCmp);
  // Two different errors are possible: an unknown name raises inside the registry, while a value
  // that is neither a string nor a type comes back null and raises the text below.
  const engine::Type* type = RegistryTypeAt(L, 2);
  if (!type) Raise(L, kAddCmp, kSecond);
  // The engine refuses some types with a log line only; the script hears why.
  if (std::string refusal = r.go->AddComponentRefusal(*type); !refusal.empty()) Raise(L, refusal);
  script::PushObject(L, r.go->AddComponent(*type).Get());
  return 1;
}

int DesCmp(lua_State* L) {
  const int top = lua_gettop(L);
  if (top == 0) Fewer(L, kDesCmp, kFewer1);
  // With nothing to destroy the call ends before the receiver is looked at, so a nil or dead one
  // raises no error here.
  if (top == 1) return 0;
  Receiver r = Resolve(L, kDesCmp);
  int count = 0;
  for (int i = 2; i <= top; ++i) {
    if (engine::Component* c = FindOne(L, *r.go, i)) {
      // The component is only marked for later destruction, so a repeated argument can find it
      // again: DesCmp(go, "A", "A") on an object with one A can count 2.
      engine::Destroy(c);
      ++count;
    }
  }
  // Returns no value rather than 0, which a script reads as nil.
  if (count == 0) return 0;
  lua_pushnumber(L, count);
  return 1;
}

int DesCmps(lua_State* L) {
  const int top = lua_gettop(L);
  if (top == 0) Fewer(L, kDesCmps, kFewer1);
  if (top == 1) return 0;
  Receiver r = Resolve(L, kDesCmps);
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  list.Clear();
  size_t total = 0;
  for (int i = 2; i <= top; ++i) {
    const engine::Type* type = RegistryTypeAt(L, i);
    // Values that are neither strings nor types are skipped, but an unknown name raises. Types
    // handled before it keep their destruction requests, and the shared list is already empty by
    // then.
    if (!type) continue;
    list.Fill(*r.go, *type);
    // Destroying is deferred, so the list's objects stay as they are while we go.
    for (const engine::Ref<engine::Component>& c : list.items()) engine::Destroy(c);
    // The size has to be taken before Clear. Two components of one type and three of another give
    // 5.
    total += list.size();
    list.Clear();
  }
  if (total == 0) return 0;
  lua_pushnumber(L, static_cast<double>(total));
  return 1;
}

}  // namespace orlith::cmp_extend
