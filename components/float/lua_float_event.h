// components/float/lua_float_event.h
#pragma once
// LuaFloatEvent: calls one Lua function, the leave-focus handler, on every press
// outside its element while enabled. The function is bound by name in the table of
// an owning script component, or directly (which wins). Main thread only.

#include <optional>
#include <string>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "components/float/outside_press.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/transform.h"

namespace orlith {

class LuaFloatEvent : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaFloatEvent, engine::ScriptBehaviour)

 public:
  LuaFloatEvent() = default;

  engine::Ref<LuaCmp> mLuaCmp;
  std::optional<std::string> mLeaveFocus;
  engine::Ref<engine::Object> mTransfer;
  bool isLower = false;
  HeldFunction mFunc;
  engine::Ref<engine::Transform> mTrans;

  void SetListener(std::optional<std::string_view> name);
  void SetListener(script::LuaFunctionPtr function);
  void SetLuaCmp(engine::Ref<LuaCmp> owner);
  void OnBindToLua();
  void OnDispose();
  void OnGlobalPress(engine::GameObject* pressed, bool isPressed);

  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  Callback<void()> BindCallback();
  Callback<void()> DisposeCallback();

  OwnerLists lists_;
  PressSubscription press_;
};

}  // namespace orlith
