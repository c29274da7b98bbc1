// Changing the hierarchy: new children (empty, copied from a template, or carrying
// a component), moving an object under another parent, and render layers.

#include <string>

#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "components/extend/lua_cmp_extend.h"
#include "core/engine_extend.h"
#include "platform/engine/layers.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"

namespace orlith {

// Walks the whole subtree depth first but leaves `t` itself alone, so the caller sets that layer.
// A child without a scene object is passed over, yet its descendants are still visited. The
// recursion goes as deep as the hierarchy.
void LuaCmpExtend::SetChildLayer(engine::Transform* t, int32_t layer) {
  for (engine::Transform* child : t->children()) {
    if (engine::GameObject* go = child->gameObject()) go->set_layer(layer);
    SetChildLayer(child, layer);
  }
}

}  // namespace orlith

namespace orlith::cmp_extend {

namespace {

constexpr std::string_view kAddChild =
    "AddChild(GameObject/Component, string/GameObject/Component, string name, bool init)";
constexpr std::string_view kSetParent = "SetParent(GameObject/Component, GameObject/Component/null, bool)";
// A complete message, raised without a tail, unlike kSetParent.
constexpr std::string_view kSetParentSecond =
    "SetParent(GameObject/Component, GameObject/Component/nullm, bool) the second param must be string or "
    "GameObject/Component/null";
constexpr std::string_view kSetLayer = "SetLayer(GameObject/Component, GameObject/Component/null, bool)";
constexpr std::string_view kSetLayerSecond =
    "SetLayer(GameObject/Component, GameObject/Component/nullm, bool) the second param must be string or number or "
    "GameObject/Component";
constexpr std::string_view kFewer1 = " requires at least 1 params";
constexpr std::string_view kFewer2 = " requires at least 2 params";

// A template's name (position 3) and init flag (position 4), when given.
std::string TemplateName(lua_State* L, int top) { return top > 2 ? std::string(script::CheckString(L, 3)) : ""; }
// The flag is read only when a fourth argument is there, so leaving it out means false instead of
// an error.
bool TemplateInit(lua_State* L, int top) { return top > 3 && script::CheckBoolean(L, 4); }

// Both optional arguments are read before the copy is made, so a wrong one raises without leaving
// a new child behind. A destroyed template creates nothing and pushes a null object.
int PushCopy(lua_State* L, engine::GameObject* parent, engine::GameObject* templ, int top) {
  std::string name = TemplateName(L, top);
  const bool init = TemplateInit(L, top);
  script::PushObject(L, templ->destroyed() ? nullptr : EngineExtend::AddChild(parent, templ, std::move(name), init).Get());
  return 1;
}

// No template precedes the name in this form, so the name is at 2 and the flag at 3: AddChild(go,
// "x", true) against AddChild(go, template, "x", true).
int PushNamed(lua_State* L, engine::GameObject* parent, int top) {
  // A number gives Lua's own text of it (3 is "3").
  size_t n = 0;
  // The call turns a number into a string in its stack slot. The text belongs to Lua, so it is
  // copied, with its length, before it is moved into the new child.
  const char* s = lua_tolstring(L, 2, &n);
  std::string name(s, n);
  const bool init = top > 2 && script::CheckBoolean(L, 3);
  script::PushObject(L, EngineExtend::AddChild(parent, std::move(name), init).Get());
  return 1;
}

}  // namespace

int AddChild(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1) Raise(L, kAddChild, kFewer1);
  engine::GameObject* parent = CheckObjectReceiver(L, kAddChild).go;
  // Only a call without a second argument makes an unnamed empty child. AddChild(go, nil) has a
  // top of 2 and takes the default branch below, which creates nothing and returns no value.
  if (top == 1) {
    script::PushObject(L, EngineExtend::AddChild(parent, std::string(), false).Get());
    return 1;
  }
  switch (lua_type(L, 2)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      return PushNamed(L, parent, top);
    case LUA_TUSERDATA:
      break;
    default:
      return 0;
  }
  // The raw lookup is used because the template may be destroyed, which the branches below test
  // for themselves. Scene values are tried before types.
  engine::Object* o = script::ToRawObject(L, 2);
  if (auto* templ = engine::Cast<engine::GameObject>(o)) return PushCopy(L, parent, templ, top);
  if (auto* c = engine::Cast<engine::Component>(o)) {
    // A dead component returns no value at all, while a dead scene object goes through PushCopy
    // and returns one.
    if (c->destroyed() || !c->gameObject()) return 0;
    return PushCopy(L, parent, c->gameObject(), top);
  }
  if (const engine::Type* type = script::ToType(L, 2)) {
    std::string name = TemplateName(L, top);
    const bool init = TemplateInit(L, top);
    engine::Ref<engine::GameObject> child = EngineExtend::AddChild(parent, std::move(name), init);
    // The component is added only if the new child is still live. The script gets the child's
    // scene object, not the component.
    if (child.Live()) child->AddComponent(*type);
    script::PushObject(L, child.Get());
    return 1;
  }
  return 0;
}

int SetParent(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 2) Raise(L, kSetParent, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kSetParent);
  engine::Transform* parent = nullptr;
  // Only an explicit nil leaves the parent null. A dead or unsuitable value raises below, so a
  // stale reference cannot silently take the object out of its hierarchy.
  if (!lua_isnil(L, 2)) {
    engine::Object* o = script::ToObject(L, 2);
    if (auto* c = engine::Cast<engine::Component>(o)) {
      parent = c->transform();
    } else if (auto* go = engine::Cast<engine::GameObject>(o)) {
      parent = go->transform();
    }
    if (!parent || parent->destroyed()) Raise(L, kSetParentSecond);
  }
  // Only a real boolean is heeded. A missing, nil or other third value means true, so SetParent(a,
  // b, 0) still keeps the world placement.
  const bool worldStays = top > 2 && lua_isboolean(L, 3) ? lua_toboolean(L, 3) != 0 : true;
  // The engine refuses a parent inside the subtree with its own log line.
  t->SetParent(parent, worldStays);
  return 0;
}

int SetLayer(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kSetLayer, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kSetLayer);
  int32_t layer = 0;
  // The actual Lua type decides, so the number 5 is a layer index while the string "5" is looked
  // up as a layer name.
  switch (lua_type(L, 2)) {
    case LUA_TNUMBER:
      layer = script::CheckInteger(L, 2);
      break;
    case LUA_TSTRING:
      // An unknown name gives -1, which the engine refuses with its own log.
      layer = engine::LayerMask::NameToLayer(StringAt(L, 2));
      break;
    default: {
      engine::Object* o = script::ToObject(L, 2);
      engine::GameObject* from = nullptr;
      if (auto* c = engine::Cast<engine::Component>(o)) {
        from = c->gameObject();
      } else {
        from = engine::Cast<engine::GameObject>(o);
      }
      if (!from || from->destroyed()) Raise(L, kSetLayerSecond);
      // Any other accepted value is a component or scene object, whose current layer is copied
      // once; later changes to it do not follow.
      layer = from->layer();
    }
  }
  // The receiver's own object is set here because SetChildLayer begins with the children.
  if (engine::GameObject* go = t->gameObject()) go->set_layer(layer);
  LuaCmpExtend::SetChildLayer(t, layer);
  return 0;
}

}  // namespace orlith::cmp_extend
