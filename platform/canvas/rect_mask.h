// platform/canvas/rect_mask.h
#pragma once
// RectMask2D: the graphics below its object (its own included) are drawn only
// inside its rectangle, as the canvas's camera puts it on the target (the bounding
// box of its corners), intersected with the rect masks above it; a graphic whose
// rectangle lies wholly outside is culled. A softness (canvas units per axis)
// fades the drawing in from the edges. The work runs in the update's clipping
// stage, after layout. Below a nested rect mask that one takes over (it already
// holds the intersection). Raycasts outside the rectangle miss what is below.
// Main thread only.

#include <vector>

#include "platform/canvas/clipping.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/rect.h"

namespace canvas {

class RectTransform;

class RectMask2D : public engine::Behaviour, public IClipper, public ICanvasRaycastFilter {
  ENGINE_OBJECT(RectMask2D, engine::Behaviour)

 public:
  RectMask2D() = default;

  engine::Vector2 softness() const { return softness_; }
  // Negative and non-finite parts count as 0.
  void set_softness(engine::Vector2 s);
  RectTransform* rectTransform() const;

  // The clip rectangle in target pixels (intersected with the enabled rect masks
  // above); false when its canvas is not drawn.
  bool ClipRect(engine::Rect& out) const;

  void PerformClipping() override;
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Vector2 softness_;
  // A clipping pass's walk and each object's graphics, kept so a pass allocates nothing.
  std::vector<engine::Transform*> walk_;
  std::vector<engine::Ref<engine::Component>> found_;
};

}  // namespace canvas
