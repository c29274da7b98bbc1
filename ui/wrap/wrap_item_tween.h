// ui/wrap/wrap_item_tween.h
#pragma once
// WrapItemTween: what both item tweens share (the canvas UIWrapItemTween and the
// widget NUIWrapItemTween): the fade in and out and its frame step. A fade runs from
// the current alpha to the target (1 or 0) over what is left of fadeTime, eased by
// the share of the fade time spent (so not linearly); a fade that starts half-way
// takes half the time. Showing an inactive object activates it at alpha 0 first;
// hiding one that is not active in the hierarchy (or not smoothly) hides it at once.
// While enabled the tween steps every frame on unscaled time and disables itself
// once it has arrived. Main thread only.

#include "platform/engine/behaviour.h"

namespace orlith {

class WrapItemTween : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WrapItemTween, engine::ScriptBehaviour)

 public:
  float fadeTime = 0.2f;

  void SetActive(bool value, bool smoothly);
  virtual float alpha() const = 0;
  virtual void set_alpha(float a) = 0;
  bool isActive() const { return mAlpha != 0; }

 protected:
  WrapItemTween() = default;
  void Awake() override { Init(); }
  // Takes the object's references once (instance operations call it first).
  virtual void Init() = 0;
  // One step of the running fade; returns the alpha now.
  float StepAlpha(float dt);
  // Ends the fade at its target: on disabling.
  void FinishFade();

  bool mIsInit = false;
  float mAlpha = 1;     // target alpha: 1 shown, 0 hidden
  float mFadeTime = 0;  // time spent on the running fade
};

}  // namespace orlith
