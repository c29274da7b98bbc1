// ui/wrap/ui_wrap_grid.h
#pragma once
// UIWrapGrid: the canvas wrap grid (the geometry of WrapGridOf). An item with a layout
// rect is placed at its cell's centre corrected by its pivot and sized to the cell
// less the fit space where stretched; other items move their local x and y.
// Placing always follows animateSmoothly. A new fit space asks for a bounds pass,
// and only when stretched: it shows when items are next placed.
// UIWrapGridTag: the grid with layout rects as section tags. Main thread only.

#include "platform/canvas/rect_transform.h"
#include "ui/wrap/ui_wrap_view.h"
#include "ui/wrap/wrap_grid.h"

namespace orlith {

class UIWrapGrid : public WrapGridOf<UIWrapView> {
  ENGINE_SCRIPT(UIWrapGrid, UIWrapView)

 public:
  UIWrapGrid() = default;

 protected:
  void OnFitSpaceChanged() override;
  void ApplyItemPosition(engine::GameObject* item, int32_t index, bool smoothly) override;
};

class UIWrapGridTag : public WrapGridTagOf<UIWrapGrid, canvas::RectTransform> {
  ENGINE_SCRIPT(UIWrapGridTag, UIWrapGrid)

 public:
  UIWrapGridTag() = default;

 protected:
  engine::Rect TagRect(canvas::RectTransform& rect) override { return rect.rect(); }
  void ReleaseHeld() override;
};

}  // namespace orlith
