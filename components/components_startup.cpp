/*
 * Wires the script components into the engine's type registry and the script host in a single
 * start-up pass. It prepares the UI and widget layers, registers the component types, and then
 * hands the binder named functions that describe classes and extra members to Lua. Those functions
 * take the Lua state as their argument, so here they are only handed over and do their work when
 * they are called with one. The last step gives the host a factory for its asset loader.
 */
#include "components/components_startup.h"

#include "components/bridges/lua_func_bridge.h"
#include "components/buttons/lua_button_ui.h"
#include "components/containers/lua_container.h"
#include "components/core/lua_asset_loader.h"
#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_app.h"
#include "components/effects/lua_effect.h"
#include "components/extend/go_cmp_reg.h"
#include "components/extend/lua_base_extend.h"
#include "components/extend/lua_cmp_extend.h"
#include "components/extend/lua_wrap_view_extend.h"
#include "components/extend/view_holders.h"
#include "components/float/lua_cmp_float.h"
#include "components/float/lua_float_event.h"
#include "components/toolkit/lua_button_legacy.h"
#include "components/toolkit/nui_lua_widget.h"
#include "components/toolkit/panel_move_lua.h"
#include "components/toolkit/toolkit_lua_button.h"
#include "components/toolkit/toolkit_lua_drag_drop_item.h"
#include "components/toolkit/toolkit_lua_effect.h"
#include "components/toolkit/toolkit_lua_extend.h"
#include "components/windows/lua_anno_button.h"
#include "components/windows/lua_ui_localize.h"
#include "components/windows/lua_win.h"
#include "host/bind_list.h"
#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "host/lua_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "ui/buttons/win_button.h"
#include "ui/effects/active_anima.h"
#include "ui/ui_startup.h"
#include "widgets/layout/nui_rotation_view.h"
#include "widgets/layout/nui_wrap_layouts_lua.h"
#include "widgets/layout/self_anchor.h"
#include "widgets/layout/view_clamps.h"
#include "widgets/widgets_startup.h"

