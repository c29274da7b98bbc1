// widgets/layout/irotation_view_holder.h
#pragma once
// IRotationViewHolder: the owner of a rotation view's data. The view calls it, in
// this slot order, to fill an item with a logical index, when the front item
// changes while alignment is on, when a press starts a drag, and at the release
// that ends a started drag. Main thread only.

#include <cstdint>

#include "platform/engine/transform.h"

namespace orlith {

class IRotationView;

class IRotationViewHolder {
 public:
  virtual void OnRotationViewInitItem(IRotationView* view, engine::Transform* item, int32_t index) = 0;
  virtual void OnRotationViewAlignItem(IRotationView* view, int32_t index) = 0;
  virtual void OnRotationViewDragStarted(IRotationView* view) = 0;
  virtual void OnRotationViewDragFinished(IRotationView* view) = 0;

 protected:
  ~IRotationViewHolder() = default;
};

}  // namespace orlith
