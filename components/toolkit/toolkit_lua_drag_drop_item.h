// components/toolkit/toolkit_lua_drag_drop_item.h
#pragma once
// ToolkitLuaDragDropItem: the toolkit's drag-and-drop item whose three phases call
// functions by name on a script component's table: start and move with (the table,
// the transfer when alive, the param when set), the end with the surface under the
// pointer (nil over nothing) after the table. The item's own step always runs first.
// With `dragParent` the item moves under it as the drag starts, keeping its world
// position. The item does not follow its script component's notifications.
//
// The param may hold a Lua table or function, which the item owns. It is no stored
// field, so a copy never shares the handle; a drag copy takes its source's param
// with a hold of its own, and each releases its hold when destroyed. Its script
// class "ToolkitLuaDragDropItem" comes from the host's list. Main thread only.

#include <string>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/input/drag_drop_item.h"

namespace orlith {

class ToolkitLuaDragDropItem : public toolkit::DragDropItem {
  ENGINE_SCRIPT(ToolkitLuaDragDropItem, toolkit::DragDropItem)

 public:
  ToolkitLuaDragDropItem() = default;

  engine::Ref<engine::Transform> dragParent;
  engine::Ref<LuaCmp> luaCmp;
  engine::Ref<engine::Object> transfer;
  std::string onDragDropStart;
  std::string onDragDropMove;
  std::string onDragDropEnd;
  HeldValue mParam;

  static void Register(lua_State* L);

 protected:
  void OnClone(engine::GameObject* original) override;
  void OnDragDropStart() override;
  void OnDragDropMove(engine::Vector2 delta) override;
  void OnDragDropRelease(engine::GameObject* surface) override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  void CallPhase(const std::string& name, const script::Any* surface);
};

}  // namespace orlith
