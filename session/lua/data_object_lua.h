// session/lua/data_object_lua.h
#pragma once
// Data objects and data arrays as Lua values: a full userdata holding a shared
// handle, so the object lives as long as Lua or the session needs it. Scripts pass
// them back to the session's functions ("So2Json", "SoGetDat", login data); they
// have no members of their own. tostring gives the object's dump.
//
// The metatables are made per state on first use. Main thread of the state.

#include "platform/net/data_object.h"
#include "platform/script/lua.h"

namespace orlith::data_object_lua {

// Nil for null.
void PushDataObject(lua_State* L, net::DataObjectPtr object);
// A registry reference of the data-object metatable (made if it is not yet), for a
// caller that pushes objects often; it owns the reference (luaL_unref).
int RefObjectMeta(lua_State* L);
// PushDataObject with the metatable found by that reference, not looked up.
void PushDataObject(lua_State* L, net::DataObjectPtr object, int metaRef);
void PushDataArray(lua_State* L, net::DataArrayPtr array);
// The object of a data-object userdata; null for anything else.
net::DataObjectPtr ToDataObject(lua_State* L, int index);
net::DataArrayPtr ToDataArray(lua_State* L, int index);
// Nil (or no value) gives null; a data object; anything else raises
// "DataObject expected, got {found}".
net::DataObjectPtr CheckDataObject(lua_State* L, int index);

}  // namespace orlith::data_object_lua
