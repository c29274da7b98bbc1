// components/extend/lua_base_extend.h
#pragma once
// LuaBaseExtend: the scripts' native arrays get "length" (0 off arrays) and
// "IndexAvailable"; native bindings get readers that turn a stack argument (a scene
// object or any component) into the scene object or a component of a wanted kind.
// The readers return none for values they cannot use and leave the meaning to their
// caller; the one value they refuse is a destroyed component asked for its object,
// which raises a script error naming GetGo. Main thread.

#include "platform/engine/game_object.h"
#include "platform/script/lua.h"

namespace orlith {

struct LuaBaseExtend {
  // Adds "IndexAvailable" and "length" to the class of native arrays.
  static void ArrayReg(lua_State* L);

  // A live scene object gives itself, a live component its object; nothing else does.
  static engine::GameObject* GetGo(lua_State* L, int index);
  // A live T gives itself; a live component or scene object its object's first T.
  template <class T>
  static T* GetCmp(lua_State* L, int index) {
    return static_cast<T*>(FindCmp(L, index, T::StaticType(), false));
  }
  // As GetCmp, adding a T to the object when it has none.
  template <class T>
  static T* GetOrAddCmp(lua_State* L, int index) {
    return static_cast<T*>(FindCmp(L, index, T::StaticType(), true));
  }

 private:
  static engine::Component* FindCmp(lua_State* L, int index, const engine::Type& type, bool add);
};

}  // namespace orlith
