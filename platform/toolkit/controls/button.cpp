/*
 * Adds sprite swapping and click dispatch to a colour-tinting button. SetState first lets
 * ButtonColor record the state and tint the widget, then puts that state's sprite name on the
 * target. The normal name is read lazily from the target, so reading, replacing or showing it goes
 * through EnsureSpriteInit first.
 */
#include "platform/toolkit/controls/button.h"

#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "platform/toolkit/sprites.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(Button, "Toolkit.Button", "Toolkit")

ENGINE_REFLECT(Button) {
  r.Property("normalSprite", &Button::normalSprite, &Button::set_normalSprite);
  r.Field("hoverSprite", &Button::hoverSprite);
  r.Field("pressedSprite", &Button::pressedSprite);
  r.Field("disabledSprite", &Button::disabledSprite);
  r.Method("OnClick", &Button::OnClick);
}

Button* Button::current = nullptr;

Sprite* Button::targetSprite() const {
  return tweenTarget.Live() ? tweenTarget->GetComponent<Sprite>().Get() : nullptr;
}

void Button::EnsureSpriteInit() const {
  if (spriteInit_) return;
  spriteInit_ = true;
  if (Sprite* s = targetSprite()) normalSprite_ = s->spriteName();
}

const std::string& Button::normalSprite() const {
  EnsureSpriteInit();
  return normalSprite_;
}

void Button::set_normalSprite(std::string name) {
  // Capturing first stops a later lazy read from overwriting the name given here.
  EnsureSpriteInit();
  normalSprite_ = std::move(name);
  if (state() == State::Normal) {
    if (Sprite* s = targetSprite()) s->set_spriteName(normalSprite_);
  }
}

const std::string& Button::SpriteOf(State s) const {
  const std::string* name = &normalSprite_;
  switch (s) {
    case State::Hover: name = &hoverSprite; break;
    case State::Pressed: name = &pressedSprite; break;
    case State::Disabled: name = &disabledSprite; break;
    case State::Normal: break;
  }
  return name->empty() ? normalSprite_ : *name;
}

void Button::SetState(State s, bool instant) {
  // Has to come before the swap below, or a hover name could be captured as the normal one.
  EnsureSpriteInit();
  ButtonColor::SetState(s, instant);
  Sprite* sprite = targetSprite();
  if (!sprite) return;
  const std::string& name = SpriteOf(s);
  if (!name.empty() && name != sprite->spriteName()) sprite->set_spriteName(name);
}

void Button::OnClick() {
  if (!interactive()) return;
  // Saved and restored so that a click raised inside a callback gives `current` back to the outer
  // button.
  Button* previous = current;
  current = this;
  onClick.Execute();
  current = previous;
}

}  // namespace toolkit
