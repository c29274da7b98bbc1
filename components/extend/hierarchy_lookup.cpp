// Components below and above a scene object: direct children or all descendants,
// the parent, or any ancestor. A flag picks between the narrow walks written here
// and the engine's wide searches.

#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "components/extend/lua_cmp_extend.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"

namespace orlith::cmp_extend {

namespace {

constexpr std::string_view kInChilds = "GetCmpInChilds(GameObject/Component, string/Type, bool self = true)";
constexpr std::string_view kCmpsInChilds = "GetCmpsInChilds(GameObject/Component, string/Type, bool self = true)";
constexpr std::string_view kParentCmp = "GetParentCmp(GameObject/Component, string/Type)";
constexpr std::string_view kParentCmps = "GetParentCmps(GameObject/Component, string/Type)";
constexpr std::string_view kInParent = "GetCmpInParent(GameObject/Component, string/Type, bool inactive = true)";
// The engine-search branch has a usage text of its own.
constexpr std::string_view kInP = "GetCmpInP(GameObject/Component, string/Type, bool inactive = true)";
constexpr std::string_view kCmpsInParent = "GetCmpsInParent(GameObject/Component, string/Type, bool inactive = true)";
constexpr std::string_view kFewer2 = " requires at least 2 params";
constexpr std::string_view kFewer1 = " requires at least 1 params";
constexpr std::string_view kSecond = " the second param must be string or Type";

// Yields the scene object of the receiver at position 1. The handlers that start from a transform,
// GetParentCmp and GetParentCmps, call CheckTransformReceiver themselves instead.
engine::GameObject* Resolve(lua_State* L, std::string_view usage) { return CheckObjectReceiver(L, usage).go; }

// Reads position 2 through the type registry. The dereference relies on Raise not returning, so
// callers can hold the reference without a null test.
const engine::Type& TypeOrRaise(lua_State* L, std::string_view usage) {
  const engine::Type* type = RegistryTypeAt(L, 2);
  if (!type) Raise(L, usage, kSecond);
  return *type;
}

// Position 3 read as a checked boolean when present, else `absent`.
bool FlagAt3(lua_State* L, bool absent) { return lua_gettop(L) >= 3 ? script::CheckBoolean(L, 3) : absent; }

}  // namespace

int GetCmpInChilds(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kInChilds, kFewer2);
  engine::GameObject* go = Resolve(L, kInChilds);
  const engine::Type& type = TypeOrRaise(L, kInChilds);
  // With two arguments the flag reads false, so the narrow walk below is the default and the
  // engine's search has to be asked for with true.
  if (FlagAt3(L, false)) {
    script::PushObject(L, go->GetComponentInChildren(type, true).Get());
    return 1;
  }
  engine::Transform* t = go->transform();
  // Visits direct children in sibling order and stops at the first match. If child 0 has none and
  // children 1 and 2 both do, child 1's component is the answer; grandchildren are not looked at.
  for (int i = 0; i < t->childCount(); ++i) {
    engine::GameObject* child = t->GetChild(i)->gameObject();
    if (engine::Component* c = child ? child->GetComponent(type).Get() : nullptr) {
      script::PushObject(L, c);
      return 1;
    }
  }
  // A miss here returns no value at all, whereas the engine branch above still returns one result.
  return 0;
}

int GetCmpsInChilds(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kCmpsInChilds, kFewer2);
  engine::GameObject* go = Resolve(L, kCmpsInChilds);
  const engine::Type& type = TypeOrRaise(L, kCmpsInChilds);
  LuaCmpExtend::CmpRefs found;
  if (FlagAt3(L, false)) {
    go->GetComponentsInChildren(type, true, found);
    LuaCmpExtend::PushArray(L, &found);
    return 1;
  }
  engine::Transform* t = go->transform();
  // An object without children returns no value, while one whose children hold no match goes on to
  // return an empty table. Scripts can see the difference.
  if (t->childCount() == 0) return 0;
  // The shared scratch list is used one child at a time. Fill replaces its content, so the matches
  // have to be appended to found before the next child: two from the first child and one from the
  // second leave three, in that order.
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  for (int i = 0; i < t->childCount(); ++i) {
    engine::GameObject* child = t->GetChild(i)->gameObject();
    if (!child) continue;
    list.Fill(*child, type);
    found.insert(found.end(), list.items().begin(), list.items().end());
  }
  // Clearing before the push is fine because the result is built from found, not from the scratch
  // list. It also keeps component references from lingering in the shared list.
  list.Clear();
  LuaCmpExtend::PushList(L, &found);
  return 1;
}

