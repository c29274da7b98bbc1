/*
 * Places a grid item on its cell: the cell centre from the base grid is corrected for the item's
 * pivot, then goes to the item's UIWrapItemTween if there is one, or else straight to the
 * transform.
 */
#include "ui/wrap/ui_wrap_grid.h"

#include "platform/engine/reflection.h"
#include "ui/wrap/ui_wrap_item_tween.h"

namespace orlith {

using engine::Vector2;

ENGINE_DEFINE_TYPE(UIWrapGrid, "Orlith.UIWrapGrid", "Orlith.UI")
ENGINE_DEFINE_TYPE(UIWrapGridTag, "Orlith.UIWrapGridTag", "Orlith.UI")

ENGINE_REFLECT(UIWrapGrid) { UIWrapGrid::DeclareGrid(r); }

ENGINE_REFLECT(UIWrapGridTag) { (void)r; }

void UIWrapGrid::OnFitSpaceChanged() {
  if (wrap::GridStretched(Cells(), Config())) MarkBoundsChanged();
}

void UIWrapGrid::ApplyItemPosition(engine::GameObject* item, int32_t index, bool smoothly) {
  (void)smoothly;  // placing follows animateSmoothly
  if (!item) return;
  // An existing tween is used even when animateSmoothly is off, because it keeps its own target
  // and would put the item back there on its next update or disable.
  UIWrapItemTween* tween = item->GetComponent<UIWrapItemTween>().Get();
  if (!tween && animateSmoothly) tween = item->AddComponent<UIWrapItemTween>().Get();
  const Vector2 q = GetItemPosition(index);
  if (auto* rt = engine::Cast<canvas::RectTransform>(item->transform())) {
    const Vector2 size = PlacedSize(rt->sizeDelta());
    const Vector2 pivot = rt->pivot();
    // Keeps the rect's middle on the cell centre: with width 100 and pivot.x 0 the pivot goes 50
    // left of q.x.
    const Vector2 point(q.x + size.x * (pivot.x - 0.5f), q.y + size.y * (pivot.y - 0.5f));
    if (tween) {
      tween->SetRegion(point, size, animateSmoothly);
    } else {
      rt->set_localPosition({point.x, point.y, 0});
      rt->set_sizeDelta(size);
    }
  } else if (tween) {
    tween->SetPosition(q, animateSmoothly);
  } else {
    engine::Transform* t = item->transform();
    t->set_localPosition({q.x, q.y, t->localPosition().z});
  }
}

void UIWrapGridTag::ReleaseHeld() {
  mTags.clear();
  UIWrapGrid::ReleaseHeld();
}

}  // namespace orlith
