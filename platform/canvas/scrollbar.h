// platform/canvas/scrollbar.h
#pragma once
// Scrollbar: a handle that slides along its container (the handle's parent rect).
// value (0..1) is where the handle sits, size (0..1) how much of the container it
// covers; the direction says which way value grows. With numberOfSteps above 1 the
// value snaps to that many evenly spaced stops. The handle's anchors follow the
// value and the size (the other axis spans the container). Dragging the handle with
// the primary button, while active and interactable, moves the value with the
// pointer from where it took the handle. onValueChanged (listeners, then authored
// calls) is raised when the value changes, unless it was set without notifying.
// Main thread only.

#include <cstdint>

#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/enum_info.h"

namespace canvas {

class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler {
  ENGINE_OBJECT(Scrollbar, Selectable)

 public:
  enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  class ScrollEvent : public engine::AuthoredEvent<float> {
    ENGINE_PLAIN(ScrollEvent)
  };

  Scrollbar() = default;

  engine::Ref<RectTransform> handleRect() const { return handleRect_; }
  void set_handleRect(engine::Ref<RectTransform> handle);
  Direction direction() const { return direction_; }
  void set_direction(Direction d);
  float value() const { return value_; }
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return size_; }
  void set_size(float s);
  // 0 or 1: continuous.
  int32_t numberOfSteps() const { return numberOfSteps_; }
  void set_numberOfSteps(int32_t steps);
  ScrollEvent& onValueChanged() { return onValueChanged_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void ReleaseHeld() override;

 private:
  void Set(float v, bool sendCallback);
  float Stepped(float v) const;
  void UpdateVisuals();
  bool MayDrag(const PointerEventData& e) const;
  RectTransform* Container() const;
  int Axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
  bool Reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

  engine::Ref<RectTransform> handleRect_;
  Direction direction_ = Direction::LeftToRight;
  float value_ = 0;
  float size_ = 0.2f;
  int32_t numberOfSteps_ = 0;
  ScrollEvent onValueChanged_;
  engine::Vector2 offset_;  // from the handle's centre to where the drag took it
};

ENGINE_DECLARE_ENUM(Scrollbar::Direction);

}  // namespace canvas
