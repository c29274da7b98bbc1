// platform/toolkit/controls/table.h
#pragma once
// Table: places its children in rows of `columns` cells (0: one row), each cell as
// wide as the widest child of its column and as tall as the tallest of its row
// (a child's size is the bounds of the widgets under it), plus `padding` on every
// side of a cell. Rows go down from the origin (Down) or up (Up); a child's
// bounds start at its cell's top-left (bottom-left for Up). Repositions at its
// start and on request (ChildLayout). Main thread only.

#include <cstdint>

#include "platform/engine/math/vector.h"
#include "platform/toolkit/controls/child_layout.h"

namespace toolkit {

class Table : public ChildLayout {
  ENGINE_SCRIPT(Table, ChildLayout)

 public:
  enum class Direction : int32_t { Down = 0, Up = 1 };

  Table() = default;

  int32_t columns = 0;
  Direction direction = Direction::Down;
  engine::Vector2 padding{0, 0};

 protected:
  void ResetPosition(const std::vector<engine::Transform*>& list) override;
};

ENGINE_DECLARE_ENUM(Table::Direction);

}  // namespace toolkit