// With the receiver alone the parent transform itself is the result; a second argument selects a
// component on that parent, by name if it is a string, else by type. It also serves as the getter
// of "tparent".
int GetParentCmp(lua_State* L) {
  const int top = lua_gettop(L);
  if (top == 0) Raise(L, kParentCmp, kFewer1);
  engine::Transform* t = CheckTransformReceiver(L, kParentCmp);
  engine::Transform* parent = t->parent();
  // This test comes before position 2 is looked at, so a root object gives nil even when the
  // second argument is neither a string nor a type.
  if (!parent || parent->destroyed()) {
    lua_pushnil(L);
  } else if (top == 1) {
    script::PushObject(L, parent);
  } else if (IsString(L, 2)) {
    script::PushObject(L, parent->GetComponent(StringAt(L, 2)).Get());
  } else if (const engine::Type* type = script::ToType(L, 2)) {
    script::PushObject(L, parent->GetComponent(*type).Get());
  } else {
    Raise(L, kParentCmp, kSecond);
  }
  return 1;
}

int GetParentCmps(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kParentCmps, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kParentCmps);
  engine::Transform* parent = t->parent();
  // A missing parent, a destroyed one and one without a scene object all end in the same nil,
  // again before the type is checked.
  engine::GameObject* go = parent && !parent->destroyed() ? parent->gameObject() : nullptr;
  if (!go) {
    lua_pushnil(L);
    return 1;
  }
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  // The list is emptied before TypeOrRaise runs as an argument of Fill, so a bad type raises with
  // the shared list already empty.
  list.Clear();
  list.Fill(*go, TypeOrRaise(L, kParentCmps));
  // No match gives nil here, not an empty table as in GetCmpsInChilds.
  if (list.empty()) {
    lua_pushnil(L);
  } else {
    // items() refers to the shared list itself, so the table must be built before the Clear that
    // follows.
    LuaCmpExtend::PushList(L, &list.items());
    list.Clear();
  }
  return 1;
}

int GetCmpInParent(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kInParent, kFewer2);
  engine::GameObject* go = Resolve(L, kInParent);
  // The flag defaults to true, which selects the hand-written climb; an explicit false hands the
  // search to the engine. Only the climb accepts a component name, since this branch reads
  // position 2 as a registry type.
  if (!FlagAt3(L, true)) {
    const engine::Type* type = RegistryTypeAt(L, 2);
    if (!type) Raise(L, kInP, kSecond);
    script::PushObject(L, go->GetComponentInParent(*type).Get());
    return 1;
  }
  const bool byName = IsString(L, 2);
  const engine::Type* type = byName ? nullptr : script::ToType(L, 2);
  if (!byName && !type) Raise(L, kInParent, kSecond);
  // Starts at the parent, so the receiver's own components do not count, and the nearest ancestor
  // wins: if the parent lacks the type and the grandparent has it, the grandparent's component is
  // returned. Running past the root returns no value.
  for (engine::Transform* up = go->transform()->parent(); up; up = up->parent()) {
    engine::Component* c = byName ? up->GetComponent(StringAt(L, 2)).Get() : up->GetComponent(*type).Get();
    if (c) {
      script::PushObject(L, c);
      return 1;
    }
  }
  return 0;
}

int GetCmpsInParent(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kCmpsInParent, kFewer2);
  engine::GameObject* go = Resolve(L, kCmpsInParent);
  const engine::Type& type = TypeOrRaise(L, kCmpsInParent);
  LuaCmpExtend::CmpRefs found;
  // There is no narrow walk in this one: the flag, true when absent, goes straight to the engine's
  // search. An empty result becomes an empty table.
  go->GetComponentsInParent(type, FlagAt3(L, true), found);
  LuaCmpExtend::PushArray(L, &found);
  return 1;
}

}  // namespace orlith::cmp_extend
