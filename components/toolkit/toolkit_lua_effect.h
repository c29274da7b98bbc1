// components/toolkit/toolkit_lua_effect.h
#pragma once
// ToolkitLuaEffect: the widget toolkit's share of the scripts' "EF": show and hide
// transitions (fade, slide, scale), toolkit tweens of position, scale, rotation,
// alpha and volume, spring moves, sprite flips and timers, animation and frame
// playback, typed text, scroll-view moves, clip-move subscriptions and the binders
// that make a widget follow another's colour, depth or rectangle. Register reopens
// "EF" and adds its keys beside what is there. The target of every function is a
// scene object or a component (standing for its object); a missing or destroyed
// target does nothing. Main thread only.

#include "platform/script/lua.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "platform/toolkit/tweeners/tweener.h"

namespace orlith {

class ToolkitLuaEffect {
  static void OnTweenOut();

 public:
  // Reopens "EF" (made when no one has yet) and adds the keys.
  static void Register(lua_State* L);

  // The one finish entry of every scale transition, handed to scripts too: a
  // tweener that finishes with it at progress 0 or less hides its object.
  static inline const toolkit::Tweener::Callback _OnTweenOut = toolkit::Tweener::MakeCallback(&OnTweenOut);

  // The scale transition: plays the object's scale tweener in or out from where it
  // stands (its start and end scales are its own), at once for a duration of 0 or
  // less, and shows or hides the object. Null without a tweener.
  static toolkit::TweenScale* ScaleIO(engine::GameObject* go, bool in, float duration, float delay);
};

}  // namespace orlith
