// platform/canvas/layout_size_fitter.h
#pragma once
// ContentSizeFitter: sizes its own rectangle, per axis, to the minimum or the
// preferred size that the layout elements on its object give (a layout group
// there: what its children need), keeping the anchors. Unconstrained leaves the
// axis alone. Main thread only.

#include "platform/canvas/layout_element.h"
#include "platform/canvas/layout_rebuilder.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"

namespace canvas {

class ContentSizeFitter : public engine::Behaviour, public ILayoutSelfController, public detail::LayoutWatch {
  ENGINE_OBJECT(ContentSizeFitter, engine::Behaviour)

 public:
  enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

  ContentSizeFitter() = default;

  FitMode horizontalFit() const { return horizontalFit_; }
  void set_horizontalFit(FitMode m);
  FitMode verticalFit() const { return verticalFit_; }
  void set_verticalFit(FitMode m);

  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  void CheckForChanges() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Fit(int axis);
  void SetDirty();

  FitMode horizontalFit_ = FitMode::Unconstrained;
  FitMode verticalFit_ = FitMode::Unconstrained;
  engine::Vector2 fitted_;  // the size it last set, per axis it controls
  bool hasFitted_ = false;
};
ENGINE_DECLARE_ENUM(ContentSizeFitter::FitMode);

}  // namespace canvas
