/*
 * Places the ordered children with a running cell position, x along the line and y across lines,
 * which the arrangement maps to the two axes.
 */
#include "platform/toolkit/controls/grid.h"

#include "platform/engine/reflection.h"
#include "platform/engine/type.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(Grid, "Toolkit.Grid", "Toolkit")

ENGINE_DEFINE_ENUM(Grid::Arrangement, "Toolkit.Grid.Arrangement", "Toolkit",
                   {"Horizontal", Grid::Arrangement::Horizontal}, {"Vertical", Grid::Arrangement::Vertical})

ENGINE_REFLECT(Grid) {
  r.Field("arrangement", &Grid::arrangement);
  r.Field("maxPerLine", &Grid::maxPerLine);
  r.Field("cellWidth", &Grid::cellWidth);
  r.Field("cellHeight", &Grid::cellHeight);
}

void Grid::ResetPosition(const std::vector<engine::Transform*>& list) {
  int32_t x = 0, y = 0;
  for (engine::Transform* t : list) {
    const engine::Vector3 p = t->localPosition();
    // With maxPerLine 3 and 200 by 200 cells, the sixth child has x 2 and y 1: Horizontal puts it
    // at (400, -200), Vertical at (200, -400).
    const float along = static_cast<float>(x), across = static_cast<float>(y);
    if (arrangement == Arrangement::Horizontal) {
      t->set_localPosition({cellWidth * along, -cellHeight * across, p.z});
    } else {
      t->set_localPosition({cellWidth * across, -cellHeight * along, p.z});
    }
    // The increment happens inside this test, so the branch below advances x only when the line
    // has no limit.
    if (maxPerLine > 0 && ++x >= maxPerLine) {
      x = 0;
      ++y;
    } else if (maxPerLine <= 0) {
      ++x;
    }
  }
}

}  // namespace toolkit
