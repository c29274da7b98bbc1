// components/extend/detail/handlers.h
#pragma once
// The native functions of the scene extension library, by their Lua names. Each reads
// its arguments by stack position (the receiver first) and returns its result count.

#include "platform/script/lua.h"

namespace orlith::cmp_extend {

// One object's components.
int GetCmp(lua_State* L);
int GetCmps(lua_State* L);
int AddCmp(lua_State* L);
int DesCmp(lua_State* L);
int DesCmps(lua_State* L);

// Script tables.
int GetCmpLua(lua_State* L);
int GetCmpLuas(lua_State* L);
int GetIdleLuaCmp(lua_State* L);
int GetLuaSrf(lua_State* L);

// Children and parents.
int GetCmpInChilds(lua_State* L);
int GetCmpsInChilds(lua_State* L);
int GetParentCmp(lua_State* L);
int GetParentCmps(lua_State* L);
int GetCmpInParent(lua_State* L);
int GetCmpsInParent(lua_State* L);

// Direct children.
int Child(lua_State* L);
int ChildWidget(lua_State* L);
int ChildBtn(lua_State* L);
int GetAllChild(lua_State* L);
int ChildIsActSelf(lua_State* L);
int ActChild(lua_State* L);
int ActAllChild(lua_State* L);

// Creating children, reparenting, layers.
int AddChild(lua_State* L);
int SetParent(lua_State* L);
int SetLayer(lua_State* L);

// Destroying; the activation members of components.
int Destruct(lua_State* L);
int DesChild(lua_State* L);
int DesAllChild(lua_State* L);
int DestructIfOnly(lua_State* L);
int DestroyOther(lua_State* L);
int SetActive(lua_State* L);
int ActiveSelf(lua_State* L);
int ActiveInHierarchy(lua_State* L);

// Local transform values, pointer and screen.
int GetLocalPosition(lua_State* L);
int SetLocalPosition(lua_State* L);
int GetLocalScale(lua_State* L);
int SetLocalScale(lua_State* L);
int GetLocalEuler(lua_State* L);
int SetLocalEuler(lua_State* L);
int GetLocalX(lua_State* L);
int GetLocalY(lua_State* L);
int GetLocalZ(lua_State* L);
int SetLocalX(lua_State* L);
int SetLocalY(lua_State* L);
int SetLocalZ(lua_State* L);
int GetMousePos(lua_State* L);
int GetScreen(lua_State* L);

}  // namespace orlith::cmp_extend
