// platform/toolkit/input/drag_drop_item.cpp
#include "platform/toolkit/input/drag_drop_item.h"

#include <cmath>
#include <exception>

#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/input/drag_object.h"

namespace toolkit {

// Carries out one drag from press to drop, driven by the event camera's messages. OnPress arms the
// item, OnDragStart checks the restriction and picks the item or a fresh copy, and StartDragging
// makes the choice the touch's dragged object, so later messages go there. OnDragEnd hands the
// surface to OnDragDropRelease, which undoes what OnDragDropStart did. Statuses from a copy go
// through Reporter to its source.
ENGINE_DEFINE_TYPE(DragDropItem, "Toolkit.DragDropItem", "Toolkit")

ENGINE_REFLECT(DragDropItem) {
  // Goes through the setter, so a code outside 0 to 3 is logged and the old restriction stays.
  r.Property("restriction", &DragDropItem::restrictionCode, &DragDropItem::set_restrictionCode);
  r.Field("clickToDrag", &DragDropItem::clickToDrag);
  r.Field("cloneOnDrag", &DragDropItem::cloneOnDrag);
  r.Field("interactable", &DragDropItem::interactable);
  r.Field("pressAndHoldDelay", &DragDropItem::pressAndHoldDelay);
  r.Method("OnPress", &DragDropItem::OnPress);
  r.Method("OnDragStart", &DragDropItem::OnDragStart);
  r.Method("OnDrag", &DragDropItem::OnDrag);
  r.Method("OnDragEnd", &DragDropItem::OnDragEnd);
}

void DragDropItem::set_restrictionCode(int32_t code) {
  if (code < 0 || code > 3) {
    engine::Log::Error("DragDropItem.restriction " + std::to_string(code) + " is no restriction; kept " +
                       std::to_string(restrictionCode()));
    return;
  }
  restriction = static_cast<Restriction>(code);
}

DragDropItem* DragDropItem::source() const { return source_.Live() ? source_.Get() : nullptr; }

// A copy whose source is gone reports on itself.
DragDropItem& DragDropItem::Reporter() {
  DragDropItem* s = source();
  return s ? *s : *this;
}

void DragDropItem::Report(int32_t status) {
  DragDropItem& to = Reporter();
  engine::Ref<DragDropItem> hold(&to);
  to.onDragStatus_.RaiseEach(
      [](std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          engine::Log::Exception(e);
        }
      },
      &to, status);
}

void DragDropItem::OnPress(bool pressed) {
  if (pressed) {
    if (!interactable || !enabled()) return;
    pressed_ = true;
    draggedThisPress_ = false;
    pressTime_ = engine::Time::unscaledTime();
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // After a copy did the dragging, the original still gets this release; draggedThisPress_ keeps
  // it from counting as one without a drag.
  if (!draggedThisPress_) Report(kReleasedWithoutDrag);
}

void DragDropItem::OnDragStart() {
  if (!interactable || !enabled() || !pressed_ || dragging_) return;
  if (const Touch* t = CurrentInput::touch) {
    const float ax = std::abs(t->totalDelta.x), ay = std::abs(t->totalDelta.y);
    // The comparison is strict: movement (8, 3) passes Horizontal, (3, 8) passes Vertical and (5,
    // 5) passes neither.
    if (restriction == Restriction::Horizontal && !(ax > ay)) return;
    if (restriction == Restriction::Vertical && !(ay > ax)) return;
  }
  // The event camera sends OnDragStart once per press, so a refusal lasts until the next press.
  // With a delay of 1, a pointer that crosses the drag threshold 0.4 s after the press gets no
  // drag, however long it is held.
  if (restriction == Restriction::PressAndHold && engine::Time::unscaledTime() - pressTime_ < pressAndHoldDelay) return;
  draggedThisPress_ = true;
  if (!cloneOnDrag) {
    StartDragging();
    return;
  }
  engine::Transform* parent = transform()->parent();
  engine::Ref<engine::GameObject> copy = engine::Instantiate(gameObject(), parent, false);
  if (!copy.Live()) {
    engine::Log::Error("DragDropItem: could not copy " + gameObject()->name() + " to drag it");
    return;
  }
  engine::Ref<DragDropItem> item = copy->GetComponent<DragDropItem>();
  if (!item.Live()) return;
  // Set before OnClone and StartDragging, so the first status already goes to the original and the
  // release knows to destroy the copy.
  item->source_ = engine::Ref<DragDropItem>(this);
  item->isCopy_ = true;
  item->OnClone(gameObject());
  // An override of OnClone may have destroyed the copy.
  if (item.Live()) item->StartDragging();
}

void DragDropItem::StartDragging() {
  if (dragging_) return;
  dragging_ = true;
  pressed_ = true;
  // The OnDrag that follows in the same frame reads this field, so a copy receives it at once.
  if (Touch* t = CurrentInput::touch) t->dragged = engine::Ref<engine::GameObject>(gameObject());
  OnDragDropStart();
}

void DragDropItem::OnDrag(engine::Vector2 delta) {
  if (!dragging_ || !enabled()) return;
  OnDragDropMove(delta);
}

void DragDropItem::OnDragEnd() {
  if (!dragging_) return;
  const Touch* t = CurrentInput::touch;
  engine::GameObject* surface = t && t->current.Live() ? t->current.Get() : nullptr;
  OnDragDropRelease(surface == gameObject() ? nullptr : surface);
}

void DragDropItem::OnClone(engine::GameObject*) {}

void DragDropItem::OnDragDropStart() {
  switchedOff_.clear();
  std::vector<engine::Ref<engine::RayCollider>> colliders;
  gameObject()->GetComponents(colliders);
  for (const engine::Ref<engine::RayCollider>& c : colliders) {
    // Colliders that were already off are not recorded, so the release does not switch them on.
    if (!c.Live() || !c->enabled()) continue;
    c->set_enabled(false);
    switchedOff_.push_back(c);
  }
  Report(kDragBegan);
}

void DragDropItem::OnDragDropMove(engine::Vector2 delta) { MoveByScreenDelta(*transform(), delta); }

void DragDropItem::OnDragDropRelease(engine::GameObject*) {
  // Cleared before the report, so a handler sees isDragging() false.
  dragging_ = false;
  pressed_ = false;
  RestoreColliders();
  Report(kReleasedAfterDrag);
  if (isCopy_) engine::Destroy(gameObject());
}

void DragDropItem::RestoreColliders() {
  for (const engine::Ref<engine::RayCollider>& c : switchedOff_) {
    if (c.Live()) c->set_enabled(true);
  }
  switchedOff_.clear();
}

void DragDropItem::OnDisable() {
  // Disabled mid-drag: the colliders must not stay off.
  RestoreColliders();
  dragging_ = false;
  pressed_ = false;
}

}  // namespace toolkit
