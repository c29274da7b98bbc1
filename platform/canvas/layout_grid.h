// platform/canvas/layout_grid.h
#pragma once
// GridLayoutGroup: the children in cells of cellSize, spacing apart, filling lines
// along the start axis from the start corner. The constraint fixes the number of
// columns or rows (constraintCount, at least 1); flexible fits as many columns as
// the width holds. The filled block sits in the rectangle by childAlignment.
// Children are sized to the cell. Main thread only.

#include "platform/canvas/layout_group.h"

namespace canvas {

class GridLayoutGroup : public LayoutGroup {
  ENGINE_OBJECT(GridLayoutGroup, LayoutGroup)

 public:
  enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  GridLayoutGroup() = default;

  Corner startCorner() const { return startCorner_; }
  void set_startCorner(Corner c) { Set(startCorner_, c); }
  Axis startAxis() const { return startAxis_; }
  void set_startAxis(Axis a) { Set(startAxis_, a); }
  engine::Vector2 cellSize() const { return cellSize_; }
  void set_cellSize(engine::Vector2 s) { Set(cellSize_, s); }
  engine::Vector2 spacing() const { return spacing_; }
  void set_spacing(engine::Vector2 s) { Set(spacing_, s); }
  Constraint constraint() const { return constraint_; }
  void set_constraint(Constraint c) { Set(constraint_, c); }
  int32_t constraintCount() const { return constraintCount_; }
  // At least 1.
  void set_constraintCount(int32_t n);

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 private:
  void SetCellsAlongAxis(int axis);

  Corner startCorner_ = Corner::UpperLeft;
  Axis startAxis_ = Axis::Horizontal;
  engine::Vector2 cellSize_{100, 100};
  engine::Vector2 spacing_;
  Constraint constraint_ = Constraint::Flexible;
  int32_t constraintCount_ = 2;
};
ENGINE_DECLARE_ENUM(GridLayoutGroup::Corner);
ENGINE_DECLARE_ENUM(GridLayoutGroup::Axis);
ENGINE_DECLARE_ENUM(GridLayoutGroup::Constraint);

}  // namespace canvas
