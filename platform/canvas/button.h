// platform/canvas/button.h
#pragma once
// Button: a selectable that raises onClick when it is clicked with the primary
// button, or submitted, while active and interactable. onClick calls its listeners,
// then its authored calls ("m_OnClick"). A submit also flashes the Pressed state
// at once and fades back to the current state after the colours' fade duration
// of unscaled time. Main thread only.

#include "platform/canvas/selectable.h"
#include "platform/engine/authored_event.h"

namespace canvas {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  ENGINE_OBJECT(Button, Selectable)

 public:
  class ButtonClickedEvent : public engine::AuthoredEvent<> {
    ENGINE_PLAIN(ButtonClickedEvent)
  };

  Button() = default;

  ButtonClickedEvent& onClick() { return onClick_; }
  void set_onClick(const ButtonClickedEvent& e) { onClick_ = e; }

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;

 protected:
  void ReleaseHeld() override;

 private:
  void Press();

  ButtonClickedEvent onClick_;
};

}  // namespace canvas
