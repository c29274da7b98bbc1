#include "platform/canvas/button.h"

#include "platform/engine/game_object.h"

namespace canvas {

ENGINE_REFLECT_AUTHORED_EVENT(Button::ButtonClickedEvent, "Engine.UI.Button.ButtonClickedEvent", "Engine.UIModule")

ENGINE_DEFINE_TYPE(Button, "Engine.UI.Button", "Engine.UIModule")

ENGINE_REFLECT(Button) {
  r.Field("m_OnClick", &Button::onClick_, engine::Visibility::Private);
}

void Button::ReleaseHeld() {
  onClick_.Clear();
  Selectable::ReleaseHeld();
}

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick_.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  Press();
}

void Button::OnSubmit(BaseEventData&) {
  Press();
  FlashSubmitted();
}

}  // namespace canvas
