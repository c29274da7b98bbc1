// platform/canvas/layout_utility.h
#pragma once
// What the layout elements on one object say together. Of the enabled elements
// that give a value (0 or more, finite), the highest priority wins; among equal
// priorities the largest value. Axis 0 is the width, 1 the height. Main thread only.

#include <functional>

#include "platform/canvas/layout_element.h"

namespace canvas {

namespace LayoutUtility {

float GetMinSize(const RectTransform& rect, int axis);
// At least the minimum size.
float GetPreferredSize(const RectTransform& rect, int axis);
float GetFlexibleSize(const RectTransform& rect, int axis);

float GetMinWidth(const RectTransform& rect);
float GetPreferredWidth(const RectTransform& rect);
float GetFlexibleWidth(const RectTransform& rect);
float GetMinHeight(const RectTransform& rect);
float GetPreferredHeight(const RectTransform& rect);
float GetFlexibleHeight(const RectTransform& rect);

// The winning value, `defaultValue` when no element gives one.
float GetLayoutProperty(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& property,
                        float defaultValue);

}  // namespace LayoutUtility

}  // namespace canvas
