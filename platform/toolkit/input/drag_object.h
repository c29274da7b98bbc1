// platform/toolkit/input/drag_object.h
#pragma once
// DragObject: moves a target transform with the pointer while its object is
// dragged (the event camera's OnPress, OnDragStart, OnDrag and OnDragEnd messages),
// and reports the drag through onDragStatus: kDragBegan when a drag starts,
// kReleasedAfterDrag when the press ends after dragging, kReleasedWithoutDrag when it
// ends without. Main thread only.

#include <cstdint>

#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace toolkit {

inline constexpr int32_t kDragBegan = 0;
inline constexpr int32_t kReleasedAfterDrag = 2;
inline constexpr int32_t kReleasedWithoutDrag = 3;

// Moves `t` so that it follows a pointer that moved by `screenDelta` pixels: through
// the event camera's current camera at the transform's depth, or pixel for world
// unit without one.
void MoveByScreenDelta(engine::Transform& t, engine::Vector2 screenDelta);

class DragObject : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DragObject, engine::ScriptBehaviour)

 public:
  DragObject() = default;

  // What moves; none moves nothing (the statuses are still reported).
  engine::Ref<engine::Transform> target;

  engine::Event<DragObject*, int32_t>& onDragStatus() { return onDragStatus_; }
  bool isDragging() const { return dragging_; }

  // The event camera's messages.
  void OnPress(bool pressed);
  void OnDragStart();
  void OnDrag(engine::Vector2 delta);
  void OnDragEnd();

 protected:
  void OnDisable() override;

 private:
  void Report(int32_t status);

  engine::Event<DragObject*, int32_t> onDragStatus_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool draggedThisPress_ = false;
};

}  // namespace toolkit
