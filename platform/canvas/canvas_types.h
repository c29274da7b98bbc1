// platform/canvas/canvas_types.h
#pragma once
// Registers the canvas layer's engine classes, so lookups by class name (scene
// files, AddComponent by name, the type lookup) find them. Call once at start-up,
// before anything is looked up by name; repeating it does nothing.

namespace canvas {

void EnsureCanvasTypes();

}  // namespace canvas
