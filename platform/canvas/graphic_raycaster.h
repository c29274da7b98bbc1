// platform/canvas/graphic_raycaster.h
#pragma once
// GraphicRaycaster: finds the graphics of its canvas's tree under a screen point.
// A graphic is hit when it is active, a raycast target, drawn in the last frame,
// its rectangle holds the point as the canvas's camera sees it (none for an
// overlay), and it and every filter up its hierarchy accept the point. Results
// run topmost first: overlay canvases, then cameras by depth (highest first), then
// sorting order and depth (highest first); ties keep hierarchy order. Main
// thread only.

#include <vector>

#include "platform/canvas/event_data.h"
#include "platform/engine/behaviour.h"

namespace canvas {

// A component that can refuse raycasts at a point (masks, groups).
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) = 0;
};

class GraphicRaycaster : public engine::Behaviour {
  ENGINE_OBJECT(GraphicRaycaster, engine::Behaviour)

 public:
  GraphicRaycaster() = default;

  // Appends this canvas's hits (unsorted).
  void Raycast(engine::Vector2 screenPoint, std::vector<RaycastResult>& out);
  // Every enabled raycaster's hits, topmost first.
  static std::vector<RaycastResult> RaycastAll(engine::Vector2 screenPoint);
  // The topmost-first ordering (a strict weak ordering).
  static bool Above(const RaycastResult& a, const RaycastResult& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace canvas
