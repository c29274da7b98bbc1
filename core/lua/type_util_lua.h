// core/lua/type_util_lua.h
#pragma once
// The script table "TypeUtil": GetType, AddComAssembly, ForEachTypes,
// ForEachOrlithTypes, GetComAssembly, RemoveComAssembly, ClearComAssembly, over
// core/type_util.h. Types come back as the binding layer's type objects (nil for
// none), the module names as a native array of texts (indexed from 0). Main state only.

#include "platform/script/lua.h"

namespace orlith {

class TypeUtilLua {
 public:
  // Registers the table in the global module; the script host calls it once per
  // start at its place in the binding order.
  static void Register(lua_State* L);
};

}  // namespace orlith
