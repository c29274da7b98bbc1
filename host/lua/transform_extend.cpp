/*
 * Gives transforms a Lua property per coordinate, with the template argument Axis choosing the
 * component at compile time. Setters read the whole vector, replace one entry and write the vector
 * back.
 */
#include "host/lua/transform_extend.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

template <int Axis>
int GetLocal(lua_State* L) {
  engine::Transform* t = script::CheckObject<engine::Transform>(L, 1);
  lua_pushnumber(L, t ? t->localPosition()[Axis] : 0.0f);
  return 1;
}

template <int Axis>
int SetLocal(lua_State* L) {
  script::CheckCount(L, 2);
  engine::Transform* t = script::CheckObject<engine::Transform>(L, 1);
  if (t && lua_isnumber(L, 2)) {
    // p is a copy, so the transform changes only through the setter call: at (1, 2, 3), localY = 5
    // writes (1, 5, 3).
    engine::Vector3 p = t->localPosition();
    p[Axis] = static_cast<float>(lua_tonumber(L, 2));
    t->set_localPosition(p);
  }
  return 0;
}

template <int Axis>
int GetAnchored(lua_State* L) {
  // Asks for the narrower type, although the property sits on the class shared by all transforms.
  auto* t = script::CheckObject<canvas::RectTransform>(L, 1);
  lua_pushnumber(L, t ? t->anchoredPosition()[Axis] : 0.0f);
  return 1;
}

template <int Axis>
int SetAnchored(lua_State* L) {
  script::CheckCount(L, 2);
  auto* t = script::CheckObject<canvas::RectTransform>(L, 1);
  if (t && lua_isnumber(L, 2)) {
    engine::Vector2 p = t->anchoredPosition();
    p[Axis] = static_cast<float>(lua_tonumber(L, 2));
    t->set_anchoredPosition(p);
  }
  return 0;
}

}  // namespace

// Opens no class itself: the properties join whichever class the caller has open. Axis must stay
// below the vector's size, hence no third anchored property.
void LuaTransformExtend::Register(lua_State* L) {
  script::Registrar r(L);
  r.Property("localX", GetLocal<0>, SetLocal<0>);
  r.Property("localY", GetLocal<1>, SetLocal<1>);
  r.Property("localZ", GetLocal<2>, SetLocal<2>);
  r.Property("anchoredX", GetAnchored<0>, SetAnchored<0>);
  r.Property("anchoredY", GetAnchored<1>, SetAnchored<1>);
}

}  // namespace orlith
