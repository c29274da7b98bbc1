// widgets/layout/irotation_view.h
#pragma once
// IRotationView: a ring of items turned by dragging, as its holder and scripts see
// it. It may show more logical entries than it has items, asking its holder
// (IRotationViewHolder) to fill each recycled one. Member order is the implementers'
// slot order. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

class IRotationViewHolder;

class IRotationView {
 public:
  // (logical index, item) for each entry the view enumerates.
  using Items = std::vector<std::pair<int32_t, engine::Transform*>>;

  virtual engine::Vector3 axis() const = 0;
  virtual void set_axis(engine::Vector3 axis) = 0;
  virtual float orginAngle() const = 0;
  virtual void set_orginAngle(float degrees) = 0;
  virtual float radius() const = 0;
  virtual void set_radius(float radius) = 0;
  virtual bool alignItem() const = 0;
  virtual void set_alignItem(bool align) = 0;
  virtual int32_t alignItemIndex() const = 0;
  virtual IRotationViewHolder* holder() const = 0;
  virtual void set_holder(IRotationViewHolder* holder) = 0;
  virtual int32_t realCount() const = 0;
  virtual void set_realCount(int32_t count) = 0;
  virtual Items items() const = 0;
  virtual void Reset() = 0;
  virtual void AlignItem(int32_t index, bool instant) = 0;
  virtual engine::Transform* GetItem(int32_t index) const = 0;

 protected:
  ~IRotationView() = default;
};

}  // namespace orlith
