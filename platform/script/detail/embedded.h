// platform/script/detail/embedded.h
#pragma once
// The layer's own Lua modules, compiled in from platform/script/lua/*.lua as
// bytecode with debug information (tools/compile_chunks.cpp).

#include <cstddef>
#include <span>
#include <string_view>

struct lua_State;

namespace script::detail {

struct EmbeddedScript {
  const char* name;  // file name without extension, e.g. "vector3"
  const char* chunk;  // the bytecode, loadable by luaL_loadbuffer
  size_t size;
};

// Sorted by name.
std::span<const EmbeddedScript> EmbeddedScripts();

// Loads the named module (chunk name "@<name>.lua") and runs it, leaving nresults
// values; a missing module or a failure throws ScriptError.
void RunEmbedded(lua_State* L, std::string_view name, int nresults);

}  // namespace script::detail
