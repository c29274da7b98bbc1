/*
 * Turns pointer, selection and canvas group events into one visible state and tints the target
 * graphic to show it. Handlers and setters change a flag or a setting, then go through
 * EvaluateAndTransitionToSelectionState, which derives the state from the flags and hands it to
 * DoStateTransition, and from there to StartColorTween and CrossFadeColor. OnEnable reads the
 * selection back and shows the state without a fade; OnDisable clears the flags and the tint.
 * Enabled instances share one static list of raw pointers.
 */
#include "platform/canvas/selectable.h"

#include <algorithm>

#include "platform/canvas/canvas_group.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/selectable_color_fade.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace canvas {

ENGINE_REFLECT_PLAIN(ColorBlock, "Engine.UI.ColorBlock", "Engine.UIModule") {
  r.Field("m_NormalColor", &ColorBlock::normalColor);
  r.Field("m_HighlightedColor", &ColorBlock::highlightedColor);
  r.Field("m_PressedColor", &ColorBlock::pressedColor);
  r.Field("m_SelectedColor", &ColorBlock::selectedColor);
  r.Field("m_DisabledColor", &ColorBlock::disabledColor);
  r.Field("m_ColorMultiplier", &ColorBlock::colorMultiplier);
  r.Field("m_FadeDuration", &ColorBlock::fadeDuration);
}

ENGINE_DEFINE_ENUM(Selectable::Transition, "Engine.UI.Selectable.Transition", "Engine.UIModule",
                   {"None", Selectable::Transition::None}, {"ColorTint", Selectable::Transition::ColorTint})
ENGINE_DEFINE_ENUM(Selectable::SelectionState, "Engine.UI.Selectable.SelectionState", "Engine.UIModule",
                   {"Normal", Selectable::SelectionState::Normal},
                   {"Highlighted", Selectable::SelectionState::Highlighted},
                   {"Pressed", Selectable::SelectionState::Pressed},
                   {"Selected", Selectable::SelectionState::Selected},
                   {"Disabled", Selectable::SelectionState::Disabled})

ENGINE_DEFINE_TYPE(Selectable, "Engine.UI.Selectable", "Engine.UIModule")

ENGINE_REFLECT(Selectable) {
  using engine::Visibility;
  // A field is bound to the member itself, so a write through it runs no setter and starts no
  // transition; writes through the properties below do.
  r.Field("m_Interactable", &Selectable::interactable_, Visibility::Private);
  r.Field("m_TargetGraphic", &Selectable::targetGraphic_, Visibility::Private);
  r.Field("m_Transition", &Selectable::transition_, Visibility::Private);
  r.Field("m_Colors", &Selectable::colors_, Visibility::Private);
  r.Property("interactable", &Selectable::interactable, &Selectable::set_interactable);
  r.Property("targetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic);
  r.Property("transition", &Selectable::transition, &Selectable::set_transition);
  r.Property("colors", &Selectable::colors, &Selectable::set_colors);
  r.Method("IsActive", &Selectable::IsActive);
  r.Method("IsInteractable", &Selectable::IsInteractable);
  r.Method("Select", &Selectable::Select);
  r.Method("OnCanvasGroupChanged", &Selectable::OnCanvasGroupChanged);
}

namespace {

// Holds plain pointers that own nothing, so an instance has to take itself out before it goes
// away.
std::vector<Selectable*>& All() {
  static std::vector<Selectable*> all;
  return all;
}

bool GroupsAllow(const engine::GameObject* go) { return !go || GroupsAllowInteraction(go->transform()); }

}  // namespace

const std::vector<Selectable*>& Selectable::allSelectables() { return All(); }

void Selectable::set_interactable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // interactable_ is already false here, so a state worked out while the selection is being
  // dropped comes out as Disabled.
  if (!value) {
    EventSystem* events = EventSystem::current();
    if (events && gameObject() && events->currentSelectedGameObject() == gameObject()) {
      events->SetSelectedGameObject(nullptr);
    }
  }
  EvaluateAndTransitionToSelectionState();
}

void Selectable::set_targetGraphic(engine::Ref<Graphic> graphic) {
  if (targetGraphic_ == graphic) return;
  targetGraphic_ = std::move(graphic);
  EvaluateAndTransitionToSelectionState();
}

void Selectable::set_transition(Transition t) {
  if (transition_ == t) return;
  transition_ = t;
  EvaluateAndTransitionToSelectionState();
}

// Has no equality test, unlike the other setters: setting the same colours again still starts a
// new transition.
void Selectable::set_colors(const ColorBlock& colors) {
  colors_ = colors;
  EvaluateAndTransitionToSelectionState();
}

