// platform/toolkit/input/drag_object.cpp
#include "platform/toolkit/input/drag_object.h"

#include <exception>

#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/current_input.h"

namespace toolkit {

// Follows a press through OnPress, OnDragStart, OnDrag and OnDragEnd, moving the target by each
// delta and reporting a status at the start and end. A drag can end by OnDragEnd, by the release
// or by disabling; dragging_ lets only the first of these report it.
ENGINE_DEFINE_TYPE(DragObject, "Toolkit.DragObject", "Toolkit")

ENGINE_REFLECT(DragObject) {
  r.Field("target", &DragObject::target);
  r.Method("OnPress", &DragObject::OnPress);
  r.Method("OnDragStart", &DragObject::OnDragStart);
  r.Method("OnDrag", &DragObject::OnDrag);
  r.Method("OnDragEnd", &DragObject::OnDragEnd);
}

void MoveByScreenDelta(engine::Transform& t, engine::Vector2 screenDelta) {
  const engine::Vector3 at = t.position();
  engine::Camera* cam = CurrentInput::camera;
  if (!cam) {
    t.set_position({at.x + screenDelta.x, at.y + screenDelta.y, at.z});
    return;
  }
  const engine::Vector3 screen = cam->WorldToScreenPoint(at);
  // Putting screen.z back keeps the depth from the camera, so the target moves across the view
  // only.
  const engine::Vector3 moved = cam->ScreenToWorldPoint({screen.x + screenDelta.x, screen.y + screenDelta.y, screen.z});
  t.set_position(moved);
}

void DragObject::Report(int32_t status) {
  onDragStatus_.RaiseEach(
      [](std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          engine::Log::Exception(e);
        }
      },
      this, status);
}

void DragObject::OnPress(bool pressed) {
  if (!enabled()) return;
  if (pressed) {
    pressed_ = true;
    draggedThisPress_ = false;
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // Reached when the release comes without an OnDragEnd before it; the event camera sends
  // OnDragEnd first.
  if (dragging_) OnDragEnd();
  // draggedThisPress_ stays set after the drag ends, so its release is not reported a second time.
  if (!draggedThisPress_) Report(kReleasedWithoutDrag);
}

void DragObject::OnDragStart() {
  if (!enabled() || dragging_) return;
  dragging_ = true;
  draggedThisPress_ = true;
  Report(kDragBegan);
}

void DragObject::OnDrag(engine::Vector2 delta) {
  if (!enabled() || !dragging_) return;
  if (target.Live()) MoveByScreenDelta(*target, delta);
}

void DragObject::OnDragEnd() {
  if (!dragging_) return;
  // Cleared before the report: a handler that disables this object would otherwise end the drag
  // again through OnDisable.
  dragging_ = false;
  Report(kReleasedAfterDrag);
}

void DragObject::OnDisable() {
  // A drag cut short by disabling ends as a release after the drag.
  if (dragging_) OnDragEnd();
  pressed_ = false;
}

}  // namespace toolkit
