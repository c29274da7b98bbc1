// components/extend/lua_cmp_extend.h
#pragma once
// LuaCmpExtend: the scene extension library, the members that every component and
// scene object answers in scripts (find, add and remove components by type name or
// type value, reach script tables, search children and parents, reach, create,
// move and destroy children, read and write local transform values).
//
// Register adds them to the class the binding layer has open; the components'
// start-up calls it while "Engine.Component" and again while "Engine.GameObject" is
// open, so a transform's own members of the same names stay first for transforms.
//
// The list-based lookups share one scratch list of components (cmpList()). Every
// fill or clear bumps its version, so a walk that hands control to a script (a class
// test) sees the list change under it and ends with a script error instead of
// reading a list that was refilled.
//
// Main thread of the main state only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/script/lua.h"

namespace orlith {

class LuaCmpExtend {
 public:
  using CmpRefs = std::vector<engine::Ref<engine::Component>>;

  // The scratch list. Its content between two calls means nothing.
  class ComponentList {
   public:
    const CmpRefs& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    // Replaces the content with the object's components of the type (derived included).
    void Fill(const engine::GameObject& go, const engine::Type& type) {
      go.GetComponents(type, items_);
      ++version_;
    }
    void Clear() {
      items_.clear();
      ++version_;
    }
    uint64_t version() const { return version_; }

   private:
    friend class LuaCmpExtend;
    ComponentList() { items_.reserve(8); }
    CmpRefs items_;
    uint64_t version_ = 0;
  };

  // Adds the functions and properties to the open class.
  static void Register(lua_State* L);
  // The members that components answer for their scene object ("SetActive",
  // "activeSelf", ...); only while the component class is open, after Register.
  static void RegisterCmp(lua_State* L);

  // Puts every descendant of t on the layer, depth first in child order.
  static void SetChildLayer(engine::Transform* t, int32_t layer);

  // The typed property handler: the receiver at position 1 (a T, a component or a
  // scene object) gives the first T on its object; a destroyed receiver gives nil.
  template <class T>
  static int GetCmp(lua_State* L) {
    return TypedLookup(L, T::StaticType());
  }

  // A new table holding the objects at 1..n, with room for exactly n; nil for none.
  static void PushArray(lua_State* L, const CmpRefs* array);
  static void PushList(lua_State* L, const CmpRefs* list);

  static ComponentList& cmpList();

 private:
  static int TypedLookup(lua_State* L, const engine::Type& type);
};

}  // namespace orlith
