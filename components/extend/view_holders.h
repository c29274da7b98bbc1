// components/extend/view_holders.h
#pragma once
// Holders that let a script drive a wrap view or a rotation view: each view call
// becomes a call of a named function of a script component's table (the table
// first, then the view when transferView is set, then the call's own arguments).
// Without a script component or with an empty name no call is made, and the holder
// answers what a view without a holder would do. A script error in a called
// function reaches the view as the script component's exception. Main thread only.

#include <string>
#include <string_view>

#include "components/core/lua_cmp.h"
#include "platform/engine/component.h"
#include "platform/script/lua.h"
#include "ui/wrap/iwrap_view.h"
#include "ui/wrap/iwrap_view_holder.h"
#include "widgets/layout/irotation_view.h"
#include "widgets/layout/irotation_view_holder.h"

namespace orlith {

class LuaWrapViewHolder : public engine::Component, public IWrapViewHolder {
  ENGINE_OBJECT(LuaWrapViewHolder, engine::Component)

 public:
  static constexpr std::string_view kScriptName = "LuaWrapViewHolder";
  engine::Ref<LuaCmp> mLuaCmp;
  bool transferView = false;
  std::string onItemInit = "OnWrapGridInitItem";
  std::string onItemAlign = "OnWrapGridAlignItem";
  std::string onRequestCount = "OnWrapGridRequestCount";

  LuaCmp* luaCmp() const { return mLuaCmp.Get(); }
  // Stores only a different component.
  void set_luaCmp(LuaCmp* cmp);

  // Fill: the function's boolean (false when it is missing); true without a call.
  bool OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) override;
  void OnWrapViewAlignItem(IWrapView* view, int32_t index) override;
  // The function's boolean (false when it is missing); false without a call.
  bool OnWrapViewRequestCount(IWrapView* view) override;

  // The script class "LuaWrapViewHolder".
  static void Register(lua_State* L);
};

class LuaRotationViewHolder : public engine::Component, public IRotationViewHolder {
  ENGINE_OBJECT(LuaRotationViewHolder, engine::Component)

 public:
  static constexpr std::string_view kScriptName = "LuaRotationViewHolder";
  engine::Ref<LuaCmp> mLuaCmp;
  bool transferView = false;
  std::string onItemInit = "OnRotationViewInitItem";
  std::string onItemAlign = "OnRotationViewAlignItem";
  std::string onDragStarted;
  std::string onDragFinished;

  LuaCmp* luaCmp() const { return mLuaCmp.Get(); }
  void set_luaCmp(LuaCmp* cmp);

  void OnRotationViewInitItem(IRotationView* view, engine::Transform* item, int32_t index) override;
  void OnRotationViewAlignItem(IRotationView* view, int32_t index) override;
  // A drag start calls onDragStarted, its end onDragFinished.
  void OnRotationViewDragStarted(IRotationView* view) override;
  void OnRotationViewDragFinished(IRotationView* view) override;

  // The script class "LuaRotationViewHolder".
  static void Register(lua_State* L);
};

}  // namespace orlith
