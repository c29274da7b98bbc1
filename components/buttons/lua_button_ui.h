// components/buttons/lua_button_ui.h
#pragma once
// Script buttons of the canvas: LuaButtonUI links a canvas button and a canvas text
// and gives scripts the presentation variables; LuaButtonCom turns clicks, presses
// and selection into its four slots, LuaButtonDrag the drag notifications into its
// three. A disabled button ignores input; scripts can still fire its events.

#include "components/buttons/lua_button.h"
#include "platform/canvas/button.h"
#include "platform/canvas/event_handlers.h"
#include "platform/canvas/text.h"

namespace orlith {

class LuaButtonUI : public LuaButton {
  ENGINE_SCRIPT(LuaButtonUI, LuaButton)

 public:
  engine::Ref<canvas::Button> mButton;
  engine::Ref<canvas::Text> mLbl;

 protected:
  void ReleaseHeld() override;

 public:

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
};

class LuaButtonCom : public LuaButtonUI,
                     public canvas::IPointerClickHandler,
                     public canvas::IPointerDownHandler,
                     public canvas::IPointerUpHandler,
                     public canvas::ISelectHandler,
                     public canvas::IDeselectHandler {
  ENGINE_SCRIPT(LuaButtonCom, LuaButtonUI)

 public:
  static constexpr int32_t IDX_CLICK = 0;
  static constexpr int32_t IDX_DOUBLE_CLICK = 1;
  static constexpr int32_t IDX_PRESS = 2;
  static constexpr int32_t IDX_SELECT = 3;

  int32_t funcCount() const override { return 4; }
  int32_t GetEventIndex(EventKind kind) const override;

  void OnPointerClick(canvas::PointerEventData& e) override;
  void OnPointerDown(canvas::PointerEventData& e) override;
  void OnPointerUp(canvas::PointerEventData& e) override;
  void OnSelect(canvas::BaseEventData& e) override;
  void OnDeselect(canvas::BaseEventData& e) override;
};

class LuaButtonDrag : public LuaButtonUI,
                      public canvas::IBeginDragHandler,
                      public canvas::IDragHandler,
                      public canvas::IEndDragHandler {
  ENGINE_SCRIPT(LuaButtonDrag, LuaButtonUI)

 public:
  static constexpr int32_t IDX_BEGIN_DRAG = 0;
  static constexpr int32_t IDX_DRAG = 1;
  static constexpr int32_t IDX_END_DRAG = 2;

  int32_t funcCount() const override { return 3; }
  int32_t GetEventIndex(EventKind kind) const override;

  void OnBeginDrag(canvas::PointerEventData& e) override;
  void OnDrag(canvas::PointerEventData& e) override;
  void OnEndDrag(canvas::PointerEventData& e) override;

  // The pointer's movement in this button's local space: the pixels themselves on an
  // overlay canvas, else (d.x, d.y, 0) through the press camera as a screen point,
  // then the inverse of this transform's rotation and scale.
  engine::Vector2 DragMovement(const canvas::PointerEventData& e) const;
};

}  // namespace orlith
