// platform/toolkit/controls/grid.h
#pragma once
// Grid: places its children in cells of cellWidth x cellHeight from its origin,
// rightwards then down (Horizontal) or downwards then right (Vertical), starting a
// new line after maxPerLine cells (0: one line). Only x and y move; z stays.
// Repositions at its start and on request (ChildLayout). Main thread only.

#include <cstdint>

#include "platform/toolkit/controls/child_layout.h"

namespace toolkit {

class Grid : public ChildLayout {
  ENGINE_SCRIPT(Grid, ChildLayout)

 public:
  enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1 };

  Grid() = default;

  Arrangement arrangement = Arrangement::Horizontal;
  int32_t maxPerLine = 0;
  float cellWidth = 200;
  float cellHeight = 200;

 protected:
  void ResetPosition(const std::vector<engine::Transform*>& list) override;
};

ENGINE_DECLARE_ENUM(Grid::Arrangement);

}  // namespace toolkit
