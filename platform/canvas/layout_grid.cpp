/*
 * Turns a list of children into a grid in four steps: it reports the width, sizes the cells,
 * reports the height, then places the cells. The width step gathers the children through
 * LayoutGroup, and the later steps reuse that list. A flexible grid's height depends on how many
 * columns fit, so the height step reads the width set before it. Positions wait for the last step,
 * when both dimensions of the rectangle are known.
 */
#include "platform/canvas/layout_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/reflection.h"

namespace canvas {

using G = GridLayoutGroup;

ENGINE_DEFINE_ENUM(G::Corner, "Engine.UI.GridLayoutGroup.Corner", "Engine.UIModule",
                   {"UpperLeft", G::Corner::UpperLeft}, {"UpperRight", G::Corner::UpperRight},
                   {"LowerLeft", G::Corner::LowerLeft}, {"LowerRight", G::Corner::LowerRight})
ENGINE_DEFINE_ENUM(G::Axis, "Engine.UI.GridLayoutGroup.Axis", "Engine.UIModule", {"Horizontal", G::Axis::Horizontal},
                   {"Vertical", G::Axis::Vertical})
ENGINE_DEFINE_ENUM(G::Constraint, "Engine.UI.GridLayoutGroup.Constraint", "Engine.UIModule",
                   {"Flexible", G::Constraint::Flexible}, {"FixedColumnCount", G::Constraint::FixedColumnCount},
                   {"FixedRowCount", G::Constraint::FixedRowCount})

ENGINE_DEFINE_TYPE(GridLayoutGroup, "Engine.UI.GridLayoutGroup", "Engine.UIModule")

ENGINE_REFLECT(GridLayoutGroup) {
  using engine::Visibility;
  // Fields bind straight to the members, so a value stored through them skips the setters, with
  // their clamp and their mark for layout.
  r.Field("m_StartCorner", &G::startCorner_, Visibility::Private);
  r.Field("m_StartAxis", &G::startAxis_, Visibility::Private);
  r.Field("m_CellSize", &G::cellSize_, Visibility::Private);
  r.Field("m_Spacing", &G::spacing_, Visibility::Private);
  r.Field("m_Constraint", &G::constraint_, Visibility::Private);
  r.Field("m_ConstraintCount", &G::constraintCount_, Visibility::Private);
  r.Property("startCorner", &G::startCorner, &G::set_startCorner);
  r.Property("startAxis", &G::startAxis, &G::set_startAxis);
  r.Property("cellSize", &G::cellSize, &G::set_cellSize);
  r.Property("spacing", &G::spacing, &G::set_spacing);
  r.Property("constraint", &G::constraint, &G::set_constraint);
  r.Property("constraintCount", &G::constraintCount, &G::set_constraintCount);
}

namespace {

constexpr int kUnbounded = std::numeric_limits<int>::max();

// How many cells of `step` (cell plus spacing) fit in `space` (spacing counted
// once less), at least 1; a step that does not advance fits without bound.
int CellsThatFit(float space, float step) {
  // A NaN step fails this test too. Space 330 and step 110 give 3; the 0.001 keeps 329.9995, a
  // rounding error short, from giving 2.
  if (!(step > 0)) return kUnbounded;
  float n = std::floor((space + 0.001f) / step);
  if (!(n >= 1)) return 1;  // NaN included
  // Converting a float beyond the range of int is undefined, so the count is capped first.
  return n >= static_cast<float>(kUnbounded) ? kUnbounded : static_cast<int>(n);
}

// Rounds up without forming a + b - 1, which would overflow when b is kUnbounded. 7 over 3 gives 2
// + 1 = 3; 5 over kUnbounded gives 0 + 1 = 1.
int CeilDiv(int a, int b) { return a / b + (a % b > 0 ? 1 : 0); }

}  // namespace

void GridLayoutGroup::set_constraintCount(int32_t n) { Set(constraintCount_, std::max(1, n)); }

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  // Must come first: it fills the list behind rectChildren().
  LayoutGroup::CalculateLayoutInputHorizontal();
  int fixedCount = std::max(1, constraintCount_);  // a scene file may hold 0
  int count = static_cast<int>(rectChildren().size());
  int minColumns = 1, preferredColumns = 1;
  switch (constraint_) {
    case Constraint::FixedColumnCount:
      minColumns = preferredColumns = fixedCount;
      break;
    case Constraint::FixedRowCount:
      minColumns = preferredColumns = CeilDiv(count, fixedCount);
      break;
    case Constraint::Flexible:
      // Prefers a roughly square block: 10 children ask for 4 columns, while the minimum stays at
      // 1.
      preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
      break;
  }
  float padding = static_cast<float>(this->padding().horizontal());
  float step = cellSize_.x + spacing_.x;
  // The last column has no spacing after it, so one is taken off: padding 20, cells of 100 and
  // spacing 10 make three columns 20 + 330 - 10 = 340 wide.
  SetLayoutInputForAxis(padding + step * static_cast<float>(minColumns) - spacing_.x,
                        padding + step * static_cast<float>(preferredColumns) - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int fixedCount = std::max(1, constraintCount_);
  int count = static_cast<int>(rectChildren().size());
  int rows = 1;
  switch (constraint_) {
    case Constraint::FixedColumnCount:
      rows = CeilDiv(count, fixedCount);
      break;
    case Constraint::FixedRowCount:
      rows = fixedCount;
      break;
    case Constraint::Flexible: {
      // The horizontal control step has set this width by now. One spacing is added to the inner
      // width to match the step: (320 + 10) / 110 gives 3 columns.
      float width = rectTransform()->rect().width;
      int columns = CellsThatFit(width - static_cast<float>(padding().horizontal()) + spacing_.x,
                                 cellSize_.x + spacing_.x);
      rows = CeilDiv(count, columns);
      break;
    }
  }
  float space = static_cast<float>(padding().vertical()) + (cellSize_.y + spacing_.y) * static_cast<float>(rows) -
                spacing_.y;
  SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() {
  SetCellsAlongAxis(1);
  NoteLaidOut();
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  const std::vector<RectTransform*> children = rectChildren();
  if (axis == 0) {
    // Sizes first, so the children's own layouts see their cells; places with the height.
    for (RectTransform* child : children) {
      // With both anchors on one point sizeDelta is the plain size, so pinning comes before the
      // comparison.
      PinToTopLeft(*child);
      if (child->sizeDelta() != cellSize_) child->set_sizeDelta(cellSize_);
    }
    return;
  }
  int count = static_cast<int>(children.size());
  if (count == 0) return;
  engine::Rect r = rectTransform()->rect();
  int fixedCount = std::max(1, constraintCount_);
  int columns = 1, rows = 1;
  if (constraint_ == Constraint::FixedColumnCount) {
    columns = fixedCount;
    if (count > columns) rows = CeilDiv(count, columns);
  } else if (constraint_ == Constraint::FixedRowCount) {
    rows = fixedCount;
    if (count > rows) columns = CeilDiv(count, rows);
  } else {
    columns = CellsThatFit(r.width - static_cast<float>(padding().horizontal()) + spacing_.x, cellSize_.x + spacing_.x);
    rows = CellsThatFit(r.height - static_cast<float>(padding().vertical()) + spacing_.y, cellSize_.y + spacing_.y);
  }
  bool horizontalFirst = startAxis_ == Axis::Horizontal;
  int perLine = horizontalFirst ? columns : rows;
  int lines = CeilDiv(count, perLine);
  // Cuts the grid down to the cells in use, which also removes kUnbounded before the arithmetic
  // below. Two children in three fixed columns, filled horizontally, use 2 columns, so the
  // alignment centres those two and not an empty third.
  int usedColumns = horizontalFirst ? std::clamp(columns, 1, count) : std::clamp(columns, 1, lines);
  int usedRows = horizontalFirst ? std::clamp(rows, 1, lines) : std::clamp(rows, 1, count);
  float needX = static_cast<float>(usedColumns) * cellSize_.x + static_cast<float>(usedColumns - 1) * spacing_.x;
  float needY = static_cast<float>(usedRows) * cellSize_.y + static_cast<float>(usedRows - 1) * spacing_.y;
  float startX = GetStartOffset(0, needX), startY = GetStartOffset(1, needY);
  int corner = static_cast<int>(startCorner_);
  for (int i = 0; i < count; ++i) {
    int x = horizontalFirst ? i % perLine : i / perLine;
    int y = horizontalFirst ? i / perLine : i % perLine;
    // The corner's number is read as two bits: odd means right, 2 and above means lower. Mirroring
    // within the used block puts the first child of three columns at x = 2 for a right corner.
    if (corner % 2 == 1) x = usedColumns - 1 - x;
    if (corner / 2 == 1) y = usedRows - 1 - y;
    SetChildAlongAxis(*children[i], 0, startX + (cellSize_.x + spacing_.x) * static_cast<float>(x), cellSize_.x);
    SetChildAlongAxis(*children[i], 1, startY + (cellSize_.y + spacing_.y) * static_cast<float>(y), cellSize_.y);
  }
}

}  // namespace canvas
