// components/toolkit/toolkit_lua_shared.h
#pragma once
// What the toolkit's script components share: the look of a button through its
// button-colour component (else its own widget), the switch of the first of that
// component, a 3-D and a 2-D collider, and the scripts' "transfer" write.

#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/script/lua.h"
#include "platform/toolkit/controls/button_color.h"

namespace orlith {

// The widget on the button's tween target, else its default colour; without a live
// button the widget on `self`'s object; none without either.
std::optional<engine::Color> ReadButtonColor(toolkit::ButtonColor* button, engine::Component& self);
// The tween target's widget (when there is one) and always the default colour; without
// a live button the widget on `self`'s object.
void WriteButtonColor(toolkit::ButtonColor* button, engine::Component& self, engine::Color color);
// The first live one of the button, a 3-D and a 2-D collider on `self`'s object: its
// switch, or none without any.
std::optional<bool> ReadButtonSwitch(toolkit::ButtonColor* button, engine::Component& self);
void WriteButtonSwitch(toolkit::ButtonColor* button, engine::Component& self, bool on);

// A script's write of a transfer at `index`: true keeps a live transfer, else makes
// `self` the transfer; false clears; an object userdata sets (one no longer alive
// clears). False for any other value, nil included: the caller raises its message.
bool WriteTransfer(lua_State* L, int index, engine::Ref<engine::Object>& transfer, engine::Object& self);

}  // namespace orlith
