/*
 * Caches the bounds of the widgets below this object as four corners and a region, and refreshes
 * them through a handler on the grid's reposition event. SetGrid is the switch for that handler:
 * enabling attaches the grid found on the same object, disabling passes null to detach.
 */
#include "game/grid/ui_grid_rect.h"

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/widget.h"

namespace orlith {

using engine::Vector3;

ENGINE_DEFINE_TYPE(UIGridRect, "UIGridRect", "Game")

ENGINE_REFLECT(UIGridRect) {
  r.Field("mGrid", &UIGridRect::mGrid, engine::Visibility::Private);
  r.Method("SetGrid", &UIGridRect::SetGrid);
  r.Method("OnGridReposition", &UIGridRect::OnGridReposition);
}

void UIGridRect::SetGrid(toolkit::Grid* grid) {
  if (grid == mGrid.Get()) return;
  if (toolkit::Grid* old = mGrid.Get()) old->onReposition.Remove(repositionId_);
  repositionId_ = 0;
  mGrid = engine::Ref<toolkit::Grid>(grid);
  if (grid) {
    // The handler outlives this call, so it carries a reference beside the raw pointer and tests
    // it before touching the object.
    engine::Ref<engine::Behaviour> alive(this);
    repositionId_ = grid->onReposition.Add([alive, this] {
      if (alive.Live()) OnGridReposition();
    });
  }
  OnGridReposition();
}

void UIGridRect::OnGridReposition() {
  toolkit::Grid* g = mGrid.Get();
  // Without a grid the last corners and region stay as they were.
  if (!g) return;
  const engine::Bounds b = toolkit::Widget::CalculateRelativeWidgetBounds(transform(), transform(), !g->hideInactive);
  const Vector3 lo = b.center - b.extents, hi = b.center + b.extents;
  // Corners run bottom-left, top-left, top-right, bottom-right. Centre (10, 0) with extents (30,
  // 20) gives lo (-20, -20), hi (40, 20) and region (-20, -20, 60, 40).
  mLocalCorners = {Vector3{lo.x, lo.y, 0}, Vector3{lo.x, hi.y, 0}, Vector3{hi.x, hi.y, 0}, Vector3{hi.x, lo.y, 0}};
  mLocalRegion = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

UIGridRect::AnchorRegion UIGridRect::anchorRegion() const {
  const Vector3 p = transform()->localPosition();
  return {{p.x + mLocalRegion.x, p.y + mLocalRegion.y}, mLocalRegion.z, mLocalRegion.w};
}

void UIGridRect::set_anchorRegion(const AnchorRegion& region) {
  // Undoes the sum in anchorRegion; the width and height passed in are not used.
  const Vector3 p = transform()->localPosition();
  transform()->set_localPosition({region.centre.x - mLocalRegion.x, region.centre.y - mLocalRegion.y, p.z});
}

void UIGridRect::OnEnable() {
  RectBase::OnEnable();
  SetGrid(gameObject()->GetComponent<toolkit::Grid>().Get());
}

void UIGridRect::OnDisable() {
  RectBase::OnDisable();
  SetGrid(nullptr);
}

void UIGridRect::ReleaseHeld() {
  if (toolkit::Grid* old = mGrid.Get()) old->onReposition.Remove(repositionId_);
  repositionId_ = 0;
  mGrid = {};
  RectBase::ReleaseHeld();
}

}  // namespace orlith
