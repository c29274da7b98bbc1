/*
 * Reduces the layout elements on one object to a single number per property. The width and height
 * getters each hand GetLayoutProperty a small reader for one property, and the axis forms choose
 * between those getters. Nothing is cached, so each call scans the object's components again.
 */
#include "platform/canvas/layout_utility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"

namespace canvas {

namespace LayoutUtility {

// One scan keeps the best value and its priority, and the result does not depend on component
// order. Values 50 at priority 0, then 30 and 40 at priority 1, give 40: the 30 replaces the 50 on
// priority, then the 40 beats the 30 on size.
float GetLayoutProperty(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& property,
                        float defaultValue) {
  float best = defaultValue;
  int32_t bestPriority = std::numeric_limits<int32_t>::min();
  bool found = false;
  for (const engine::Ref<engine::Component>& c : rect.gameObject()->components()) {
    auto* e = dynamic_cast<const ILayoutElement*>(c.Get());
    if (!e) continue;
    // A component that is an element but not a Behaviour has no enabled state and is counted.
    if (auto* b = engine::Cast<engine::Behaviour>(c.Get()); b && !b->isActiveAndEnabled()) continue;
    float value = property(*e);
    // Tested before the priority is looked at, so a high-priority element answering -1 does not
    // hide the ones below it.
    if (!(value >= 0) || !std::isfinite(value)) continue;  // no say (NaN included)
    int32_t priority = e->layoutPriority();
    if (found && priority < bestPriority) continue;
    // The first value is taken whatever its size: `defaultValue` is only a fallback and does not
    // compete, even when larger.
    if (!found || priority > bestPriority || value > best) best = value;
    bestPriority = std::max(bestPriority, priority);
    found = true;
  }
  return best;
}

float GetMinWidth(const RectTransform& rect) {
  return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0);
}
float GetPreferredWidth(const RectTransform& rect) {
  // The two values are chosen separately and may come from different elements: a minimum of 100
  // with a preferred 80 gives 100.
  return std::max(GetMinWidth(rect),
                  GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0));
}
float GetFlexibleWidth(const RectTransform& rect) {
  return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0);
}
float GetMinHeight(const RectTransform& rect) {
  return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}
float GetPreferredHeight(const RectTransform& rect) {
  return std::max(GetMinHeight(rect),
                  GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0));
}
float GetFlexibleHeight(const RectTransform& rect) {
  return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

float GetMinSize(const RectTransform& rect, int axis) { return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect); }
float GetPreferredSize(const RectTransform& rect, int axis) {
  return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}
float GetFlexibleSize(const RectTransform& rect, int axis) {
  return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

}  // namespace LayoutUtility

}  // namespace canvas
