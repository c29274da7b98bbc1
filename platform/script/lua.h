// platform/script/lua.h
#pragma once
// The LuaJIT C interface (the 5.1 API), included from one place.

#include <lua.hpp>
