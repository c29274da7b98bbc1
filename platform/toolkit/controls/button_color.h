// platform/toolkit/controls/button_color.h
#pragma once
// ButtonColor: tints a widget by the state of the control under the pointer:
// normal (the widget's own colour when first seen, `defaultColor`), hover, pressed
// and disabled, fading over `duration` seconds of real (unscaled) time, so buttons
// still answer while the game is paused. The widget is the one on `tweenTarget`
// (this object when unset).
//
// The event camera sends OnHover, OnPress and OnSelect by name; they are ignored
// while the component is switched off or `isEnabled` is false. `isEnabled` also
// switches a collider on the object, so a disabled button takes no hits.
// Main thread only.

#include <cstdint>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/toolkit/controls/color_fade.h"

namespace toolkit {

class Widget;

class ButtonColor : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ButtonColor, engine::ScriptBehaviour)

 public:
  enum class State : int32_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

  ButtonColor() = default;

  engine::Ref<engine::GameObject> tweenTarget;
  engine::Color hover{0.9f, 0.9f, 0.9f, 1};
  engine::Color pressed{0.7f, 0.7f, 0.7f, 1};
  engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
  float duration = 0.2f;

  // The normal colour: the target widget's colour when first seen, unless set.
  engine::Color defaultColor() const;
  void set_defaultColor(engine::Color c);

  // Off while the component is off, or after set_isEnabled(false); a collider on
  // the object follows the flag.
  bool isEnabled() const;
  virtual void set_isEnabled(bool on);

  State state() const { return state_; }
  // Moves to a state: at once, or fading from the colour shown now.
  virtual void SetState(State s, bool instant);
  // The widget tinted (on tweenTarget), or null.
  Widget* targetWidget() const;

  // Messages of the event camera.
  virtual void OnHover(bool isOver);
  virtual void OnPress(bool isPressed);
  virtual void OnSelect(bool isSelected);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  // Reads the target and its colour once.
  void EnsureInit() const;
  engine::Color ColorOf(State s) const;
  bool interactive() const { return enabled() && isEnabled(); }

  bool hovered_ = false;
  bool pressedNow_ = false;

 private:
  State state_ = State::Normal;
  mutable bool initDone_ = false;
  mutable engine::Color defaultColor_ = engine::Color::white;
  bool enabledFlag_ = true;
  ColorFade fade_;
};

}  // namespace toolkit
