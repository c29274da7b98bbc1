/*
 * Picks UIMath overloads for scripts from the argument count and the kind of each value, then
 * pushes the result in a matching script form. The small predicates only test and never raise,
 * which lets the overload chains try one shape after another; the Check functions convert and may
 * raise. 32-bit colours travel as boxed values so that they stay distinct from Color tables on the
 * way in and out.
 */
#include "core/lua/ui_math_lua.h"

#include <optional>

#include "core/ui_math.h"
#include "platform/engine/transform.h"
#include "platform/engine/value.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"

namespace orlith {

namespace {

constexpr const char* kTable = "UIMath";

// Compares the tag itself, so a string holding digits does not select a number overload.
bool IsNumber(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
float ToFloat(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }

// nil, or a transform (destroyed ones included: they read as none).
bool IsTransform(lua_State* L, int index) {
  // nil has to match here because scripts may pass it in place of a transform.
  if (lua_isnil(L, index)) return true;
  // The raw object is used for the kind test, so a destroyed transform still selects its overload
  // instead of failing the match.
  return engine::Cast<engine::Transform>(script::ToRawObject(L, index)) != nullptr;
}
const engine::Transform* ToTransform(lua_State* L, int index) {
  return script::CheckObject<engine::Transform>(L, index);
}

bool IsBoolean(lua_State* L, int index) { return lua_type(L, index) == LUA_TBOOLEAN; }

// Gives nullopt both for a value that is not a box and for a box of another kind, so callers can
// go on to try other forms.
std::optional<engine::Color32> ToBoxedColor32(lua_State* L, int index) {
  const engine::Value* boxed = script::detail::ToValueBox(L, index);
  if (!boxed || boxed->code() != engine::TypeCode::Color32) return std::nullopt;
  return boxed->To<engine::Color32>();
}
// A box is taken unchanged, a Color table is converted, and anything else raises.
engine::Color32 CheckColor32(lua_State* L, int index) {
  if (std::optional<engine::Color32> c = ToBoxedColor32(L, index)) return *c;
  if (script::ValueTypeOf(L, index) == script::ValueTypeCode::Color)
    return engine::Color32(script::CheckColor(L, index));
  script::TypeError(L, index, "Color32");
}
void PushColor32(lua_State* L, engine::Color32 c) { script::PushBoxed(L, engine::Value(c)); }

// Serves the three value types; SpringLerp has already matched kinds 1 and 2 and the numbers at 3
// and 4 before it gets here.
template <class T, T (*Check)(lua_State*, int)>
int SpringLerpOf(lua_State* L) {
  script::Push(L, UIMath::SpringLerp(Check(L, 1), Check(L, 2), ToFloat(L, 3), ToFloat(L, 4)));
  return 1;
}

int SpringLerp(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 2 && IsNumber(L, 1) && IsNumber(L, 2)) {
    lua_pushnumber(L, UIMath::SpringLerp(ToFloat(L, 1), ToFloat(L, 2)));
    return 1;
  }
  // The last two arguments are numbers in every four-argument form, so they are tested once and
  // only the first pair decides the type.
  if (n == 4 && IsNumber(L, 3) && IsNumber(L, 4)) {
    if (IsNumber(L, 1) && IsNumber(L, 2)) {
      lua_pushnumber(L, UIMath::SpringLerp(ToFloat(L, 1), ToFloat(L, 2), ToFloat(L, 3), ToFloat(L, 4)));
      return 1;
    }
    const int kind = script::ValueTypeOf(L, 1);
    // Both ends must be of one kind: a Vector2 with a Vector3 skips the switch and reaches the
    // error at the end.
    if (kind == script::ValueTypeOf(L, 2)) {
      switch (kind) {
        case script::ValueTypeCode::Vector2: return SpringLerpOf<engine::Vector2, script::CheckVector2>(L);
        case script::ValueTypeCode::Vector3: return SpringLerpOf<engine::Vector3, script::CheckVector3>(L);
        case script::ValueTypeCode::Quaternion:
          return SpringLerpOf<engine::Quaternion, script::CheckQuaternion>(L);
        default: break;
      }
    }
  }
  script::InvalidArguments(L, kTable, "SpringLerp");
}

// Argument 2 settles the ambiguous counts. With three arguments, (a, true, false) is content plus
// two flags, while (a, b, true) is relativeTo, content and one flag. As nil passes for a
// transform, (nil, nil) takes the two-transform form.
int CalculateUIRect(lua_State* L) {
  const int n = lua_gettop(L);
  engine::Rect r;
  if (n == 1 && IsTransform(L, 1)) {
    r = UIMath::CalculateUIRect(ToTransform(L, 1));
  } else if (n == 2 && IsTransform(L, 1) && IsBoolean(L, 2)) {
    r = UIMath::CalculateUIRect(ToTransform(L, 1), lua_toboolean(L, 2) != 0);
  } else if (n == 2 && IsTransform(L, 1) && IsTransform(L, 2)) {
    r = UIMath::CalculateUIRect(ToTransform(L, 1), ToTransform(L, 2));
  } else if (n == 3 && IsTransform(L, 1) && IsBoolean(L, 2) && IsBoolean(L, 3)) {
    r = UIMath::CalculateUIRect(ToTransform(L, 1), lua_toboolean(L, 2) != 0, lua_toboolean(L, 3) != 0);
  } else if ((n == 3 || n == 4) && IsTransform(L, 1) && IsTransform(L, 2) && IsBoolean(L, 3) &&
             (n == 3 || IsBoolean(L, 4))) {
    // When the fourth argument is absent, considerChildren is passed as true: (a, b, false) acts
    // as (a, b, false, true).
    r = UIMath::CalculateUIRect(ToTransform(L, 1), ToTransform(L, 2), lua_toboolean(L, 3) != 0,
                                n == 3 || lua_toboolean(L, 4) != 0);
  } else {
    script::InvalidArguments(L, kTable, "CalculateUIRect");
  }
  script::PushValue(L, r);
  return 1;
}

int RectEquals(lua_State* L) {
  script::CheckCount(L, 2);
  lua_pushboolean(L, UIMath::RectEquals(script::CheckValue<engine::Rect>(L, 1), script::CheckValue<engine::Rect>(L, 2)));
  return 1;
}

int MinMaxRect(lua_State* L) {
  script::CheckCount(L, 1);
  script::PushValue(L, UIMath::MinMaxRect(script::CheckVector4(L, 1)));
  return 1;
}

int RectRegion(lua_State* L) {
  script::CheckCount(L, 1);
  script::Push(L, UIMath::RectRegion(script::CheckValue<engine::Rect>(L, 1)));
  return 1;
}

int Color32Multi(lua_State* L) {
  script::CheckCount(L, 2);
  // Only the first operand may be a box; the multiplier has to be a float Color. The product goes
  // back as a box.
  PushColor32(L, UIMath::Color32Multi(CheckColor32(L, 1), script::CheckColor(L, 2)));
  return 1;
}

int Color32MultiAlpha(lua_State* L) {
  script::CheckCount(L, 2);
  PushColor32(L, UIMath::Color32MultiAlpha(CheckColor32(L, 1), static_cast<float>(script::CheckNumber(L, 2))));
  return 1;
}

// The result keeps the kind of the input, box for box and Color for Color, so a script can chain
// calls without a change of precision. A wrong count or another kind falls through to the error.
int LinearToGammaSpace(lua_State* L) {
  if (lua_gettop(L) == 1) {
    if (std::optional<engine::Color32> c = ToBoxedColor32(L, 1)) {
      PushColor32(L, UIMath::LinearToGammaSpace(*c));
      return 1;
    }
    if (script::ValueTypeOf(L, 1) == script::ValueTypeCode::Color) {
      script::Push(L, UIMath::LinearToGammaSpace(script::CheckColor(L, 1)));
      return 1;
    }
  }
  script::InvalidArguments(L, kTable, "LinearToGammaSpace");
}

int Color32F(lua_State* L) {
  lua_pushnumber(L, UIMath::COLOR32_F);
  return 1;
}

}  // namespace

void UIMathLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib(kTable);
  r.Function("SpringLerp", SpringLerp);
  r.Function("CalculateUIRect", CalculateUIRect);
  r.Function("RectEquals", RectEquals);
  r.Function("MinMaxRect", MinMaxRect);
  r.Function("RectRegion", RectRegion);
  r.Function("Color32Multi", Color32Multi);
  r.Function("Color32MultiAlpha", Color32MultiAlpha);
  r.Function("LinearToGammaSpace", LinearToGammaSpace);
  // Registered with a getter alone, which is what makes it read-only for scripts.
  r.StaticProperty("COLOR32_F", Color32F);
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
