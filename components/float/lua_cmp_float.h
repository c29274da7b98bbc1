// components/float/lua_cmp_float.h
#pragma once
// LuaCmpFloat: a script component for floating content that learns of presses
// outside its own object (and the objects below it) while enabled. The listener is
// a Lua function bound directly (which wins) or a function of the component's own
// table named by text. Main thread only.

#include <optional>
#include <string>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "components/float/outside_press.h"
#include "platform/engine/transform.h"

namespace orlith {

class LuaCmpFloat : public LuaCmp {
  ENGINE_SCRIPT(LuaCmpFloat, LuaCmp)

 public:
  LuaCmpFloat() = default;

  // The table function called on an outside press; an empty text counts as none.
  std::optional<std::string> mLeaveFocus;
  // Presses on objects whose panel is drawn above this component's panel are ignored.
  bool isLower = false;
  HeldFunction mFunc;
  engine::Ref<engine::Transform> mTrans;

  // By name: the function listener is released.
  void SetListener(std::optional<std::string_view> name);
  // A function: kept unless it is the one held (one hold taken by the caller).
  void SetListener(script::LuaFunctionPtr function);
  void OnGlobalPress(engine::GameObject* pressed, bool isPressed);

  void OnBindLua() override;
  void OnDispose() override;

  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  PressSubscription press_;
};

}  // namespace orlith
