// platform/toolkit/input/drag_drop_item.h
#pragma once
// DragDropItem: lets a widget be picked up (itself, or a copy when cloneOnDrag is
// set), moved with the pointer and dropped on the surface under it. It acts on the
// event camera's messages. A drag starts only when the item is interactable and
// enabled and its restriction allows it: Horizontal and Vertical need the pointer's
// movement since the press to lean that way, PressAndHold needs the press held for
// pressAndHoldDelay seconds (real time) first.
//
// While dragged, the item's own colliders are off so the release finds the
// surface beneath; the dragged object receives the touch's further drag messages
// (touch.dragged). On release the colliders come back, and a drag copy destroys
// itself (at the end of the frame). onDragStatus reports kDragBegan,
// kReleasedAfterDrag and kReleasedWithoutDrag (drag_object.h) on the item that was
// pressed, also when a copy did the dragging. Subclasses hook in at the four
// virtual steps; each override calls the base first. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/collider.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"

namespace toolkit {

class DragDropItem : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DragDropItem, engine::ScriptBehaviour)

 public:
  enum class Restriction : int32_t { None = 0, Horizontal = 1, Vertical = 2, PressAndHold = 3 };

  DragDropItem() = default;

  Restriction restriction = Restriction::None;
  // Kept for scripts; the press-and-drag path is the only way to pick up.
  bool clickToDrag = false;
  bool cloneOnDrag = false;
  bool interactable = true;
  float pressAndHoldDelay = 1;

  int32_t restrictionCode() const { return static_cast<int32_t>(restriction); }
  void set_restrictionCode(int32_t code);

  engine::Event<DragDropItem*, int32_t>& onDragStatus() { return onDragStatus_; }
  bool isDragging() const { return dragging_; }
  // The item this one is a drag copy of; null for an original.
  DragDropItem* source() const;

  // The event camera's messages.
  void OnPress(bool pressed);
  void OnDragStart();
  void OnDrag(engine::Vector2 delta);
  void OnDragEnd();

  // Makes this item the dragged one (the copy, with cloneOnDrag).
  void StartDragging();

 protected:
  // On a copy made for dragging, before it starts: `original` is the pressed object.
  virtual void OnClone(engine::GameObject* original);
  // The drag starts: colliders off, status kDragBegan.
  virtual void OnDragDropStart();
  // The pointer moved by `delta` pixels: the object follows it.
  virtual void OnDragDropMove(engine::Vector2 delta);
  // The press ended over `surface` (null over nothing): colliders back, status
  // kReleasedAfterDrag, a copy destroys itself.
  virtual void OnDragDropRelease(engine::GameObject* surface);

  void OnDisable() override;

 private:
  DragDropItem& Reporter();
  void Report(int32_t status);
  void RestoreColliders();

  engine::Event<DragDropItem*, int32_t> onDragStatus_;
  engine::Ref<DragDropItem> source_;
  std::vector<engine::Ref<engine::RayCollider>> switchedOff_;
  double pressTime_ = 0;
  bool pressed_ = false;
  bool dragging_ = false;
  bool draggedThisPress_ = false;
  bool isCopy_ = false;
};

}  // namespace toolkit
