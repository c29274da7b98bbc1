/*
 * Runs up to two countdowns for each enabling, one that destroys and one that deactivates, both
 * through the same Close routine. OnEnable keeps their handles so that the next enabling can stop
 * what is left of them. With both delays above zero both are started, each with its own wait and
 * its own closing step.
 */
#include "game/effects/effect_self_controller.h"

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace orlith {

ENGINE_DEFINE_TYPE(EffectSelfController, "EffectSelfController", "Game")

ENGINE_REFLECT(EffectSelfController) {
  r.Field("delayDestroyTime", &EffectSelfController::delayDestroyTime);
  r.Field("delayHideTime", &EffectSelfController::delayHideTime);
}

void EffectSelfController::OnEnable() {
  // Stopped before new ones start, or a countdown from an earlier enabling could close the object
  // too soon.
  if (IEdestroy) StopCoroutine(IEdestroy);
  if (IEhide) StopCoroutine(IEhide);
  IEdestroy = {};
  IEhide = {};
  if (delayDestroyTime > 0) IEdestroy = StartCoroutine(Close(delayDestroyTime, true));
  if (delayHideTime > 0) IEhide = StartCoroutine(Close(delayHideTime, false));
}

engine::Routine EffectSelfController::Close(float delay, bool destroy) {
  co_await engine::WaitForSeconds(delay);
  if (toolkit::Tweener* tween = gameObject()->GetComponent<toolkit::Tweener>().Get()) {
    bool closes = true;
    if (auto* alpha = engine::Cast<toolkit::TweenAlpha>(tween)) {
      // Starting from the shown value avoids a jump: at alpha 0.6 the fade runs from 0.6 to 0.
      alpha->from = alpha->value();
      alpha->to = 0;
    } else if (auto* scale = engine::Cast<toolkit::TweenScale>(tween)) {
      scale->from = scale->value();
      scale->to = engine::Vector3(0, 0, 0);
    } else {
      closes = false;  // another kind is left as it is, and only waited for
    }
    if (closes) {
      tween->ResetToBeginning();
      tween->PlayForward();
    }
    // Only the duration: a delay on the tween is not waited for.
    co_await engine::WaitForSeconds(tween->duration);
  }
  engine::GameObject* go = gameObject();
  if (!go) co_return;
  if (destroy) {
    engine::Destroy(go);
  } else {
    go->SetActive(false);
  }
}

}  // namespace orlith