bool Selectable::IsInteractable() const { return interactable_ && GroupsAllow(gameObject()); }

// The order of the tests decides. A control held down with the pointer over it is also selected,
// yet gives Pressed; on release it gives Selected, and Highlighted only once the selection has
// moved elsewhere.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (selected_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() {
  EventSystem* events = EventSystem::current();
  if (!events || !gameObject() || events->currentSelectedGameObject() == gameObject()) return;
  events->SetSelectedGameObject(gameObject());
}

void Selectable::OnCanvasGroupChanged() {
  bool allow = GroupsAllow(gameObject());
  // groupsAllow_ is only the last answer seen, kept to skip changes that make no difference here;
  // IsInteractable asks the groups afresh each time.
  if (allow == groupsAllow_) return;
  groupsAllow_ = allow;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  if (IsInteractable()) Select();
  // Set even when the control is not interactable. The state stays Disabled then, but turns to
  // Pressed if interaction is allowed again before the release.
  pointerDown_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != InputButton::Left) return;
  pointerDown_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
  selected_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
  selected_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnEnable() {
  All().push_back(this);
  EventSystem* events = EventSystem::current();
  // OnDisable cleared the flag, but this object may be the selected one by now, so the event
  // system is asked rather than waiting for a select event.
  selected_ = events && events->currentSelectedGameObject() == gameObject();
  groupsAllow_ = GroupsAllow(gameObject());
  DoStateTransition(currentSelectionState(), true);
}

void Selectable::OnDisable() {
  // Must match the push in OnEnable, or the list would keep a disabled control.
  std::erase(All(), this);
  InstantClearState();
}

void Selectable::ReleaseHeld() {
  // Does nothing if OnDisable has already removed the entry; otherwise it keeps a dangling pointer
  // out of the list.
  std::erase(All(), this);
  targetGraphic_ = {};
  Behaviour::ReleaseHeld();
}

void Selectable::EvaluateAndTransitionToSelectionState() {
  // Flags and settings still change while the control is inactive; they are shown by the next
  // OnEnable.
  if (!IsActive()) return;
  DoStateTransition(currentSelectionState(), false);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  // Tests the object rather than IsActive, so the component's own enabled flag does not matter
  // here; callers that care test it first.
  if (!gameObject() || !gameObject()->activeInHierarchy()) return;
  if (transition_ != Transition::ColorTint) return;
  engine::Color tint;
  switch (state) {
    case SelectionState::Normal: tint = colors_.normalColor; break;
    case SelectionState::Highlighted: tint = colors_.highlightedColor; break;
    case SelectionState::Pressed: tint = colors_.pressedColor; break;
    case SelectionState::Selected: tint = colors_.selectedColor; break;
    case SelectionState::Disabled: tint = colors_.disabledColor; break;
  }
  // With a multiplier of 2, a pressed red of 0.7843137 becomes a tint of about 1.57.
  StartColorTween(tint * colors_.colorMultiplier, instant);
}

void Selectable::StartColorTween(engine::Color target, bool instant) {
  Graphic* g = targetGraphic_.Get();
  if (!g) return;
  // Both channel flags are true, so the tint's alpha fades too; the default disabled colour relies
  // on that for its 0.5 alpha. A duration of 0 also ends a fade still running on the graphic.
  CrossFadeColor(*g, target, instant ? 0.0f : colors_.fadeDuration, true, true);
}

void Selectable::InstantClearState() {
  pointerInside_ = false;
  pointerDown_ = false;
  selected_ = false;
  // Calls StartColorTween directly, because DoStateTransition returns early when the object is
  // inactive in the hierarchy, which is often why the control is being disabled. White leaves the
  // graphic's own colour unchanged.
  if (transition_ == Transition::ColorTint) StartColorTween(engine::Color::white, true);
}

void Selectable::FlashSubmitted() {
  // The click may have turned this one off.
  if (!IsActive() || !IsInteractable()) return;
  DoStateTransition(SelectionState::Pressed, true);
  StartCoroutine(FinishSubmit());
}

// Waits out the fade duration read at the start, so changing the colours meanwhile does not alter
// the wait. With 0.1 seconds and frames of 0.04 it resumes on the third frame, at 0.12. The state
// is worked out after the wait, so it reflects whatever the pointer and the selection did in
// between.
engine::Routine Selectable::FinishSubmit() {
  float elapsed = 0;
  const float duration = colors().fadeDuration;
  while (elapsed < duration) {
    co_await engine::NextFrame{};
    elapsed += engine::Time::unscaledDeltaTime();
  }
  DoStateTransition(currentSelectionState(), false);
}

}  // namespace canvas
