// components/bridges/lua_func_bridge.h
#pragma once
// Function bridges: components whose numbered entry methods, the targets of authored
// event wiring, call the function at that index of their owner's table. The family
// differs only in how many names it holds and what its entry methods are called;
// scripts see every member through the class "LuaFuncBridge". Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class LuaFuncBridge : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaFuncBridge, engine::ScriptBehaviour)

 public:
  LuaFuncBridge() = default;

  engine::Ref<LuaCmp> mLua;
  bool mTransferSelf = false;
  std::vector<std::string> mFuncName;

  virtual void OnSetFunction(int32_t index, std::string_view name);
  virtual uint8_t MaxFuncCount() const { return 1; }
  virtual void CallFunction(int32_t index);
  virtual void Clear();

  // False, nothing changed, when count is above MaxFuncCount; else the names hold at
  // least count entries.
  bool CheckFuncCount(int32_t count);
  // The names resized to exactly MaxFuncCount (a longer array is cut).
  void CheckFuncCount();
  void SetLuaCmp(engine::Ref<LuaCmp> owner);
  const script::Any& param() const { return param_.get(); }
  void set_param(script::Any value) { param_.Set(std::move(value)); }

  static void Register(lua_State* L);

 protected:
  void Start() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  HeldValue param_;
};

class LuaFuncBridge4 : public LuaFuncBridge {
  ENGINE_SCRIPT(LuaFuncBridge4, LuaFuncBridge)

 public:
  uint8_t MaxFuncCount() const override { return 4; }
  void LuaFuncOne() { CallFunction(0); }
  void LuaFuncTwo() { CallFunction(1); }
  void LuaFuncThree() { CallFunction(2); }
  void LuaFuncFour() { CallFunction(3); }
};

class LuaEventBridge2 : public LuaFuncBridge {
  ENGINE_SCRIPT(LuaEventBridge2, LuaFuncBridge)

 public:
  uint8_t MaxFuncCount() const override { return 2; }
  void LuaEventOne() { CallFunction(0); }
  void LuaEventTwo() { CallFunction(1); }
};

class LuaEventBridge4 : public LuaFuncBridge {
  ENGINE_SCRIPT(LuaEventBridge4, LuaFuncBridge)

 public:
  uint8_t MaxFuncCount() const override { return 4; }
  void LuaEventOne() { CallFunction(0); }
  void LuaEventTwo() { CallFunction(1); }
  void LuaEventThree() { CallFunction(2); }
  void LuaEventFour() { CallFunction(3); }
};

class LuaEventBridge8 : public LuaFuncBridge {
  ENGINE_SCRIPT(LuaEventBridge8, LuaFuncBridge)

 public:
  uint8_t MaxFuncCount() const override { return 8; }
  void LuaEventOne() { CallFunction(0); }
  void LuaEventTwo() { CallFunction(1); }
  void LuaEventThree() { CallFunction(2); }
  void LuaEventFour() { CallFunction(3); }
  void LuaEventFive() { CallFunction(4); }
  void LuaEventSix() { CallFunction(5); }
  void LuaEventSeven() { CallFunction(6); }
  void LuaEventEight() { CallFunction(7); }
};

}  // namespace orlith
