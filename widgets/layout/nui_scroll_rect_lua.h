// widgets/layout/nui_scroll_rect_lua.h
#pragma once
// The script classes "NUIScrollRect", "NUIDragScrollRect" and "NUIWrapView": their
// reflected members; the scroll rect's events onValueChanged (a Vector2) and
// scrollEvent (the event type's number), which take Lua functions with
// `sr.ev = sr.ev + f` and give them up with `sr.ev = sr.ev - f`; the wrap view's
// `holder` (an object that is a wrap-view holder, or nil) and EachItem(f). Entered
// into the script host's class step; main thread, at start-up.

namespace orlith {

void AddScrollRectClasses();

}  // namespace orlith
