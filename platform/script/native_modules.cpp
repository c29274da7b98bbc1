#include "platform/script/native_modules.h"

namespace script {

void OpenNativeModules(lua_State* L) {
  const struct { const char* name; lua_CFunction open; } modules[] = {
      {"pb", OpenPb}, {"struct", OpenStruct}, {"lpeg", luaopen_lpeg},
      {"cjson", luaopen_cjson}, {"cjson.safe", luaopen_cjson_safe}};
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  for (const auto& m : modules) {
    lua_pushcfunction(L, m.open);
    lua_pushstring(L, m.name);
    lua_call(L, 1, 1);
    lua_setfield(L, -2, m.name);
  }
  lua_pop(L, 1);
}

}  // namespace script
