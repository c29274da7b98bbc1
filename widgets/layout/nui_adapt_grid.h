// widgets/layout/nui_adapt_grid.h
#pragma once
// NUIAdaptGrid: lays out the children of a toolkit object as a grid that adapts to
// its own rectangle: rows (across, then down) or columns (down, then across), the
// cells per line, cells grown up to a maximum so lines fill the area, and a block
// that starts forward, reversed or centred. The sign of a cell size gives the
// direction of travel on that axis. It re-lays out when a setting changes or the
// rectangle's region moves by 0.001 or more, moves items at once or by springs, and
// turns a horizontal or vertical scroll view on its object to match. Main thread
// only.

#include <cstdint>
#include <vector>

#include "platform/engine/enum_info.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/controls/child_layout.h"
#include "platform/toolkit/input/widget_container.h"
#include "platform/toolkit/rect_base.h"

namespace orlith {

class NUIAdaptGrid : public toolkit::WidgetContainer {
  ENGINE_SCRIPT(NUIAdaptGrid, toolkit::WidgetContainer)

 public:
  enum class Arrangement : int32_t { Auto = 0, Horizontal = 1, Vertical = 2 };
  enum class Direction : int32_t { Forward = 0, Reverse = 1, Center = 2 };
  enum class Sorting : int32_t { None = 0, Alphabetic = 1, Custom = 2 };

  NUIAdaptGrid() = default;

  float mCellWidth = 200, mCellHeight = 200;
  float mCellMaxWidth = 0, mCellMaxHeight = 0;
  bool mFitCellWidth = false, mFitCellHeight = false;
  engine::Vector2 mCellFitSpace{};
  Arrangement mArrangement = Arrangement::Auto;
  Direction mDirection = Direction::Forward;
  Sorting mSorting = Sorting::None;
  int32_t mCountPerLine = 0;  // > 0 fixed; 0 as many as fit; -m as many as fit, at least m
  bool mHideInactive = false;
  bool animateSmoothly = false;
  // With Custom sorting; a comparison that throws is logged and the order kept.
  toolkit::ChildLayout::Comparison onCustomSort;

  float cellWidth() const { return mCellWidth; }
  void set_cellWidth(float v) { Store(mCellWidth, v); }
  float cellHeight() const { return mCellHeight; }
  void set_cellHeight(float v) { Store(mCellHeight, v); }
  float cellMaxWidth() const { return mCellMaxWidth; }
  void set_cellMaxWidth(float v) { Store(mCellMaxWidth, v); }
  float cellMaxHeight() const { return mCellMaxHeight; }
  void set_cellMaxHeight(float v) { Store(mCellMaxHeight, v); }
  bool fitCellWidth() const { return mFitCellWidth; }
  void set_fitCellWidth(bool v) { Store(mFitCellWidth, v); }
  bool fitCellHeight() const { return mFitCellHeight; }
  void set_fitCellHeight(bool v) { Store(mFitCellHeight, v); }
  Arrangement arrangement() const { return mArrangement; }
  void set_arrangement(Arrangement v) { Store(mArrangement, v); }
  Direction direction() const { return mDirection; }
  void set_direction(Direction v) { Store(mDirection, v); }
  Sorting sorting() const { return mSorting; }
  void set_sorting(Sorting v) { Store(mSorting, v); }
  bool hideInactive() const { return mHideInactive; }
  void set_hideInactive(bool v) { Store(mHideInactive, v); }
  // The fixed count, else the count of the last layout.
  int32_t countPerLine() const { return mCountPerLine > 0 ? mCountPerLine : mCurCountPerLine; }
  void set_countPerLine(int32_t v) { Store(mCountPerLine, v); }
  engine::Vector2 cellFitSpace() const { return mCellFitSpace; }
  // Lays out again only when a fit flag is on.
  void set_cellFitSpace(engine::Vector2 v);
  bool isHorizontal() const { return mHorizontal; }

  // Now when the rectangle is live and the object active, else at the next frame.
  void Reposition();
  void ResetPosition();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  template <class T>
  void Store(T& field, T value) {
    if (field == value) return;
    field = value;
    mReposition = true;
  }
  void Place(engine::Transform* item, float cx, float cy, float e, float h, bool animate);

  engine::Ref<toolkit::RectBase> mRect;
  engine::Rect mRegion{};
  bool mReposition = false;
  bool mIgnoreAnim = true;
  bool mHorizontal = false;
  int32_t mCurCountPerLine = 0;
};

ENGINE_DECLARE_ENUM(NUIAdaptGrid::Arrangement);
ENGINE_DECLARE_ENUM(NUIAdaptGrid::Direction);
ENGINE_DECLARE_ENUM(NUIAdaptGrid::Sorting);

}  // namespace orlith
