// core/ui_extend.h
#pragma once
// UIExtend: size helpers on layout rectangles and the measured size of a string in
// a canvas text, for the message box and the wrap-view item tweens. Main thread
// only.

#include <string_view>

#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/math/vector.h"

namespace orlith {

struct UIExtend {
  // The width and height of rt's rectangle.
  static engine::Vector2 GetSize(const canvas::RectTransform& rt);
  // Grows or shrinks the size delta by the difference, so the rectangle ends with
  // exactly `size` whatever its anchors.
  static void SetSize(canvas::RectTransform& rt, engine::Vector2 size);
  // The extents `text` takes laid out with txt's settings (in the layout
  // generator, so txt's drawn layout stays), unwrapped; when maxWidth > 0 and that
  // is wider, laid out again wrapped at maxWidth.
  static engine::Vector2 GetTextSize(canvas::Text& txt, std::string_view text, float maxWidth);
};

}  // namespace orlith
