/*
 * Adds two members to the script class of native arrays and reads stack arguments as scene objects
 * or components. The index test narrows a script number to 32 bits and compares it with the
 * array's length, counting from zero. GetGo and FindCmp both cast the raw engine object step by
 * step; FindCmp does the work behind the header's GetCmp and GetOrAddCmp templates, which differ
 * only in its add flag.
 */
#include "components/extend/lua_base_extend.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

int Length(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(script::ArrayLength(L, 1)));
  return 1;
}

// Truncation toward zero that saturates at the ends of the 32-bit range, as the
// scripts' index test always did: +inf lands on the most negative value.
int32_t IndexOf(double n) {
  constexpr double kLimit = 2147483648.0;  // 2^31
  // Has to come before the limit test, which infinity would also pass and so turn into the largest
  // index.
  if (n == std::numeric_limits<double>::infinity()) return std::numeric_limits<int32_t>::min();
  if (n >= kLimit) return std::numeric_limits<int32_t>::max();
  if (n <= -kLimit) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

int IndexAvailable(lua_State* L) {
  if (!script::IsArray(L, 1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  const double n = script::CheckNumber(L, 2);
  // NaN fails every comparison in IndexOf and would reach its cast, whose result is undefined.
  if (std::isnan(n)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  const int64_t index = IndexOf(n);
  // For a length of 3, 2.9 truncates to 2 and is available, -0.5 truncates to 0 and is too, while
  // 3 and -1 are not.
  lua_pushboolean(L, index >= 0 && static_cast<uint64_t>(index) < script::ArrayLength(L, 1));
  return 1;
}

}  // namespace

void LuaBaseExtend::ArrayReg(lua_State* L) {
  script::Registrar r(L);
  r.BeginArrayClass();
  r.Function("IndexAvailable", &IndexAvailable);
  r.Property("length", &Length);
  r.EndClass();
}

engine::GameObject* LuaBaseExtend::GetGo(lua_State* L, int index) {
  engine::Object* o = script::ToRawObject(L, index);
  if (auto* go = engine::Cast<engine::GameObject>(o)) return go->destroyed() ? nullptr : go;
  if (auto* c = engine::Cast<engine::Component>(o)) {
    if (c->destroyed()) {
      script::RaiseError(L, "LuaBaseExtend.GetGo: the component at argument " + std::to_string(index) +
                                " (" + std::string(c->GetType().Name()) + ") is destroyed");
    }
    return c->gameObject();
  }
  return nullptr;
}

engine::Component* LuaBaseExtend::FindCmp(lua_State* L, int index, const engine::Type& type, bool add) {
  engine::Object* o = script::ToObject(L, index);
  if (!o) return nullptr;
  // The argument itself wins over a lookup: given the second of two matching components on one
  // object, that second one comes back. The cast is unchecked, so type must be a component kind.
  if (o->GetType().IsA(type)) return static_cast<engine::Component*>(o);
  engine::GameObject* go = nullptr;
  if (auto* c = engine::Cast<engine::Component>(o)) {
    go = c->gameObject();
  } else {
    go = engine::Cast<engine::GameObject>(o);
  }
  if (!go || go->destroyed()) return nullptr;
  if (engine::Component* found = go->GetComponent(type).Get()) return found;
  return add ? go->AddComponent(type).Get() : nullptr;
}

}  // namespace orlith
