// widgets/effects/lua/effect_widgets_lua.h
#pragma once
// The effect widgets' script classes, bound from their reflection under their
// script names: "NUIRichWidget" (the rich parameters; the toolkit's sprites carry
// them too), "UIRepeat", "TweenFade", "TweenMove", "UISpriteTimer", "NUIParticle" and
// "UIMeshTexture"; "UICloth" and its tracks "UICloth.PointFrame".
// Main thread, while a state is bound.

struct lua_State;

namespace orlith {

void RegisterEffectWidgets(lua_State* L);

}  // namespace orlith
