/*
 * Enters the UI's types into the engine's type system and hands the script binder a function for
 * the classes that Lua uses.
 */
#include "ui/ui_startup.h"

#include "host/lua/lua_binder.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "ui/adapt/ui_adapt.h"
#include "ui/anim/animation_adapter.h"
#include "ui/input/ui_input_logic.h"
#include "ui/buttons/anno_button.h"
#include "ui/buttons/ui_button_soe.h"
#include "ui/buttons/win_button.h"
#include "ui/graphics/ui_image.h"
#include "ui/graphics/ui_mesh_lite.h"
#include "ui/graphics/ui_particle.h"
#include "ui/graphics/ui_raw_image.h"
#include "ui/graphics/ui_text.h"
#include "ui/graphics/ui_trail.h"
#include "ui/localize/base_ui_localize.h"
#include "ui/localize/ui_text_localize.h"
#include "ui/scroll/ui_scroll_rect.h"
#include "ui/wrap/ui_wrap_grid.h"
#include "ui/wrap/ui_wrap_item_tween.h"
#include "ui/wrap/ui_wrap_list.h"
#include "ui/wrap/ui_wrap_view.h"
#include "ui/sort/ui_sort.h"
#include "ui/status/status_bar.h"
#include "ui/status/ui_status_bar.h"
#include "ui/msgbox/msg_box.h"
#include "ui/msgbox/ui_msg_box.h"
#include "ui/win/page.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {

void EnsureUiTypes() {
  // The two calls take different kinds of type: Page, which page.cpp defines with
  // ENGINE_DEFINE_TYPE, goes through EnsureRegistered, and its enum PageState, defined with
  // ENGINE_DEFINE_ENUM, through EnsureReflected. A new class with a nested enum therefore needs an
  // entry in each.
  engine::EnsureRegistered<AnimationAdapter, BaseUILocalize, WinButton, AnnoButton>();
  engine::EnsureRegistered<RichGraphic, UIImage, UIRawImage, UIMeshLite, UIText, UITrail>();
  engine::EnsureReflected<UVWrapMode, UIFlip, UIImage::Type, UIImage::FillMethod>();
  engine::EnsureReflected<AnimationAdapter::PlayTag, BaseUILocalize::Style, BaseUILocalize::Text, WinButton::Action, AnnoButton::Option>();
  engine::EnsureRegistered<UIAdapt, UITextLocalize, UIInputLogic, UISortCanvasMonitor, UISortRendererMonitor, UISortCanvasBinder,
                           UISortRendererBinder, UISortRendererGroupBinder>();
  // StatusBar is defined as abstract and serves as the base; UIStatusBar is the concrete class
  // that a scene object carries.
  engine::EnsureRegistered<StatusBar, UIStatusBar, MsgBox>();
  engine::EnsureRegistered<UIMsgButton, UIMsgBox>();
  engine::EnsureRegistered<UIParticle>();
  engine::EnsureReflected<particle::ShapeStyle, particle::ValueStyle, particle::VarFloat, particle::VarColor,
                          particle::EmitShape>();
  // Script classes of the window framework, entered by the binder's class step.
  LuaBinder::AddClasses("Orlith.UI", [](lua_State* L) {
    // Being listed for the engine does not enter a class for scripts: of the types named in this
    // function, only these three are given the Lua state. The lambda captures nothing, so it stays
    // valid after this function has returned.
    AnimationAdapter::Register(L);
    Win::Register(L);
    MsgBox::Register(L);
  });
  engine::EnsureReflected<BaseUIAdapt::Style, BaseUIAdapt::Fit, BaseUIAdapt::SafeArea>();
  engine::EnsureRegistered<UIScrollRect, WrapItemTween, UIWrapItemTween, UIWrapView, UIWrapTable>();
  engine::EnsureRegistered<UIWrapGrid, UIWrapGridTag, UIWrapList>();
  engine::EnsureReflected<ScrollEvent>();
  engine::EnsureRegistered<Win, Win::WinLoader, WinRoot, Page, UIButtonSoe>();
  engine::EnsureReflected<Win::WinLevel, Win::WinState, Page::PageState>();
}

}  // namespace orlith
