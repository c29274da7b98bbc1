// debug/lua/hud_lua.h
#pragma once
// The script classes of the screen text overlay: "HUD" (AddElement, GetElement,
// RemoveElement, SetScreen; screen and elementCount read-only, font and
// fpsUpdateInterval read/write), "HUD.Element" (New; hide, color, effectColor,
// style, content, pivot, offset, scale, effect, effectOffset) and the enumeration
// tables "HUD.Style" and "HUD.Effect". Argument shapes outside the listed forms
// raise "invalid arguments to method: HUD.<name>" ("invalid arguments to ctor
// method: HUD.Element.New"). Main state only.

#include "platform/script/lua.h"

namespace orlith {

class HudLua {
 public:
  // Registers the classes in the global module; the script host calls it once per
  // start at its place in the binding order.
  static void Register(lua_State* L);
};

}  // namespace orlith
