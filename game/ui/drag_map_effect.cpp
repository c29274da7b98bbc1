/*
 * Passes touch messages on to a scroll view and hides the main interface while the map moves. The
 * handlers share isDrag: the first drag that leaves the view live and enabled sets it and starts
 * the fade, later drags of that press find it set and start none, and a release clears it.
 */
#include "game/ui/drag_map_effect.h"

#include "platform/engine/reflection.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace orlith {

ENGINE_DEFINE_TYPE(DragMapEffect, "DragMapEffect", "Game")

ENGINE_REFLECT(DragMapEffect) {
  r.Field("scrollView", &DragMapEffect::scrollView);
  r.Field("mainUI", &DragMapEffect::mainUI);
  r.Field("isDrag", &DragMapEffect::isDrag, engine::Visibility::Private);
  r.Method("OnPress", &DragMapEffect::OnPress, engine::Visibility::Private);
  r.Method("OnDrag", &DragMapEffect::OnDrag, engine::Visibility::Private);
  r.Method("OnScroll", &DragMapEffect::OnScroll, engine::Visibility::Private);
}

void DragMapEffect::Start() {
  if (!mainUI.Live()) mainUI = engine::GameObject::Find("MainUI");
}

void DragMapEffect::Fade(float alpha) {
  // Tested at each fade, since the object may be destroyed after Start has found it.
  if (mainUI.Live()) toolkit::TweenAlpha::Begin(mainUI.Get(), kFadeSeconds, alpha);
}

void DragMapEffect::OnPress(bool pressed) {
  if (!Forwards()) return;
  scrollView->Press(pressed);
  if (pressed) return;
  isDrag = false;
  Fade(1);
}

void DragMapEffect::OnDrag(engine::Vector2) {
  if (!Forwards()) return;
  scrollView->Drag();
  // The view's own handlers may have ended it.
  if (isDrag || !scrollView.Live() || !scrollView->isActiveAndEnabled()) return;
  isDrag = true;
  Fade(0);
}

void DragMapEffect::OnScroll(float delta) {
  if (Forwards()) scrollView->Scroll(delta);
}

}  // namespace orlith
