// Destroying scene objects, components and children, and the activation members
// that components answer for their scene object. Destruction is deferred by the
// engine, so counts are requests.

#include <vector>

#include "assets/core/asset_manager.h"
#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "components/extend/lua_cmp_extend.h"
#include "core/engine_extend.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"

namespace orlith::cmp_extend {

namespace {

constexpr std::string_view kDestruct = "Destruct(GameObject/Component, bool)";
constexpr std::string_view kDesChildFew = "DestroyChild(GameObject/Component, ...)";
constexpr std::string_view kDesChild = "DesChild(GameObject/Component, ..)";
constexpr std::string_view kDesAllFew =
    "DestroyChilds(GameObject/Component, GameObject/Component temp = null, string name = null)";
constexpr std::string_view kDesAll =
    "DesAllChild(GameObject/Component, GameObject/Component temp = null, string name = null)";
constexpr std::string_view kFewer1 = " requires at least 1 params";

// A scene object or component that was destroyed (or whose object was): the
// child-destroying functions end quietly on it.
bool IsDeadSceneValue(lua_State* L) {
  engine::Object* o = script::ToRawObject(L, 1);
  if (auto* c = engine::Cast<engine::Component>(o)) {
    return c->destroyed() || !c->gameObject() || c->gameObject()->destroyed();
  }
  if (auto* go = engine::Cast<engine::GameObject>(o)) return go->destroyed();
  return false;
}

// The component at 1 for the members that need its scene object; a nil or destroyed
// one has none, which is the script's error and never a null to follow.
engine::GameObject* ObjectOf(lua_State* L, engine::Component* c, std::string_view member) {
  engine::GameObject* go = c ? c->gameObject() : nullptr;
  if (!go || go->destroyed()) {
    Raise(L, "Component.", std::string(member) + ": the component is nil or destroyed");
  }
  return go;
}

}  // namespace

int Destruct(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1) Raise(L, kDestruct, kFewer1);
  engine::Object* o = script::ToRawObject(L, 1);
  if (auto* go = engine::Cast<engine::GameObject>(o)) {
    if (!go->destroyed()) EngineExtend::Destruct(go);
    return 0;
  }
  if (auto* c = engine::Cast<engine::Component>(o)) {
    if (c->destroyed()) return 0;
    if (top >= 2 && script::CheckBoolean(L, 2)) {
      EngineExtend::DestructGameObject(c);
    } else {
      EngineExtend::Destruct(c);
    }
    return 0;
  }
  ReceiverError(L, kDestruct);
}

int DesChild(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1) Raise(L, kDesChildFew, kFewer1);
  if (top == 1 || IsDeadSceneValue(L)) return 0;
  engine::Transform* t = CheckTransformReceiver(L, kDesChild);
  int count = 0;
  for (int i = 2; i <= top; ++i) {
    const int kind = lua_type(L, i);
    if (kind == LUA_TUSERDATA || kind == LUA_TLIGHTUSERDATA) script::TypeError(L, i, "string");
    if (kind != LUA_TSTRING) continue;
    engine::Transform* child = t->Find(StringAt(L, i));
    if (!child || child->destroyed() || !child->gameObject()) continue;
    EngineExtend::Destruct(child->gameObject());
    ++count;
  }
  if (count == 0) return 0;
  lua_pushnumber(L, count);
  return 1;
}

int DesAllChild(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1) Raise(L, kDesAllFew, kFewer1);
  if (IsDeadSceneValue(L)) return 0;
  engine::Transform* t = CheckTransformReceiver(L, kDesAll);
  engine::Transform* dump = AssetManager::garbageDump();
  const std::string_view filter = top >= 3 ? script::CheckString(L, 3) : std::string_view{};
  // Moving a child under the inactive dump runs scripts' "OnDisable", which may move
  // other children: walk a copy, last first, and pass over what left meanwhile.
  const engine::Ref<engine::Transform> keep(t);
  const std::vector<engine::Ref<engine::Transform>> children(t->children().begin(), t->children().end());
  int count = 0;
  for (auto it = children.rbegin(); it != children.rend() && keep.Live(); ++it) {
    engine::Transform* child = it->Get();
    if (!child || child->parent() != t) continue;
    engine::GameObject* go = child->gameObject();
    if (!go || go->destroyed()) continue;
    if (!filter.empty() && go->name() != filter) continue;
    child->SetParent(dump, true);
    EngineExtend::Destruct(go);
    ++count;
  }
  if (count == 0) return 0;
  lua_pushnumber(L, count);
  return 1;
}

int DestructIfOnly(lua_State* L) {
  script::CheckArgs(L, 1, "Component", "DestructIfOnly");
  auto* c = script::CheckObject<engine::Component>(L, 1);
  script::UnlinkObject(L, 1);
  engine::GameObject* go = c ? c->gameObject() : nullptr;
  if (!go || go->destroyed()) return 0;
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  list.Fill(*go, engine::Component::StaticType());
  // The transform counts: more than two means the object keeps others.
  if (list.size() > 2) {
    EngineExtend::Destruct(c);
  } else {
    EngineExtend::Destruct(go);
  }
  list.Clear();
  return 0;
}

int DestroyOther(lua_State* L) {
  script::CheckArgs(L, 1, "Component", "DestroyOther");
  auto* c = script::CheckObject<engine::Component>(L, 1);
  engine::GameObject* go = c ? c->gameObject() : nullptr;
  if (!go || go->destroyed()) return 0;
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  list.Fill(*go, engine::Component::StaticType());
  for (const engine::Ref<engine::Component>& other : list.items()) {
    engine::Component* each = other.Get();
    if (!each || each == c || engine::Cast<engine::Transform>(each)) continue;
    EngineExtend::Destruct(each);
  }
  list.Clear();
  return 0;
}

int SetActive(lua_State* L) {
  script::CheckCount(L, 2);
  auto* c = script::CheckObject<engine::Component>(L, 1);
  const bool active = script::CheckBoolean(L, 2);
  ObjectOf(L, c, "SetActive")->SetActive(active);
  return 0;
}

int ActiveSelf(lua_State* L) {
  lua_pushboolean(L, ObjectOf(L, script::CheckObject<engine::Component>(L, 1), "activeSelf")->activeSelf());
  return 1;
}

int ActiveInHierarchy(lua_State* L) {
  lua_pushboolean(L, ObjectOf(L, script::CheckObject<engine::Component>(L, 1), "activeInHierarchy")->activeInHierarchy());
  return 1;
}

}  // namespace orlith::cmp_extend
