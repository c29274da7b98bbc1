// platform/script/detail/classes.h
#pragma once
// Class lookups shared by the registrar and the object translator.

#include "platform/script/detail/state_data.h"

namespace script::detail {

// The class whose metatable objects of this type get: the most derived registered
// class, else the state's plain object class.
ClassInfo* ClassForType(lua_State* L, StateData& d, const engine::Type* type);

// The class of objects of no registered class, made on first use.
ClassInfo* PlainObjectClass(lua_State* L, StateData& d);
// The class of native arrays (array.h), made on first use with the plain object
// class as its base.
ClassInfo* ArrayClass(lua_State* L, StateData& d);
// Gives the freshly made array class its element access (array.cpp).
void SetUpArrayClass(lua_State* L, ClassInfo& cls);

// A class of held records (record.h) named `name`, made on first use: its
// userdata are record boxes, not object boxes, and it has no base.
ClassInfo* RecordClass(lua_State* L, StateData& d, std::string_view name);

// The instance metatable's __gc for object boxes.
int CollectObjectBox(lua_State* L);

// Drops the strong hold of up to count cached userdata (all when count is 0), so
// the ones scripts no longer reach can be collected.
void DemoteObjectCache(lua_State* L, StateData& d, size_t count);

}  // namespace script::detail
