// components/toolkit/toolkit_lua_button.h
#pragma once
// ToolkitLuaButton: the script button of the widget toolkit. The event camera's
// click, double click, press, select and drag messages feed its five slots; a
// disabled button ignores them (scripts can still fire its events). It shows
// through a button-colour component and a label, found on its object at wake.

#include "components/buttons/lua_button.h"
#include "platform/toolkit/controls/button_color.h"
#include "platform/toolkit/label.h"

namespace orlith {

class ToolkitLuaButton : public LuaButton {
  ENGINE_SCRIPT(ToolkitLuaButton, LuaButton)

 public:
  static constexpr int32_t IDX_CLICK = 0;
  static constexpr int32_t IDX_DOUBLE_CLICK = 1;
  static constexpr int32_t IDX_PRESS = 2;
  static constexpr int32_t IDX_SELECT = 3;
  static constexpr int32_t IDX_DRAG = 4;

  engine::Ref<toolkit::ButtonColor> mButton;
  engine::Ref<toolkit::Label> mLbl;

  int32_t funcCount() const override { return 5; }
  int32_t GetEventIndex(EventKind kind) const override;

  int GetIsEnabled(lua_State* L) override;
  void SetIsEnabled(bool value) override;
  int GetButton(lua_State* L) override;
  void SetButton(engine::Component* value) override;
  int GetLabel(lua_State* L) override;
  void SetLabel(engine::Component* value) override;
  int GetText(lua_State* L) override;
  void SetText(std::string_view text) override;
  int GetColor(lua_State* L) override;
  void SetColor(engine::Color color) override;
  int GetTextColor(lua_State* L) override;
  void SetTextColor(engine::Color color) override;

  // Messages of the event camera.
  void OnClick();
  void OnDoubleClick();
  void OnPress(bool pressed);
  void OnSelect(bool selected);
  void OnDrag(engine::Vector2 delta);

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
