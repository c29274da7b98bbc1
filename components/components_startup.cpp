#include "components/components_startup.h"

#include "components/bridges/lua_func_bridge.h"
#include "components/buttons/lua_button_ui.h"
#include "components/containers/lua_container.h"
#include "components/effects/lua_effect.h"
#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_app.h"
#include "components/extend/go_cmp_reg.h"
#include "components/extend/lua_base_extend.h"
#include "components/extend/lua_cmp_extend.h"
#include "components/float/lua_cmp_float.h"
#include "components/float/lua_float_event.h"
#include "components/toolkit/lua_button_legacy.h"
#include "host/bind_list.h"
#include "host/lua/lua_binder.h"
#include "ui/effects/active_anima.h"
#include "platform/engine/type.h"

namespace orlith {

void InstallComponents() {
  engine::EnsureRegistered<LuaCmp, LuaCmpApp, LuaCmpItem, LuaContainer, LuaScene, LuaCmpFloat, LuaFloatEvent, LuaButton, LuaButtonUI,
                           LuaButtonCom, LuaButtonDrag, LuaButtonLegacy>();
  engine::EnsureRegistered<LuaFuncBridge, LuaFuncBridge4, LuaEventBridge2, LuaEventBridge4, LuaEventBridge8>();
  engine::EnsureRegistered<ActiveAnima, Whirling>();
  LuaBindCustom::SetSlot("LuaCmp", &LuaCmp::Register);
  LuaBindCustom::SetSlot("LuaContainer", &LuaContainer::Register);
  LuaBindCustom::SetSlot("LuaButton", &LuaButton::Register);
  LuaBindCustom::SetSlot("LuaCmpFloat", &LuaCmpFloat::Register);
  LuaBindCustom::SetSlot("LuaFuncBridge", &LuaFuncBridge::Register);
  LuaBindCustom::SetSlot("LuaEffect", &LuaEffect::Register);
  LuaBindCustom::SetSlot("LuaFloatEvent", &LuaFloatEvent::Register);
  LuaBindCustom::SetSlot("LuaBaseExtend.ArrayReg", &LuaBaseExtend::ArrayReg);
  for (const char* cls : {"Engine.Component", "Engine.GameObject"}) {
    LuaBinder::SetHook(cls, [](lua_State* L) {
      LuaCmpExtend::Register(L);
      GoCmpReg(L);
    });
  }
}

}  // namespace orlith
