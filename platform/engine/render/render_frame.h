// platform/engine/render/render_frame.h
#pragma once
// The frame's draw list. Layers submit draw items while a frame runs (from
// LateUpdate to the GUI passes: OnPostRender and OnDrawGui included); the Player's
// Render stage, after the GUI passes, draws them onto a screen-sized target only
// when someone asked for this frame's picture, then drops them. Items submitted
// after the Render stage wait for the next frame's. Main thread only.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/render/draw_item.h"
#include "platform/engine/render/render_target.h"

namespace engine {

class RenderFrame {
 public:
  using FrameHandler = std::function<void(const RenderTarget& frame)>;

  static void Submit(DrawItem item);
  // Holds a place in the submission order for items that `build` makes only when the
  // frame is drawn (it is not called for a frame nobody asked for). It runs at the
  // Render stage, before drawing, in submission order with the other deferred items.
  using Builder = std::function<void(std::vector<DrawItem>& out)>;
  static void SubmitDeferred(Builder build);
  // Items waiting for the next Render stage (a deferred place counts as one).
  static size_t pendingCount();

  // This frame's picture goes to `onFrame` at the Render stage (once; ask again for
  // another frame). Asked during the Render stage's hooks, it is this frame's.
  static void RequestCapture(FrameHandler onFrame);
  static bool captureRequested();

  // A source adds its items only to frames that are drawn, so what it records can
  // stay cheap on the others: at every Render stage, after the hooks, it is called
  // with the list to append to when a capture is due, with null when not (and when
  // a new Player starts); either way it then drops what it recorded. The id removes it.
  using Source = std::function<void(std::vector<DrawItem>* out)>;
  static int AddSource(Source source);
  static void RemoveSource(int id);

  // What the target starts as: opaque black unless set.
  static Color32 clearColor();
  static void set_clearColor(Color32 color);
};

namespace detail {
// The Player's Render stage, after its hooks: draw when a capture is due, then drop
// the items. Exceptions from a handler are logged.
void RunRenderStage();
// Drops items and requests (a new Player starts clean).
void ResetRenderFrame();
}  // namespace detail

}  // namespace engine
