#include "platform/toolkit/controls/table.h"

#include <algorithm>

#include "platform/engine/math/bounds.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(Table, "Toolkit.Table", "Toolkit")

ENGINE_DEFINE_ENUM(Table::Direction, "Toolkit.Table.Direction", "Toolkit",
                   {"Down", Table::Direction::Down}, {"Up", Table::Direction::Up})

ENGINE_REFLECT(Table) {
  r.Field("direction", &Table::direction);
  r.Field("columns", &Table::columns);
  r.Field("padding", &Table::padding);
}

void Table::ResetPosition(const std::vector<engine::Transform*>& list) {
  if (list.empty()) return;
  const size_t cols = columns > 0 ? static_cast<size_t>(columns) : list.size();
  const size_t rows = (list.size() + cols - 1) / cols;
  std::vector<engine::Bounds> bounds;
  bounds.reserve(list.size());
  std::vector<float> widths(cols, 0.f), heights(rows, 0.f);
  for (size_t i = 0; i < list.size(); ++i) {
    bounds.push_back(Widget::CalculateRelativeWidgetBounds(list[i], list[i], !hideInactive));
    const engine::Vector3 size = bounds.back().size();
    widths[i % cols] = std::max(widths[i % cols], size.x);
    heights[i / cols] = std::max(heights[i / cols], size.y);
  }
  float yOffset = 0;
  for (size_t r = 0; r < rows; ++r) {
    float xOffset = 0;
    for (size_t c = 0; c < cols && r * cols + c < list.size(); ++c) {
      const size_t i = r * cols + c;
      const engine::Bounds& b = bounds[i];
      const engine::Vector3 p = list[i]->localPosition();
      const float x = xOffset + padding.x - b.min().x;
      const float y = direction == Direction::Down ? -(yOffset + padding.y) - b.max().y
                                                   : yOffset + padding.y - b.min().y;
      list[i]->set_localPosition({x, y, p.z});
      xOffset += widths[c] + 2 * padding.x;
    }
    yOffset += heights[r] + 2 * padding.y;
  }
}

}  // namespace toolkit
