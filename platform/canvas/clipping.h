// platform/canvas/clipping.h
#pragma once
// The clipping stage of the canvas update: between the layout and the graphic
// stages, every registered clipper limits the renderers below it (rect masks set
// a clip rectangle in target pixels and cull what lies wholly outside). What a
// pass clipped or culled is released at the start of the next, so a graphic that
// left its clipper draws whole again. Main thread only.

#include <vector>

#include "platform/canvas/canvas_renderer.h"
#include "platform/engine/object.h"

namespace canvas {

class IClipper {
 public:
  virtual ~IClipper() = default;
  // Clips the renderers it governs through `clipping`.
  virtual void PerformClipping() = 0;
};

class ClipperRegistry {
 public:
  static void Register(IClipper& clipper);
  static void Unregister(IClipper& clipper);
  // Runs every clipper once (the registry's clipping stage calls this).
  static void Cull();

  // Used by clippers while they run: the renderer draws inside `rect` (target
  // pixels, with `softness`), or not at all when `cull`.
  static void Clip(CanvasRenderer& renderer, engine::Rect rect, engine::Vector2 softness, bool cull);
};

}  // namespace canvas
