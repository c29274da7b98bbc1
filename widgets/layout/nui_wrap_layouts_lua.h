// widgets/layout/nui_wrap_layouts_lua.h
#pragma once
// The script classes of the widget wrap layouts, each over its base's class:
// "NUIWrapGrid" and "NUIWrapList" over "NUIWrapView", "NUIWrapGridTag" over
// "NUIWrapGrid"; their reflected members. Entered into the script host's class
// step after "NUIWrapView"; main thread, at start-up.

namespace orlith {

void AddWrapLayoutClasses();

}  // namespace orlith
