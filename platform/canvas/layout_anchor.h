// platform/canvas/layout_anchor.h
#pragma once
// TextAnchor: where content sits in the room it is given (layout groups align
// their children by it; text aligns its lines by it). Plain values.

#include <cstdint>

#include "platform/engine/enum_info.h"

namespace canvas {

// Where something sits in the room it is given: rows upper, middle, lower;
// columns left, centre, right.
enum class TextAnchor : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};
ENGINE_DECLARE_ENUM(TextAnchor);

}  // namespace canvas
