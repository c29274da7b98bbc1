// platform/canvas/selectable.h
#pragma once
// Selectable: the base of the controls. It follows the pointer and the selection
// and shows its state on its target graphic:
//
//   Disabled     not interactable (its own flag, or a canvas group above it)
//   Pressed      pressed with the primary button and not yet released
//   Selected     the event system's selected object
//   Highlighted  the pointer is over it
//   Normal       otherwise
//
// (the first that holds wins). The ColorTint transition tints the target graphic's
// renderer with the state's colour times colorMultiplier, faded over fadeDuration
// seconds of unscaled time; enabling shows the state at once, and disabling takes
// the tint away at once. Turning interactable off also deselects it. Main thread
// only.

#include <cstdint>
#include <vector>

#include "platform/canvas/event_handlers.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/color.h"
#include "platform/engine/reflection.h"
#include "platform/engine/routine.h"

namespace canvas {

// The colours of each state, the multiplier and the fade time of a tint.
class ColorBlock {
  ENGINE_PLAIN(ColorBlock)

 public:
  engine::Color normalColor{1, 1, 1, 1};
  engine::Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  engine::Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
  engine::Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  engine::Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5f};
  float colorMultiplier = 1;  // the tint is the state's colour times this
  float fadeDuration = 0.1f;  // seconds, unscaled

  static ColorBlock defaultColorBlock() { return {}; }
};

class Selectable : public engine::Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  ENGINE_OBJECT(Selectable, engine::Behaviour)

 public:
  enum class Transition : int32_t { None = 0, ColorTint = 1 };
  enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  Selectable() = default;

  // Selectables that are enabled and active, in the order they became so.
  static const std::vector<Selectable*>& allSelectables();

  bool interactable() const { return interactable_; }
  void set_interactable(bool value);
  engine::Ref<Graphic> targetGraphic() const { return targetGraphic_; }
  void set_targetGraphic(engine::Ref<Graphic> graphic);
  Transition transition() const { return transition_; }
  void set_transition(Transition t);
  const ColorBlock& colors() const { return colors_; }
  void set_colors(const ColorBlock& colors);

  // Active and enabled.
  bool IsActive() const { return isActiveAndEnabled(); }
  // Its own flag and the canvas groups above it.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;

  // Makes it the event system's selected object.
  void Select();
  // The canvas groups above it changed: the state is shown again.
  void OnCanvasGroupChanged();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

  // Shows a state on the target graphic; instant skips the fade. Subclasses call it
  // to flash a state (a submitted button shows Pressed at once, then goes back).
  virtual void DoStateTransition(SelectionState state, bool instant);
  // Shows the current state, faded.
  void EvaluateAndTransitionToSelectionState();
  // What a submit shows while active and interactable: Pressed at once, then the
  // current state again after the fade duration of unscaled time.
  void FlashSubmitted();

  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return selected_; }

 private:
  void StartColorTween(engine::Color target, bool instant);
  // Drops the pointer and selection state and the tint, at once.
  void InstantClearState();
  engine::Routine FinishSubmit();

  bool interactable_ = true;
  engine::Ref<Graphic> targetGraphic_;
  Transition transition_ = Transition::ColorTint;
  ColorBlock colors_;

  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool selected_ = false;
  bool groupsAllow_ = true;
};

ENGINE_DECLARE_ENUM(Selectable::Transition);
ENGINE_DECLARE_ENUM(Selectable::SelectionState);

}  // namespace canvas
