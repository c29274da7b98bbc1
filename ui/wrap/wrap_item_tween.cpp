/*
 * Shows or hides an item by fading: SetActive sets the target alpha, then either applies it at
 * once or seeds the elapsed time and enables the component, leaving StepAlpha to close the gap.
 */
#include "ui/wrap/wrap_item_tween.h"

#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(WrapItemTween, "Orlith.WrapItemTween", "Orlith.UI")

ENGINE_REFLECT(WrapItemTween) { r.Field("fadeTime", &WrapItemTween::fadeTime); }

void WrapItemTween::SetActive(bool value, bool smoothly) {
  Init();
  engine::GameObject* go = gameObject();
  float spentShare = 0;
  if (value) {
    mAlpha = 1;
    if (!smoothly) {
      go->SetActive(true);
      set_alpha(1);
      return;
    }
    if (!go->activeInHierarchy()) {
      go->SetActive(true);
      set_alpha(0);
    }
    spentShare = alpha();
  } else {
    mAlpha = 0;
    if (!smoothly || !go->activeInHierarchy()) {
      set_alpha(0);
      go->SetActive(false);
      return;
    }
    spentShare = 1 - alpha();
  }
  // Hiding from alpha 0.25 with fadeTime 0.2 starts at 0.15, leaving 0.05 to run.
  mFadeTime = spentShare * fadeTime;
  set_enabled(true);
}

float WrapItemTween::StepAlpha(float dt) {
  float a = alpha();
  if (a == mAlpha) return a;
  // Keeps the division below away from a zero or tiny fadeTime; such a fade jumps straight to its
  // target.
  if (fadeTime > 0.0001f) {
    mFadeTime += dt;
    a += (mAlpha - a) * engine::Mathf::Clamp01(mFadeTime / fadeTime);
  } else {
    a = mAlpha;
  }
  set_alpha(a);
  return a;
}

void WrapItemTween::FinishFade() {
  set_alpha(mAlpha);
  // Counts the whole fade time as spent.
  mFadeTime = fadeTime;
}

}  // namespace orlith
