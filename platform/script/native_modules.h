// platform/script/native_modules.h
#pragma once
// The native modules every state gets: "cjson", "cjson.safe" and "lpeg" (the
// system's modules, linked statically), "struct" and "pb" (ours).

#include "platform/script/lua.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace script {

// "struct": pack(fmt, ...), unpack(fmt, bytes [, pos]), size(fmt).
int OpenStruct(lua_State* L);
// "pb": load(descriptorSetBytes), encode(messageName, table), decode(messageName, bytes).
int OpenPb(lua_State* L);

// Runs each opener and stores its module in package.loaded under its name, so
// `require` finds it: "pb", "struct", "lpeg", "cjson", "cjson.safe".
void OpenNativeModules(lua_State* L);

}  // namespace script
