// platform/canvas/mask.h
#pragma once
// Mask: the children of its object are drawn only inside the shape of the graphic
// on the same object. Drawing writes the graphic into the stencil one level above
// the masks it is inside (so nested masks intersect), draws the children where the
// stencil holds that level, and erases the shape again after the last child. With
// showMaskGraphic false the graphic shapes the stencil but is not seen. A mask
// whose graphic draws nothing hides its children. Raycasts that miss the mask's
// rectangle miss everything below it. Main thread only.

#include "platform/canvas/graphic.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/behaviour.h"

namespace canvas {

class Mask : public engine::Behaviour, public ICanvasRaycastFilter {
  ENGINE_OBJECT(Mask, engine::Behaviour)

 public:
  Mask() = default;

  bool showMaskGraphic() const { return showMaskGraphic_; }
  void set_showMaskGraphic(bool show) { showMaskGraphic_ = show; }
  // The graphic on the same object, or null.
  Graphic* graphic() const;
  RectTransform* rectTransform() const;
  // Active, enabled and with a graphic: it masks its children.
  bool MaskEnabled() const;

  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) override;

 private:
  bool showMaskGraphic_ = true;
};

// A graphic that masks and rect masks may clip; with maskable false it draws over
// them as if they were not there.
class MaskableGraphic : public Graphic {
  ENGINE_OBJECT(MaskableGraphic, Graphic)

 public:
  bool maskable() const { return maskable_; }
  void set_maskable(bool m) { maskable_ = m; }

 protected:
  MaskableGraphic() = default;

 private:
  bool maskable_ = true;
};

// Whether masks may clip what `renderer`'s object draws (false for a graphic that
// opted out).
bool IsMaskable(const engine::Component& renderer);

}  // namespace canvas
