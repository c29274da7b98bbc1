/*
 * Carries the results of WrapCore onto canvas objects: the content RectTransform is anchored and
 * sized here, while item visibility and position go on to UIWrapItemTween. ArrangeContent has to
 * come before SizeContent, because the start that SizeContent reads back depends on the pivot.
 */
#include "ui/wrap/ui_wrap_view.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/reflection.h"
#include "ui/scroll/ui_scroll_rect.h"
#include "ui/wrap/ui_wrap_item_tween.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(UIWrapView, "Orlith.UIWrapView", "Orlith.UI")
ENGINE_DEFINE_TYPE(UIWrapTable, "Orlith.UIWrapTable", "Orlith.UI")

ENGINE_REFLECT(UIWrapView) { WrapCore::DeclareFields(r); }

ENGINE_REFLECT(UIWrapTable) { (void)r; }

engine::Component* UIWrapView::FindScrollRect() { return gameObject()->GetComponent<UIScrollRect>().Get(); }

void UIWrapView::ArrangeContent(bool reverseX, bool reverseY) {
  auto* rt = engine::Cast<canvas::RectTransform>(content());
  if (!rt) return;
  // Without reversal this is the top-left corner (0, 1); reverseX alone gives the top right (1,
  // 1).
  const engine::Vector2 corner(reverseX ? 1.0f : 0.0f, reverseY ? 0.0f : 1.0f);
  rt->set_pivot(corner);
  rt->set_anchorMin(corner);
  rt->set_anchorMax(corner);
}

engine::Vector2 UIWrapView::SizeContent(float length) {
  auto* rt = engine::Cast<canvas::RectTransform>(content());
  if (!rt) return {};
  rt->set_sizeDelta(horizontal() ? engine::Vector2(length, mViewSize.y) : engine::Vector2(mViewSize.x, length));
  // Read after sizing: with equal anchors and pivot y 1, a length of 500 gives yMin -500 and
  // height 500.
  const engine::Rect r = rt->rect();
  return horizontal() ? engine::Vector2(r.xMin(), r.width) : engine::Vector2(r.yMin(), r.height);
}

void UIWrapView::ItemActive(engine::GameObject* item, bool visible, bool smoothly) {
  UIWrapItemTween::Active(item, visible, smoothly);
}

void UIWrapView::ItemPosition(engine::GameObject* item, engine::Vector2 position, bool smoothly) {
  UIWrapItemTween::Position(item, position, smoothly);
}

void UIWrapView::ReleaseHeld() {
  DropRefs();
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
