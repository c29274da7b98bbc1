#include "platform/canvas/button.h"

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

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
  // The click may have turned this button off.
  if (!IsActive() || !IsInteractable()) return;
  DoStateTransition(SelectionState::Pressed, true);
  StartCoroutine(FinishSubmit());
}

engine::Routine Button::FinishSubmit() {
  float elapsed = 0;
  const float duration = colors().fadeDuration;
  while (elapsed < duration) {
    co_await engine::NextFrame{};
    elapsed += engine::Time::unscaledDeltaTime();
  }
  DoStateTransition(currentSelectionState(), false);
}

}  // namespace canvas
