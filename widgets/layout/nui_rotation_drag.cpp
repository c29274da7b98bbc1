/*
 * Forwards pointer events to a rotation view and remembers in mPressView which view received the
 * press, so that the release reaches that same view even if rotationView changes, or this
 * component is disabled, while the pointer is down.
 */
#include "widgets/layout/nui_rotation_drag.h"

#include "core/engine_extend.h"

namespace orlith {

ENGINE_DEFINE_TYPE(NUIRotationDrag, "Orlith.NUIRotationDrag", "Orlith.Widgets")

ENGINE_REFLECT(NUIRotationDrag) {
  r.Field("rotationView", &NUIRotationDrag::rotationView);
  r.Method("OnPress", &NUIRotationDrag::OnPress);
  r.Method("OnDrag", &NUIRotationDrag::OnDrag);
  r.Method("OnScroll", &NUIRotationDrag::OnScroll);
}

void NUIRotationDrag::OnEnable() {
  // A live view that was assigned beforehand is kept; an empty or destroyed one is searched for
  // again at each enable.
  if (!rotationView.Live()) rotationView = EngineExtend::FindCmpInParent<NUIRotationView>(transform());
}

void NUIRotationDrag::OnDisable() { ReleasePress(); }

void NUIRotationDrag::ReleasePress() {
  if (mPressView.Live()) mPressView->Press(false);
  mPressView = {};
}

void NUIRotationDrag::OnPress(bool pressed) {
  if (!pressed || !rotationView.Live() || !isActiveAndEnabled()) {
    ReleasePress();
    return;
  }
  // A repeated press on the view already held must not release it and press it anew.
  if (mPressView.Raw() == rotationView.Raw()) return;
  ReleasePress();
  mPressView = rotationView;
  mPressView->Press(true);
}

void NUIRotationDrag::OnDrag(engine::Vector2) {
  if (rotationView.Live() && isActiveAndEnabled()) rotationView->Drag();
}

void NUIRotationDrag::OnScroll(float delta) {
  if (rotationView.Live() && isActiveAndEnabled()) rotationView->Scroll(delta);
}

void NUIRotationDrag::ReleaseHeld() {
  rotationView = {};
  mPressView = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
