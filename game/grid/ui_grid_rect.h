// game/grid/ui_grid_rect.h
#pragma once
// UIGridRect: a toolkit rect on the object of a toolkit grid whose corners and
// region follow the bounds of the widgets under it, recomputed on each of the
// grid's repositions (and at start, enabling and anchor updates). It has no colour
// (alpha reads 1, writes are ignored), ignores SetRect and cannot be anchored
// itself. Its anchor region is the bottom-left form: (local x + region x,
// local y + region y, width, height), and a write moves the object only (z kept);
// a user of the base's centre form lands half the size off. Follows the grid only
// while enabled; the grid's event is left on disable and destroy. Main thread only.

#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/controls/grid.h"
#include "platform/toolkit/rect_base.h"

namespace orlith {

class UIGridRect : public toolkit::RectBase {
  ENGINE_SCRIPT(UIGridRect, toolkit::RectBase)

 public:
  UIGridRect() = default;

  // Follow another grid (or none).
  void SetGrid(toolkit::Grid* grid);
  void OnGridReposition();
  toolkit::Grid* grid() const { return mGrid.Get(); }
  engine::Vector4 localRegionValue() const { return mLocalRegion; }

  bool canBeAnchored() const override { return false; }
  float alpha() const override { return 1; }
  void set_alpha(float) override {}
  float finalAlpha() const override { return 1; }
  const Corners& localCorners() const override { return mLocalCorners; }
  AnchorRegion anchorRegion() const override;
  void set_anchorRegion(const AnchorRegion& region) override;
  void UpdateAnchors() override { OnGridReposition(); }
  void SetRect(float, float, float, float) override {}

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override { OnGridReposition(); }
  void ReleaseHeld() override;

 private:
  engine::Ref<toolkit::Grid> mGrid;
  Corners mLocalCorners{};
  engine::Vector4 mLocalRegion;
  int repositionId_ = 0;
};

}  // namespace orlith
