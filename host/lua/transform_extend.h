// host/lua/transform_extend.h
#pragma once
// LuaTransformExtend: single-coordinate properties on the Lua class of transforms,
// so scripts read or set one coordinate without building a vector:
//   localX, localY, localZ   one component of the local position (any transform)
//   anchoredX, anchoredY     one component of the anchored position (rectangle
//                            transforms; another transform is a type error)
// Reading a missing or destroyed transform gives 0. Writing takes exactly the
// receiver and the value; a value that is no number (or numeric text), or a
// missing transform, changes nothing and raises nothing. Main thread only.

#include "platform/script/lua.h"

namespace orlith {

struct LuaTransformExtend {
  // Adds the properties to the class being registered (the transform class, just
  // before it is closed).
  static void Register(lua_State* L);
};

}  // namespace orlith
