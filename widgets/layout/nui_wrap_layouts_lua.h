// widgets/layout/nui_wrap_layouts_lua.h
#pragma once
// The script classes of the widget wrap layouts, each over its base's class:
// "NUIWrapGrid" and "NUIWrapList" over "NUIWrapView", "NUIWrapGridTag" over
// "NUIWrapGrid"; their reflected members. Entered into the script host's class
// step after "NUIWrapView", with "NUIWrapTable" over "Engine.Behaviour". The class
// block set here (by a higher layer) runs while "NUIWrapGrid" and "NUIWrapTable"
// are open; the tagged grid inherits it. Main thread, at start-up.

#include <functional>

#include "platform/script/lua.h"

namespace orlith {

void AddWrapLayoutClasses();
void SetWrapViewClassBlock(std::function<void(lua_State*)> block);

}  // namespace orlith
