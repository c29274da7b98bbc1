/*
 * Places wrap-grid items and publishes the section-tag calls to scripts. An item's cell comes from
 * GetItemPosition and is written through its tween when it has one, else straight to its toolkit
 * rect or transform.
 */
#include "widgets/layout/nui_wrap_grid.h"

#include "platform/engine/reflection.h"
#include "widgets/layout/nui_wrap_item_tween.h"

namespace orlith {

using engine::Vector2;

ENGINE_DEFINE_TYPE(NUIWrapGrid, "NUIWrapGrid", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIWrapGridTag, "NUIWrapGridTag", "Orlith.Widgets")

ENGINE_REFLECT(NUIWrapGrid) { NUIWrapGrid::DeclareGrid(r); }

ENGINE_REFLECT(NUIWrapGridTag) {
  using C = NUIWrapGridTag;
  r.Method("SetTag", &C::SetTagRef);
  // Scripts see one RemoveTag with two forms, by index and by rect.
  r.Method("RemoveTag", &C::RemoveTagAt);
  r.Method("RemoveTag", &C::RemoveTagRef);
  r.Method("ClearTag", &C::ClearTag);
  r.Method("GetTagIndex", &C::GetTagIndex);
  r.Method("CheckTag", &C::CheckTag);
  r.Property("tagCount", &C::tagCount);
}

void NUIWrapGrid::ApplyItemPosition(engine::GameObject* item, int32_t index, bool smoothly) {
  (void)smoothly;  // placing follows animateSmoothly
  if (!item) return;
  NUIWrapItemTween* tween = item->GetComponent<NUIWrapItemTween>().Get();
  // A tween is added only for animated placing, but one already there is used either way. Writing
  // past it would not last, since it puts the item at its own stored target when disabled.
  if (!tween && animateSmoothly) tween = item->AddComponent<NUIWrapItemTween>().Get();
  const Vector2 q = GetItemPosition(index);
  if (toolkit::RectBase* rect = item->GetComponent<toolkit::RectBase>().Get()) {
    const toolkit::RectBase::AnchorRegion region = rect->anchorRegion();
    const Vector2 size = PlacedSize({region.width, region.height});
    if (tween) {
      tween->SetRegion(engine::Vector4(q.x, q.y, size.x, size.y), animateSmoothly);
    } else {
      rect->set_anchorRegion({q, size.x, size.y});
    }
  } else if (tween) {
    // Without a rect there is no size to set, so only the position is passed on.
    tween->SetRegion(q, animateSmoothly);
  } else {
    engine::Transform* t = item->transform();
    t->set_localPosition({q.x, q.y, t->localPosition().z});
  }
}

void NUIWrapGridTag::ReleaseHeld() {
  mTags.clear();
  NUIWrapGrid::ReleaseHeld();
}

}  // namespace orlith
