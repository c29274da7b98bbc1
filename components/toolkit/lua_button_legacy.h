// components/toolkit/lua_button_legacy.h
#pragma once
// LuaButtonLegacy: the older script button of the widget toolkit. Its handlers call
// LuaCall with the function and the name of their event; the dispatch is the script
// buttons' (owner mLuaContainer, transfer mTransfer, parameter mParam).

#include <string>
#include <string_view>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"

namespace orlith {

class LuaButtonLegacy : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaButtonLegacy, engine::ScriptBehaviour)

 public:
  LuaButtonLegacy() = default;

  engine::Ref<LuaCmp> mLuaContainer;
  engine::Ref<engine::Object> mTransfer;
  HeldValue mParam;

  void LuaCall(const HeldFunction& function, std::string_view name, bool value) {
    LuaCallValue(function, name, engine::Value(value));
  }
  void LuaCall(const HeldFunction& function, std::string_view name, float value) {
    LuaCallValue(function, name, engine::Value(value));
  }
  void LuaCall(const HeldFunction& function, std::string_view name, engine::Vector2 value) {
    LuaCallValue(function, name, engine::Value(value));
  }
  // Any other value the same way.
  void LuaCallValue(const HeldFunction& function, std::string_view name, const engine::Value& value);

 protected:
  void ReleaseHeld() override;
};

}  // namespace orlith
