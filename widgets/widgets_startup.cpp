#include "widgets/widgets_startup.h"

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/toolkit_types.h"
#include "ui/ui_startup.h"
#include "widgets/assets/avatar_loader.h"
#include "widgets/assets/nui_asset_load_anim.h"
#include "widgets/assets/nui_atlas.h"
#include "widgets/assets/nui_widget_loader.h"
#include "widgets/assets/ui_tweener_adapter.h"
#include "widgets/effects/effect_widgets.h"
#include "widgets/effects/lua/effect_widgets_lua.h"
#include "widgets/effects/rich_services.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/drag_rotation_view.h"
#include "widgets/layout/mouse_event_forward.h"
#include "widgets/layout/nui_adapt.h"
#include "widgets/layout/nui_adapt_grid.h"
#include "widgets/layout/nui_input_logic.h"
#include "widgets/layout/nui_localize.h"
#include "widgets/layout/nui_rotation_drag.h"
#include "widgets/layout/nui_rotation_view.h"
#include "widgets/layout/nui_scroll_rect.h"
#include "widgets/layout/nui_scroll_rect_lua.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_item_tween.h"
#include "widgets/layout/nui_wrap_layouts_lua.h"
#include "widgets/layout/nui_wrap_list.h"
#include "widgets/layout/nui_wrap_table.h"
#include "widgets/layout/nui_wrap_view.h"
#include "widgets/layout/self_anchor.h"
#include "widgets/layout/view_clamps.h"

namespace orlith {

void EnsureWidgetTypes() {
  EnsureUiTypes();
  toolkit::EnsureToolkitTypes();
  engine::EnsureRegistered<NUIAdapt, NUIAdaptGrid, SelfAnchor, SpringAnchorRegion, ClampBackgroundView, ClampScale3D,
                           ClampCameraSize>();
  engine::EnsureRegistered<NUILabelLocalize, NUILocalize, NUIInputLogic>();
  engine::EnsureRegistered<BindLabelMaxWidth, BindPanel, BindRectCorner, BindRenderAlpha, BindRenderQueue,
                           BindWidgetColor, BindWidgetDepth, BindMinDis, BindLocalPosition, BindPosition>();
  engine::EnsureRegistered<MouseEventForward, NUIAtlas>();
  engine::EnsureRegistered<NUIAssetLoadAnim, NUIWidgetLoader>();
  LuaBinder::AddClasses("NUIWidgetLoader", &NUIWidgetLoader::Register);
  // Every widget's script class gains the loading functions (once: a hook appends).
  static const bool hooked = LuaBinder::AddHook("Toolkit.Widget", &WidgetAssetExtend::RegisterWidgetFunctions);
  (void)hooked;
  LuaBinder::AddClasses("NUIAtlas", &NUIAtlas::Register);
  engine::EnsureRegistered<AvatarLoader>();
  LuaBinder::AddClasses("AvatarLoader", &AvatarLoader::Register);
  static const bool avatarHooked =
      LuaBinder::AddHook("Toolkit.TextureWidget", &AvatarLoader::RegisterTextureWidgetFunctions);
  (void)avatarHooked;
  engine::EnsureRegistered<UITweenerAdapter, NUIPopupListAnim>();
  engine::EnsureRegistered<NUIRotationView, NUIRotationDrag>();
  LuaBinder::AddClasses("NUIRotationView", [](lua_State* L) { NUIRotationView::Register(L); });
  engine::EnsureRegistered<DragRotationView, DragRotationContents>();
  LuaBinder::AddClasses("DragRotationView", [](lua_State* L) {
    script::Registrar r(L);
    BeginReflectedClass(r, DragRotationView::StaticType(), &engine::Behaviour::StaticType());
    r.EndClass();
  });
  engine::EnsureRegistered<NUIScrollRect, NUIDragScrollRect, NUIWrapItemTween, NUIWrapView>();
  AddScrollRectClasses();
  engine::EnsureRegistered<NUIWrapGrid, NUIWrapGridTag, NUIWrapList>();
  AddWrapLayoutClasses();
  engine::EnsureRegistered<NUIWrapTable>();
}

void InstallWidgets() {
  EnsureWidgetTypes();
  RichWidgetServices::Install();
  EnsureEffectWidgetTypes();
  LuaBinder::AddClasses("EffectWidgets", &RegisterEffectWidgets);
  AddEffectWidgetLinks();
}

}  // namespace orlith
