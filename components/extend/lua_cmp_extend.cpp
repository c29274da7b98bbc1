/*
 * Binds the extension handlers to script names and holds the helpers those handlers share.
 * Register and RegisterCmp walk constant tables and add each row to the class that is already
 * open. The typed properties are instantiations of GetCmp that all end in TypedLookup. PushArray
 * and PushList turn component vectors into script tables, and cmpList hands out the one scratch
 * list the list-based lookups fill.
 */
#include "components/extend/lua_cmp_extend.h"

#include "components/buttons/lua_button.h"
#include "components/containers/lua_container.h"
#include "components/core/lua_cmp.h"
#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/widget.h"
#include "ui/anim/animation_adapter.h"

namespace orlith {

namespace {

// The typed properties' usage text lacks its ")", as the scripts have always seen it.
constexpr std::string_view kTypedUsage = "GetCmp(GameObject/Component";

// One row of a registration table. The function tables use name and f alone; in the property
// tables f is the getter, and a null set leaves the property read-only.
struct Member {
  std::string_view name;
  lua_CFunction f;
  lua_CFunction set = nullptr;
};

// Some handlers stand both here and in kGetters, for instance GetCmpLua behind "GetCmpLua" and
// "cmpLua". A change to such a handler shows in both the call and the property.
constexpr Member kFunctions[] = {
    {"GetCmp", &cmp_extend::GetCmp},
    {"GetCmps", &cmp_extend::GetCmps},
    {"AddCmp", &cmp_extend::AddCmp},
    {"DesCmp", &cmp_extend::DesCmp},
    {"DesCmps", &cmp_extend::DesCmps},
    {"GetCmpLua", &cmp_extend::GetCmpLua},
    {"GetCmpLuas", &cmp_extend::GetCmpLuas},
    {"GetIdleLuaCmp", &cmp_extend::GetIdleLuaCmp},
    {"GetLuaSrf", &cmp_extend::GetLuaSrf},
    {"GetCmpInChilds", &cmp_extend::GetCmpInChilds},
    {"GetCmpsInChilds", &cmp_extend::GetCmpsInChilds},
    {"GetParentCmp", &cmp_extend::GetParentCmp},
    {"GetParentCmps", &cmp_extend::GetParentCmps},
    {"GetCmpInParent", &cmp_extend::GetCmpInParent},
    {"GetCmpsInParent", &cmp_extend::GetCmpsInParent},
    {"Child", &cmp_extend::Child},
    {"ChildWidget", &cmp_extend::ChildWidget},
    {"ChildBtn", &cmp_extend::ChildBtn},
    {"GetAllChild", &cmp_extend::GetAllChild},
    {"ChildIsActSelf", &cmp_extend::ChildIsActSelf},
    {"ActChild", &cmp_extend::ActChild},
    {"ActAllChild", &cmp_extend::ActAllChild},
    {"AddChild", &cmp_extend::AddChild},
    {"SetParent", &cmp_extend::SetParent},
    {"SetLayer", &cmp_extend::SetLayer},
    {"Destruct", &cmp_extend::Destruct},
    {"DesChild", &cmp_extend::DesChild},
    {"DesAllChild", &cmp_extend::DesAllChild},
    {"GetScreen", &cmp_extend::GetScreen},
    {"GetMousePos", &cmp_extend::GetMousePos},
};

// Properties (read-only without a setter). A typed property is one row: its name and
// the kind it finds.
constexpr Member kGetters[] = {
    {"widget", &LuaCmpExtend::GetCmp<toolkit::Widget>},
    {"luaCmp", &LuaCmpExtend::GetCmp<LuaCmp>},
    {"luaC", &LuaCmpExtend::GetCmp<LuaContainer>},
    {"anima", &LuaCmpExtend::GetCmp<AnimationAdapter>},
    {"luaBtn", &LuaCmpExtend::GetCmp<LuaButton>},
    {"cmpLua", &cmp_extend::GetCmpLua},
    {"luaSrf", &cmp_extend::GetLuaSrf},
    {"tparent", &cmp_extend::GetParentCmp, &cmp_extend::SetParent},
    {"localPosition", &cmp_extend::GetLocalPosition, &cmp_extend::SetLocalPosition},
    {"localX", &cmp_extend::GetLocalX, &cmp_extend::SetLocalX},
    {"localY", &cmp_extend::GetLocalY, &cmp_extend::SetLocalY},
    {"localZ", &cmp_extend::GetLocalZ, &cmp_extend::SetLocalZ},
    {"localScale", &cmp_extend::GetLocalScale, &cmp_extend::SetLocalScale},
    {"localEuler", &cmp_extend::GetLocalEuler, &cmp_extend::SetLocalEuler},
    {"mousePos", &cmp_extend::GetMousePos},
};

// Kept apart from the tables above because Register runs for scene objects too, and these names
// are meant for the component class alone.
constexpr Member kCmpFunctions[] = {
    {"DestructIfOnly", &cmp_extend::DestructIfOnly},
    {"DestroyOther", &cmp_extend::DestroyOther},
    {"SetActive", &cmp_extend::SetActive},
};

constexpr Member kCmpGetters[] = {
    {"activeSelf", &cmp_extend::ActiveSelf},
    {"activeInHierarchy", &cmp_extend::ActiveInHierarchy},
};

}  // namespace

void LuaCmpExtend::Register(lua_State* L) {
  script::Registrar r(L);
  for (const Member& m : kFunctions) r.Function(m.name, m.f);
  for (const Member& m : kGetters) r.Property(m.name, m.f, m.set);
}

void LuaCmpExtend::RegisterCmp(lua_State* L) {
  script::Registrar r(L);
  for (const Member& m : kCmpFunctions) r.Function(m.name, m.f);
  for (const Member& m : kCmpGetters) r.Property(m.name, m.f);
}

// Works out the answer from the receiver's kind: a matching component is its own answer, another
// component or a scene object is searched, and anything else is a receiver error.
int LuaCmpExtend::TypedLookup(lua_State* L, const engine::Type& type) {
  if (lua_gettop(L) < 1) cmp_extend::Raise(L, "GetCmp(GameObject/Component) requires at least 1 params");
  // The raw read lets a destroyed object through to the code below, which answers nil for it. A
  // null result falls to the error at the end.
  if (engine::Object* o = script::ToRawObject(L, 1)) [[likely]] {
    const bool live = !o->destroyed();
    if (o->GetType().IsA(type)) {
      if (live) {
        // Hands back the very value the script passed, with no lookup. A receiver that is the
        // second matching component on its object therefore gives itself, not the first.
        lua_pushvalue(L, 1);
      } else {
        lua_pushnil(L);
      }
      return 1;
    }
    engine::GameObject* go = nullptr;
    if (auto* c = engine::Cast<engine::Component>(o)) {
      // gameObject() is asked of live components only; a destroyed one leaves go null and ends in
      // the null push below.
      go = live ? c->gameObject() : nullptr;
    } else if (auto* g = engine::Cast<engine::GameObject>(o)) {
      go = live ? g : nullptr;
    } else {
      cmp_extend::ReceiverError(L, kTypedUsage);
    }
    script::PushObject(L, go ? go->GetComponent(type).Get() : nullptr);
    return 1;
  }
  // The function ends without a return here, so it depends on ReceiverError never coming back.
  cmp_extend::ReceiverError(L, kTypedUsage);
}

// A null pointer gives nil and an empty vector an empty table, so callers that want nil for no
// match must test for it themselves, as GetParentCmps does.
void LuaCmpExtend::PushArray(lua_State* L, const CmpRefs* array) {
  if (!array) {
    lua_pushnil(L);
    return;
  }
  script::NewTable(L, static_cast<int>(array->size()));
  int i = 0;
  for (const engine::Ref<engine::Component>& c : *array) {
    script::PushObject(L, c.Get());
    // The counter is raised before use, so the first component lands at 1 as Lua lists expect. The
    // call pops the value, which leaves the table on top for the next round and for the caller.
    lua_rawseti(L, -2, ++i);
  }
}

void LuaCmpExtend::PushList(lua_State* L, const CmpRefs* list) { PushArray(L, list); }

// The list is built on the first call and lives until the program ends. Every caller gets the same
// object, so content that must outlast another lookup has to be copied out, as GetCmpsInChilds
// does.
LuaCmpExtend::ComponentList& LuaCmpExtend::cmpList() {
  static ComponentList list;
  return list;
}

}  // namespace orlith
