#include "components/components_startup.h"

#include "components/containers/lua_container.h"
#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_app.h"
#include "host/bind_list.h"
#include "platform/engine/type.h"

namespace orlith {

void InstallComponents() {
  engine::EnsureRegistered<LuaCmp, LuaCmpApp, LuaCmpItem, LuaContainer, LuaScene>();
  LuaBindCustom::SetSlot("LuaCmp", &LuaCmp::Register);
  LuaBindCustom::SetSlot("LuaContainer", &LuaContainer::Register);
}

}  // namespace orlith
