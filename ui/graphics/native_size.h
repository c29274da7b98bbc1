// ui/graphics/native_size.h
#pragma once
// The native-size step the graphics share: the rectangle's anchors collapse onto
// its minimum anchor and its size becomes the given one. Main thread only.

#include "platform/canvas/rect_transform.h"

namespace orlith {

inline void SetNativeRect(canvas::RectTransform* rt, engine::Vector2 size) {
  if (!rt) return;
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta(size);
}

}  // namespace orlith
