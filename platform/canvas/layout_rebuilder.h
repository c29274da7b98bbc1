// platform/canvas/layout_rebuilder.h
#pragma once
// LayoutRebuilder: lays out a tree of layout rectangles through the update
// registry's Layout stage. A mark on a rectangle climbs to the outermost layout
// group above it (a rectangle with no group above and no controller of its own
// needs no layout) and queues that root once. Rebuilding a root runs, for the
// width and then for the height: the input pass (children before parents) over
// the objects that have layout elements or a group, then the control pass
// (parents first; self controllers before groups on one object) down through
// objects that have controllers. A throw from one element or controller is logged
// and the rest go on. Main thread only.

#include "platform/canvas/canvas_update_registry.h"

namespace canvas {

class RectTransform;

class LayoutRebuilder {
 public:
  static void MarkLayoutForRebuild(RectTransform& rect);
  // Lays out the tree below `rect` at once, outside the update pass.
  static void ForceRebuildLayoutImmediate(RectTransform& rect);

  // Marks the layout controllers whose rectangle or set of children changed since
  // they last laid out (the canvas layer calls this each frame before the pass).
  static void MarkResizedLayouts();
};

namespace detail {

// A layout controller that notices, each frame, changes no mark reported.
class LayoutWatch {
 public:
  virtual ~LayoutWatch() = default;
  virtual void CheckForChanges() = 0;
};
void WatchLayout(LayoutWatch& watch);
void UnwatchLayout(LayoutWatch& watch);

}  // namespace detail

}  // namespace canvas