namespace orlith {

void InstallComponents() {
  // The layers beneath go first, because later steps work with their types, such as the self
  // anchor and the rotation view.
  EnsureUiTypes();
  EnsureWidgetTypes();
  InstallWidgets();
  // A new component class belongs in one of these lists, so that a scene file naming it can find
  // it. Abstract bases such as LuaButtonUI are listed along with the kinds built on them.
  engine::EnsureRegistered<LuaCmp, LuaCmpApp, LuaCmpItem, LuaContainer, LuaScene, LuaAssetLoader, LuaOnAssetLoad,
                           LuaWin, LuaPage, LuaBaseUILocalize, LuaUITextLocalize, LuaAnnoButton>();
  engine::EnsureRegistered<LuaCmpFloat, LuaFloatEvent, LuaButton, LuaButtonUI, LuaButtonCom, LuaButtonDrag,
                           LuaButtonLegacy, ToolkitLuaButton, NUILuaWidget>();
  engine::EnsureRegistered<LuaFuncBridge, LuaFuncBridge4, LuaEventBridge2, LuaEventBridge4, LuaEventBridge8>();
  engine::EnsureRegistered<UIPanelMoveLuaEvent, LuaNUILabelLocalize>();
  engine::EnsureRegistered<ToolkitLuaDragDropItem>();
  engine::EnsureRegistered<ActiveAnima, Whirling>();
  engine::EnsureRegistered<LuaWrapViewHolder, LuaRotationViewHolder>();
  engine::EnsureReflected<LuaWin::SizeStyle>();
  // Each slot joins a name to the function that binds that class. The name is plain text, so a
  // misspelling still compiles; keep it equal to the name the host uses.
  LuaBindCustom::SetSlot("LuaCmp", &LuaCmp::Register);
  LuaBindCustom::SetSlot("LuaContainer", &LuaContainer::Register);
  LuaBindCustom::SetSlot("LuaWin", &LuaWin::Register);
  LuaBindCustom::SetSlot("LuaPage", &LuaPage::Register);
  LuaBindCustom::SetSlot("LuaButton", &LuaButton::Register);
  LuaBindCustom::SetSlot("LuaCmpFloat", &LuaCmpFloat::Register);
  LuaBindCustom::SetSlot("LuaFuncBridge", &LuaFuncBridge::Register);
  LuaBindCustom::SetSlot("LuaFloatEvent", &LuaFloatEvent::Register);
  LuaBindCustom::SetSlot("LuaEffect", &LuaEffect::Register);
  LuaBindCustom::SetSlot("LuaBaseExtend.ArrayReg", &LuaBaseExtend::ArrayReg);
  LuaBindCustom::SetSlot("NUILuaWidget", &NUILuaWidget::Register);
  LuaBindCustom::SetSlot("ToolkitLuaEffect", &ToolkitLuaEffect::Register);
  LuaBindCustom::SetSlot("ToolkitLuaDragDropItem", &ToolkitLuaDragDropItem::Register);
  // One hook serves one class name, so everything components gain is called from this single
  // function. LuaCmpExtend::Register and GoCmpReg appear again in the next hook because scene
  // objects get those members too, while RegisterCmp is for components alone.
  LuaBinder::SetHook("Engine.Component", [](lua_State* L) {
    LuaCmpExtend::Register(L);
    LuaCmpExtend::RegisterCmp(L);
    GoCmpReg(L);
  });
  LuaBinder::SetHook("Engine.GameObject", [](lua_State* L) {
    LuaCmpExtend::Register(L);
    GoCmpReg(L);
  });
  // These four classes get no slot above; this hook is where they are bound.
  LuaBinder::SetHook("AfterEngineClasses", [](lua_State* L) {
    LuaAssetLoader::Register(L);
    WinButton::Register(L);
    LuaWrapViewHolder::Register(L);
    LuaRotationViewHolder::Register(L);
  });
  // Layout widgets scripts reach, from their reflection declarations: the anchor's
  // class-wide geometry as statics of its class.
  LuaBinder::AddClasses("Orlith.Widgets", [](lua_State* L) {
    script::Registrar r(L);
    // Each class is opened from its reflection data with Behaviour as its script base, and has to
    // be closed by EndClass before the next one opens. To offer another reflected widget to
    // scripts, add its type to this list.
    for (const engine::Type* type : {&SelfAnchor::StaticType(), &ClampBackgroundView::StaticType()}) {
      BeginReflectedClass(r, *type, &engine::Behaviour::StaticType());
      r.EndClass();
    }
  });
  // The toolkit's classes gain the hand-written members, once (a hook appends).
  static const bool toolkitHooked = [] {
    // The initializer of a local static runs once per process, so a second InstallComponents skips
    // this block and does not append the same ten hooks again. The returned true has no meaning
    // beyond giving the static a value.
    const std::pair<const char*, LuaBinder::Hook> regs[] = {
        {"Toolkit.RectBase", &ToolkitLuaExtend::UIRectReg},       {"Toolkit.Widget", &ToolkitLuaExtend::UIWidgetReg},
        {"Toolkit.Panel", &ToolkitLuaExtend::UIPanelReg},         {"Toolkit.TextureWidget", &ToolkitLuaExtend::UITextureReg},
        {"Toolkit.Sprite", &ToolkitLuaExtend::UISpriteReg},       {"Toolkit.ScrollView", &ToolkitLuaExtend::UIScrollViewReg},
        {"Toolkit.InputField", &ToolkitLuaExtend::UIInputReg},    {"Toolkit.Label", &ToolkitLuaExtend::UILabelReg},
        {"Toolkit.PopupList", &ToolkitLuaExtend::UIPopupListReg}, {"Toolkit.Tweener", &ToolkitLuaExtend::UITweenerReg},
    };
    // The name picks the toolkit class and the function adds the members to it, so each pair in
    // the table must keep the two matched.
    for (const auto& [name, reg] : regs) LuaBinder::AddHook(name, reg);
    return true;
  }();
  (void)toolkitHooked;
  // This helper is needed on both sides: as an engine type here, and as a class visible to Lua
  // through the next line.
  engine::EnsureRegistered<ToolkitLuaExtend::UIWidgetDepthCompare>();
  LuaBinder::AddClasses("ToolkitLuaExtend", &ToolkitLuaExtend::UIWidgetDepthCompare::Register);
  // The rotation view's class entry again, now with its "items".
  LuaBinder::AddClasses("NUIRotationView",
                        [](lua_State* L) { NUIRotationView::Register(L, &ToolkitLuaExtend::NUIRotationViewReg); });
  // The widget wrap grid and table gain the script holder's properties.
  SetWrapViewClassBlock(&LuaWrapViewExtend::Register);
  // The host's own loader ("LUA_M.assetLoader"): the one on its object, else a new one.
  LuaManager::MakeAssetLoader() = [](engine::GameObject& go) -> engine::Ref<engine::Component> {
    // Live() also turns away an empty reference, so an object without a loader falls through to
    // AddComponent. Asking twice for the same object therefore gives the same loader while it
    // lives.
    engine::Ref<LuaAssetLoader> loader = go.GetComponent<LuaAssetLoader>();
    if (!loader.Live()) loader = go.AddComponent<LuaAssetLoader>();
    // The host receives it as a plain component, the type the factory is declared to return.
    return loader;
  };
}

}  // namespace orlith
