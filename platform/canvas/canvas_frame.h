// platform/canvas/canvas_frame.h
#pragma once
// The canvas layer's part of each frame, in the Player's PreRender stage: root
// screen canvases are laid over the screen, graphics whose rectangle changed size
// are marked, the update registry's pass runs, then the drawn canvas renderers
// take their depths and their place in the frame's items (render/render_frame.h);
// the items themselves are made at the Render stage, and only when the frame is
// drawn. Main thread only.

#include <vector>

#include "platform/engine/render/draw_item.h"

namespace canvas {

class Canvas;

// Hooks the pass into the live Player once (a new Player is hooked anew).
void EnsureCanvasFrame();
// The whole PreRender work, as the hook runs it.
void RunCanvasFrame();

// The draw items of one root canvas's tree (nested canvases included), in
// drawing order; sets each drawn renderer's absoluteDepth.
std::vector<engine::DrawItem> BuildDrawItems(Canvas& root);

}  // namespace canvas
