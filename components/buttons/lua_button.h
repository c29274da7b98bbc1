// components/buttons/lua_button.h
#pragma once
// LuaButton: the base of buttons whose reactions are Lua. A button has a fixed set of
// event slots (its kind says how many and which events they take); each slot is
// bound to the name of a function in its owner's table, or directly to a Lua
// function, which wins. Dispatch passes, each only when present: the owner's table,
// the event's value, the transfer object and the one parameter shared by all slots.
// Scripts reach every kind through the one script class "LuaButton". Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/script/lua.h"

namespace orlith {

enum class EventKind : int32_t { Click = 0, DoubleClick = 1, Press = 2, Select = 3, BeginDrag = 4, Drag = 5, EndDrag = 6 };

// "Click", "DoubleClick", ...: the suffix of the script functions and messages.
std::string_view EventKindName(EventKind kind);

class LuaButton : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaButton, engine::ScriptBehaviour)

 public:
  LuaButton() = default;
  ~LuaButton() override;

  engine::Ref<LuaCmp> mLuaCmp;
  engine::Ref<engine::Object> mTransfer;
  // One name per slot; an authored array replaces the default one and may be shorter.
  std::vector<std::string> mFuncName;
  std::vector<HeldFunction> mFunc;

  // ---- the slots of the concrete kind
  virtual int32_t funcCount() const = 0;
  // Throws for a kind this button does not deliver.
  virtual int32_t GetEventIndex(EventKind kind) const = 0;
  virtual void OnBindToLua();
  virtual void OnDispose();
  virtual void OnClear();
  // ---- presentation: each getter pushes one value (nil here) and returns 1
  virtual int GetIsEnabled(lua_State* L);
  virtual void SetIsEnabled(bool value);
  virtual int GetButton(lua_State* L);
  virtual void SetButton(engine::Component* value);
  virtual int GetLabel(lua_State* L);
  virtual void SetLabel(engine::Component* value);
  virtual int GetText(lua_State* L);
  virtual void SetText(std::string_view text);
  virtual int GetColor(lua_State* L);
  virtual void SetColor(engine::Color color);
  virtual int GetTextColor(lua_State* L);
  virtual void SetTextColor(engine::Color color);

  // The name; the slot's function is released.
  void SetFunc(int32_t slot, std::optional<std::string_view> name);
  // The function (one hold taken for it by the caller); the name stays.
  void SetFunc(int32_t slot, script::LuaFunctionPtr function);
  void CallFunc(int32_t slot);
  void CallFunc(int32_t slot, bool value) { CallFuncValue(slot, engine::Value(value)); }
  void CallFunc(int32_t slot, engine::Vector2 value) { CallFuncValue(slot, engine::Value(value)); }
  void CallFuncValue(int32_t slot, const engine::Value& value);

  void SetLuaCmp(engine::Ref<LuaCmp> owner);
  void ClearEvent();
  const script::Any& param() const { return param_.get(); }
  void set_param(script::Any value) { param_.Set(std::move(value)); }
  const engine::Ref<engine::Object>& transfer() const { return mTransfer; }
  void set_transfer(engine::Ref<engine::Object> value) { mTransfer = std::move(value); }

  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ReleaseHeld() override;
  // "the event [Drag] not support for LuaButtonCom"
  [[noreturn]] void ThrowUnsupported(EventKind kind) const;
  // The subclasses' component properties: none clears `field`, a component of
  // kind Kind (by default the field's own) takes its place, any other kind is ignored.
  template <class Kind, class T>
  static void SetIfKind(engine::Ref<T>& field, engine::Component* value) {
    if (!value) {
      field = nullptr;
    } else if (auto* c = engine::Cast<Kind>(value)) {
      field = engine::Ref<T>(c);
    }
  }
  template <class T>
  static void SetIfKind(engine::Ref<T>& field, engine::Component* value) {
    SetIfKind<T, T>(field, value);
  }
  // The label's text, nil without a live label.
  template <class T>
  static int PushLabelText(lua_State* L, const engine::Ref<T>& label) {
    if (!label.Live()) {
      lua_pushnil(L);
    } else {
      const std::string& text = label->text();
      lua_pushlstring(L, text.data(), text.size());
    }
    return 1;
  }

 private:
  void Dispatch(int32_t slot, const script::Any* value);
  Callback<void()> BindCallback();
  Callback<void()> DisposeCallback();
  void ReleaseFunctions();

  HeldValue param_;
  OwnerLists lists_;
};

}  // namespace orlith
