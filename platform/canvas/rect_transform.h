// platform/canvas/rect_transform.h
#pragma once
// RectTransform: the transform of user-interface objects. Besides a place in the
// hierarchy it has a rectangle, laid out against its parent's rectangle:
//
//   anchorMin, anchorMax  where the rectangle's corners hang in the parent's
//                         rectangle (0..1 of its size); equal anchors pin a point
//   pivot                 the point the rectangle turns and sizes about (0..1)
//   sizeDelta             the size beyond the anchors' span (the size itself when
//                         the anchors meet)
//   anchoredPosition      the pivot's position from the anchor reference point, the
//                         point between the anchors that the pivot divides alike
//
// The local position is the truth behind the anchored position: the anchored
// position reads the local position against the parent's rectangle, and writing it
// moves the local position. A parent that is no RectTransform counts as an empty
// rectangle at its origin. Changing the anchors, pivot or size keeps the anchored
// position of this transform and of every RectTransform laid out inside it, so
// children follow their anchors when a parent resizes. Main thread only.

#include <array>
#include <cstdint>

#include "platform/engine/camera.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace canvas {

class RectTransform : public engine::Transform {
  ENGINE_OBJECT(RectTransform, engine::Transform)

 public:
  RectTransform() = default;

  engine::Vector2 anchorMin() const { return anchorMin_; }
  void set_anchorMin(engine::Vector2 v);
  engine::Vector2 anchorMax() const { return anchorMax_; }
  void set_anchorMax(engine::Vector2 v);
  engine::Vector2 pivot() const { return pivot_; }
  void set_pivot(engine::Vector2 v);
  engine::Vector2 sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(engine::Vector2 v);

  engine::Vector2 anchoredPosition() const;
  void set_anchoredPosition(engine::Vector2 v);

  // The rectangle in this transform's own space (the pivot at the origin):
  // size = parent's size * (anchorMax - anchorMin) + sizeDelta, position = -pivot * size.
  engine::Rect rect() const {
    // Graphics read it on every rebuild; it changes far less often.
    if (rectKept()) return rect_;
    return WorkOutRect();
  }
  // Whether rect() is the kept rectangle (keptRect, no call) for now.
  bool rectKept() const { return rectAt_ == changeCount() && rectWrites_ == fieldWrites_; }
  const engine::Rect& keptRect() const { return rect_; }

  // The rectangle's edges from the anchors' corners: offsetMin is the bottom-left
  // corner's, offsetMax the top-right's. Setting one keeps the other corner.
  engine::Vector2 offsetMin() const;
  void set_offsetMin(engine::Vector2 v);
  engine::Vector2 offsetMax() const;
  void set_offsetMax(engine::Vector2 v);

  // The rectangle's corners, bottom-left, top-left, top-right, bottom-right: in
  // this transform's space, and through the hierarchy in world space.
  std::array<engine::Vector3, 4> GetLocalCorners() const;
  std::array<engine::Vector3, 4> GetWorldCorners() const;

  // Reflection is about to write a stored field past the properties: every kept
  // rectangle is worked out again on its next read.
  void OnFieldsWritten() { ++fieldWrites_; }

 private:
  // rect() when the kept one no longer holds.
  engine::Rect WorkOutRect() const;
  // The anchor reference point in the parent's space.
  engine::Vector2 AnchorReference() const;
  // Moves the local position so the anchored position becomes `anchored`.
  void PlaceAt(engine::Vector2 anchored);
  // Runs `change` and keeps the anchored positions of this subtree's rect transforms.
  template <class F>
  void KeepAnchored(F&& change);

  engine::Vector2 anchorMin_{0.5f, 0.5f};
  engine::Vector2 anchorMax_{0.5f, 0.5f};
  engine::Vector2 pivot_{0.5f, 0.5f};
  engine::Vector2 sizeDelta_{100.0f, 100.0f};
  // rect() as last worked out, kept while the change count (which moves on every
  // change of this transform, its parent or anything above, a new parent included)
  // and the count of reflected field writes stay as they were then.
  mutable engine::Rect rect_;
  mutable std::uint64_t rectAt_ = 0;
  mutable std::uint64_t rectWrites_ = 0;
  // Reflected writes of any rect transform's stored fields so far. A field written
  // past its setter moves no change count, and the rectangles of the transforms
  // below depend on it too: all kept rectangles go. Such writes are rare (copies
  // into fresh objects, scripts writing a stored field).
  static inline std::uint64_t fieldWrites_ = 1;
};

// Screen points against rect transforms. A null camera is the overlay: screen
// points are world points on the z = 0 plane.
namespace RectTransformUtility {

// The point where the camera's ray through `screenPoint` meets the rectangle's
// plane, in `rect`'s space. False (localPoint untouched) when the ray misses the
// plane (parallel to it, or the plane behind the camera).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, engine::Vector2 screenPoint,
                                        const engine::Camera* camera, engine::Vector2& localPoint);
// Whether the screen point falls inside the rectangle (edges included).
bool RectangleContainsScreenPoint(const RectTransform& rect, engine::Vector2 screenPoint,
                                  const engine::Camera* camera);

}  // namespace RectTransformUtility

}  // namespace canvas
