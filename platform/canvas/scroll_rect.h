// platform/canvas/scroll_rect.h
#pragma once
// ScrollRect: moves a content rect inside a viewport rect (its own rect when no
// viewport is set) when the primary button drags or the wheel turns. All geometry
// is in the viewport's space; moves go back into the content's parent space, so
// the content may sit under scaled or rotated parents. A content smaller than the
// view counts as the view's size about its pivot.
//
//   movementType  Unrestricted 0: anywhere; Elastic 1: may be pulled past an end,
//                 damped the further it goes, and springs back over `elasticity`
//                 seconds (three times that after a wheel step); Clamped 2:
//                 never past an end
//   inertia       after a drag the content glides on; its speed is multiplied by
//                 decelerationRate (taken within 0..1) each second and stops below
//                 1 unit per second
//   scrollSensitivity  wheel units per unit; wheel up (positive y) moves the
//                 content down, showing what lies above
//
// The step runs in LateUpdate with the unscaled frame time. When the view, the
// content or its place changed, the scrollbars (size and value, set without
// notifying) and onValueChanged (the normalized position, listeners then authored
// calls) are brought up to date. A bar moved by the user moves the content. The
// post-layout rebuild takes the laid-out rects as they are, without reporting them.
// Main thread only.

#include <cstdint>

#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/event_handlers.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/scrollbar.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"

namespace canvas {

class ScrollRect : public engine::ScriptBehaviour,
                   public ICanvasElement,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  ENGINE_SCRIPT(ScrollRect, engine::ScriptBehaviour)

 public:
  enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  class ScrollRectEvent : public engine::AuthoredEvent<engine::Vector2> {
    ENGINE_PLAIN(ScrollRectEvent)
  };

  ScrollRect() = default;

  // How far an overstretch of `over` moves the content: less the further it goes,
  // never a whole view; 0 for a view of no size.
  static float RubberDelta(float over, float viewSize);

  engine::Ref<RectTransform> content() const { return content_; }
  void set_content(engine::Ref<RectTransform> content) { content_ = std::move(content); }
  // The set viewport, else its own rect.
  RectTransform* viewRect() const;
  engine::Ref<RectTransform> viewport() const { return viewport_; }
  void set_viewport(engine::Ref<RectTransform> viewport) { viewport_ = std::move(viewport); }
  bool horizontal() const { return horizontal_; }
  void set_horizontal(bool h) { horizontal_ = h; }
  bool vertical() const { return vertical_; }
  void set_vertical(bool v) { vertical_ = v; }
  MovementType movementType() const { return movementType_; }
  void set_movementType(MovementType t) { movementType_ = t; }
  float elasticity() const { return elasticity_; }
  void set_elasticity(float e) { elasticity_ = e; }
  bool inertia() const { return inertia_; }
  void set_inertia(bool i) { inertia_ = i; }
  float decelerationRate() const { return decelerationRate_; }
  void set_decelerationRate(float r) { decelerationRate_ = r; }
  float scrollSensitivity() const { return scrollSensitivity_; }
  void set_scrollSensitivity(float s) { scrollSensitivity_ = s; }
  engine::Ref<Scrollbar> horizontalScrollbar() const { return horizontalScrollbar_; }
  void set_horizontalScrollbar(engine::Ref<Scrollbar> bar);
  engine::Ref<Scrollbar> verticalScrollbar() const { return verticalScrollbar_; }
  void set_verticalScrollbar(engine::Ref<Scrollbar> bar);
  ScrollRectEvent& onValueChanged() { return onValueChanged_; }

  // Viewport units per second.
  engine::Vector2 velocity() const { return velocity_; }
  void set_velocity(engine::Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }

  // 0 at the left (bottom) end, 1 at the right (top) end; beyond while
  // overstretched. Setting jumps there and stops that axis's glide; an axis that
  // does not scroll stays where it is.
  engine::Vector2 normalizedPosition() const;
  void set_normalizedPosition(engine::Vector2 p);
  float horizontalNormalizedPosition() const;
  void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const;
  void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  void Rebuild(CanvasUpdate executing) override;
  engine::Component& elementComponent() override { return *this; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void ReleaseHeld() override;

 private:
  struct Box {
    engine::Vector2 min, max;
    engine::Vector2 size() const { return max - min; }
    bool operator==(const Box& o) const { return min == o.min && max == o.max; }
  };

  struct Bounds {
    Box view, content;
  };

  bool IsActive() const;
  void EnsureLayoutHasRebuilt();
  // The view and the content (grown to the view's size) in the viewport's space.
  Bounds Measure() const;
  void UpdateBounds();
  // Where the content must move to be back in bounds after moving by delta.
  engine::Vector2 CalculateOffset(engine::Vector2 delta) const;
  // Moves the content by a viewport-space delta, on the axes that scroll.
  void MoveContent(engine::Vector2 delta);
  void SetNormalizedPosition(float value, int axis);
  static float NormalizedOf(const Bounds& b, int axis);
  void UpdateScrollbars(engine::Vector2 offset);
  void UpdatePrevData();
  void SetHorizontalFromBar(float v) { set_horizontalNormalizedPosition(v); }
  void SetVerticalFromBar(float v) { set_verticalNormalizedPosition(v); }
  void Listen(Scrollbar* bar, int axis, bool on);
  bool AxisOn(int axis) const { return axis == 0 ? horizontal_ : vertical_; }

  engine::Ref<RectTransform> content_;
  engine::Ref<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  MovementType movementType_ = MovementType::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;
  float scrollSensitivity_ = 1.0f;
  engine::Ref<Scrollbar> horizontalScrollbar_;
  engine::Ref<Scrollbar> verticalScrollbar_;
  ScrollRectEvent onValueChanged_;

  engine::Vector2 velocity_;
  bool dragging_ = false;
  bool scrolling_ = false;  // a wheel step this frame
  bool hasRebuiltLayout_ = false;
  engine::Vector2 pointerStart_;
  engine::Vector2 contentStart_;
  Box view_, contentBox_;
  Box prevView_, prevContent_;
  bool hasPrev_ = false;
  // The listened bars, so the listeners come off the bars they went on.
  engine::Ref<Scrollbar> listened_[2];
};

ENGINE_DECLARE_ENUM(ScrollRect::MovementType);

}  // namespace canvas
