// components/toolkit/lua_button_legacy.h
#pragma once
// LuaButtonLegacy: the older script button of the widget toolkit. One name and one
// directly bound function per event (click, double click, press, select, drag,
// scroll, tooltip) instead of slots; the event camera's messages drive them, and a
// disabled button ignores them. A bound function wins over the name; the arguments
// are the script buttons' (the container's table, the value, the transfer, the
// parameter, each only when present).
//
// Unlike LuaButton it only joins its container's bind and dispose lists, at start
// and on a container change, without running the bind step; the container's bind
// and dispose each drop the bound functions, the names stay. Its script class
// "LuaButtonLegacy" is registered by a host that wants it (Register), not by the
// host's own list. Main thread only.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "components/core/lua_cmp.h"
#include "components/core/lua_listener.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/controls/button_color.h"
#include "platform/toolkit/label.h"

namespace orlith {

class LuaButtonLegacy : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaButtonLegacy, engine::ScriptBehaviour)

 public:
  enum class Event : int32_t { Click, DoubleClick, Press, Select, Drag, Scroll, Tooltip };
  static constexpr size_t kEventCount = 7;

  LuaButtonLegacy() = default;

  engine::Ref<LuaCmp> mLuaContainer;
  engine::Ref<toolkit::ButtonColor> mToolkitButton;
  engine::Ref<toolkit::Label> mLbl;
  engine::Ref<engine::Object> mTransfer;
  std::string mOnClick, mOnDoubleClick, mOnPress, mOnDrag, mOnSelect, mOnScroll, mOnTooltip;
  HeldFunction mOnClickFunc, mOnDoubleClickFunc, mOnDragFunc, mOnPressFunc, mOnSelectFunc, mOnScrollFunc,
      mOnTooltipFunc;
  HeldValue mParam;

  // The event's name and function fields.
  std::string& NameOf(Event e);
  HeldFunction& FunctionOf(Event e);
  // "Click", "DoubleClick", ...
  static std::string_view EventName(Event e);

  // The name (none clears it); the event's function is released.
  void SetEvent(Event e, std::optional<std::string_view> name);
  // The function (one hold taken for it by the caller's read); the name stays.
  void SetEvent(Event e, script::LuaFunctionPtr function);
  void ClearEvent();
  // Releases every bound function; the names stay.
  void OnDispose();
  void OnBindLua();
  void SetLuaCmp(engine::Ref<LuaCmp> container);

  // The dispatch of one event, without and with a value.
  void LuaCall(const HeldFunction& function, std::string_view name);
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

  // Messages of the event camera.
  void OnClick();
  void OnDoubleClick();
  void OnPress(bool pressed);
  void OnSelect(bool selected);
  void OnDrag(engine::Vector2 delta);
  void OnScroll(float delta);
  void OnTooltip(bool show);

  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  void Call(Event e, const script::Any* value);
  void Dispatch(const HeldFunction& function, std::string_view name, const script::Any* value);
  void JoinContainer();

  OwnerLists lists_;
};

}  // namespace orlith
