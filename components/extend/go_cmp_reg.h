// components/extend/go_cmp_reg.h
#pragma once
// The widget toolkit's additions to the classes of components and scene objects,
// run right after LuaCmpExtend::Register on each: "widget" once more, through the
// same typed lookup, and "AddWidget" (ToolkitLuaExtend). Main thread, at start-up.

#include "platform/script/lua.h"

namespace orlith {

void GoCmpReg(lua_State* L);

}  // namespace orlith
