// components/toolkit/toolkit_lua_extend.h
#pragma once
// ToolkitLuaExtend: hand-written members of the toolkit's script classes, beyond
// their reflected ones. Each registration function adds its keys to the class
// that is open (the components' start-up runs them from the binder's class hooks):
//   GoCmpReg's "AddWidget" (scene objects, components), UIRectReg "ChangeAnchor",
//   UIWidgetReg "BindColor", "BindDepth", "SetEnable", "depthCompare",
//   UIPanelReg "BindPanel", UITextureReg "LoadAvatar", "UnLoadAvatar",
//   UISpriteReg "BeginTimer", "EndTimer", UIScrollViewReg "ConstraintPivot",
//   "MoveTo", UIInputReg "ClearText", "SetLogic", "hasInvChar", UILabelReg
//   "GetByteIndexAtPosition", UIPopupListReg "SetData", "InsertItem",
//   "RemoveItemAt", UITweenerReg "ResetToInit", NUIRotationViewReg "items".
// Functions given too few arguments, or a first argument of the wrong kind, do
// nothing, unless they take an exact count (the binding layer's count error) or
// raise their own texts. Main thread of the main state.

#include <cstdint>

#include "platform/engine/object.h"
#include "platform/script/lua.h"

namespace orlith {

class ToolkitLuaExtend {
 public:
  ToolkitLuaExtend() = delete;

  // Orders any two values by widget depth, ascending, with non-widgets (nil
  // included) first. Two non-widgets, and two widgets of one depth, are equal, so
  // the order is a strict weak one that sorts can use.
  class UIWidgetDepthCompare final : public engine::Object {
    ENGINE_OBJECT(UIWidgetDepthCompare, engine::Object)

   public:
    // -1, 0 or 1, as x stands before, with or after y.
    static int Compare(const engine::Object* x, const engine::Object* y);
    // The one instance scripts get ("depthCompare"), made on first use.
    static UIWidgetDepthCompare* instane();
    // Its script class "ToolkitLuaExtend.UIWidgetDepthCompare": Compare(x, y).
    static void Register(lua_State* L);

   private:
    UIWidgetDepthCompare() = default;
  };

  static int AddWidget(lua_State* L);

  static void UIRectReg(lua_State* L);
  static void UIWidgetReg(lua_State* L);
  static void UIPanelReg(lua_State* L);
  static void UITextureReg(lua_State* L);
  static void UISpriteReg(lua_State* L);
  static void UIScrollViewReg(lua_State* L);
  static void UIInputReg(lua_State* L);
  static void UILabelReg(lua_State* L);
  static void UIPopupListReg(lua_State* L);
  static void UITweenerReg(lua_State* L);
  static void NUIRotationViewReg(lua_State* L);
};

}  // namespace orlith
