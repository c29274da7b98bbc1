// platform/script/detail/embedded.h
#pragma once
// The layer's own Lua modules, compiled in from platform/script/lua/*.lua.

#include <cstddef>
#include <span>

namespace script::detail {

struct EmbeddedScript {
  const char* name;  // file name without extension, e.g. "vector3"
  const char* source;
  size_t size;
};

// Sorted by name. The names carry a two-digit prefix that fixes the run order.
std::span<const EmbeddedScript> EmbeddedScripts();

}  // namespace script::detail
