// platform/toolkit/controls/button.h
#pragma once
// Button: a ButtonColor that also swaps the sprite of its target per state
// (`normalSprite`, `hoverSprite`, `pressedSprite`, `disabledSprite`; an empty name
// shows the normal one) and runs `onClick` when the event camera sends OnClick.
// A disabled button (isEnabled false, or the component switched off) ignores the
// click. `current` is the button whose click list runs. Main thread only.

#include <string>

#include "platform/toolkit/controls/button_color.h"
#include "platform/toolkit/controls/event_list.h"

namespace toolkit {

class Sprite;

class Button : public ButtonColor {
  ENGINE_SCRIPT(Button, ButtonColor)

 public:
  Button() = default;

  // The button whose onClick runs now; null outside a click.
  static Button* current;

  EventList onClick;

  // The target sprite's name when first seen, unless set.
  const std::string& normalSprite() const;
  void set_normalSprite(std::string name);
  std::string hoverSprite;
  std::string pressedSprite;
  std::string disabledSprite;

  // The sprite on tweenTarget, or null.
  Sprite* targetSprite() const;

  void SetState(State s, bool instant) override;
  void OnClick();

 private:
  void EnsureSpriteInit() const;
  const std::string& SpriteOf(State s) const;

  mutable bool spriteInit_ = false;
  mutable std::string normalSprite_;
};

}  // namespace toolkit
