// core/lua/ui_math_lua.h
#pragma once
// The script table "UIMath" over core/ui_math.h. Overloads are picked by count and
// kind, as the engine's generated bindings pick them:
//   SpringLerp(strength, dt); SpringLerp(from, to, strength, dt) with from and to
//     numbers, Vector2s, Vector3s or Quaternions
//   CalculateUIRect(content), (relativeTo, content), (content, considerInactive),
//     (relativeTo, content, considerInactive), (content, considerInactive,
//     considerChildren), (relativeTo, content, considerInactive, considerChildren):
//     transforms (nil allowed) and booleans; a Rect back
//   RectEquals(Rect, Rect), MinMaxRect(Vector4) -> Rect, RectRegion(Rect) -> Vector4
//   Color32Multi(c32, Color), Color32MultiAlpha(c32, a), LinearToGammaSpace(c)
//   COLOR32_F, read-only
// 32-bit colours have no table form of their own (a Color table stands for the
// float kind), so they come back as boxed values (tostring "RGBA(100, 50, 25,
// 255)", == by channels) that keep their kind: LinearToGammaSpace of a box is the
// 32-bit form, of a Color table the float form. Where only a 32-bit colour fits, a
// Color table is taken through the rounding conversion. Anything else raises
// "invalid arguments to method: UIMath.SpringLerp" (CalculateUIRect,
// LinearToGammaSpace likewise) or the layer's type error. Rects need the
// rectangle value type (host/lua/value_type_extend.h). Main state only.

#include "platform/script/lua.h"

namespace orlith {

class UIMathLua {
 public:
  // Registers the table in the global module; the script host calls it once per
  // start at its place in the binding order.
  static void Register(lua_State* L);
};

}  // namespace orlith
