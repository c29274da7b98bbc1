// components/toolkit/lua_button_legacy.cpp
#include "components/toolkit/lua_button_legacy.h"

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaButtonLegacy, "Orlith.LuaButtonLegacy", "Orlith.Components")

ENGINE_REFLECT(LuaButtonLegacy) {
  r.Field("mLuaContainer", &LuaButtonLegacy::mLuaContainer);
  r.Field("mTransfer", &LuaButtonLegacy::mTransfer);
}

void LuaButtonLegacy::ReleaseHeld() {
  mLuaContainer = nullptr;
  mTransfer = nullptr;
  mParam.Release();
  engine::ScriptBehaviour::ReleaseHeld();
}

void LuaButtonLegacy::LuaCallValue(const HeldFunction& function, std::string_view name, const engine::Value& value) {
  script::Any v;
  v.value = value;
  engine::Ref<LuaButtonLegacy> keep(this);
  LuaDispatch{.function = &function,
              .name = name,
              .owner = mLuaContainer.Get(),
              .value = &v,
              .transfer = mTransfer.Get(),
              .param = mParam.IsSet() ? &mParam.get() : nullptr,
              .deadWarning = "LuaButtonLegacy Func not alive"}
      .Run();
}

}  // namespace orlith
