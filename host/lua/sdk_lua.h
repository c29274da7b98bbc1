// host/lua/sdk_lua.h
#pragma once
// The Lua classes of the platform-SDK module: "CoreModule_SDK" ("Init", "Instance")
// and "SDK" derived from it, whose functions call the module's operations of the
// same name (core/sdk.h) and which carries LuaSDK's "GetExt" and "SetExt"
// (host/lua_sdk.h). "shortTimeOut" and "isEnabled" read and write, "status" only
// reads. Functions with one fixed count use the binding layer's count check; those
// with a choice raise "invalid arguments to method: SDK.<name>". LuaBinder registers
// them after the engine classes. Main state, at start-up.

#include "platform/script/lua.h"

namespace orlith {

// Registers both classes in the global module of L.
void RegisterSdk(lua_State* L);

}  // namespace orlith
