/*
 * Runs scrolling as geometry on two rectangles, view and content, both in the viewport's space.
 * UpdateRect refreshes them from the scene, CalculateOffset measures how far a move would leave
 * the content out of bounds, and ScrollContent applies a move and refreshes again. Jumps and drags
 * move the content at once, while animated moves only store a smooth time and target. LateStep
 * then advances those, the elastic return and the inertial glide once a frame through UpdateDump,
 * and reports changes to the bars, onValueChanged and the boundary events. Methods that read the
 * rectangles without refreshing them rely on a preceding UpdateRect.
 */
#include "ui/scroll/scroll_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ui_math.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::Rect;
using engine::Vector2;
namespace Mathf = engine::Mathf;

// Filled and consumed within a single UpdateRect, so no value has to survive between calls.
ScrollModel::Corners ScrollModel::_CacheCorners{};

namespace {

// Passed to MoveTo for an axis that must stay where it is.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool Zero(Vector2 v) { return v.x == 0 && v.y == 0; }

float MinOf(const Rect& r, int axis) { return axis == 0 ? r.xMin() : r.yMin(); }
float MaxOf(const Rect& r, int axis) { return axis == 0 ? r.xMax() : r.yMax(); }
float SizeOf(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }

// |a - b| below the larger of 1e-6 x max(|a|, |b|) and 8 x the smallest float.
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8 * 1.401298e-45f);
}

// NaN reads as 0, then held to [lo, hi].
float Sane(float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); }

}  // namespace

float ScrollModel::RubberDelta(float overStretching, float viewSize) {
  return canvas::ScrollRect::RubberDelta(overStretching, viewSize);
}

float ScrollModel::SaneSensitivity() const { return std::isnan(scrollSensitivity) ? 0.0f : scrollSensitivity; }

// Maps the content's corners from its own space through the world into the viewport's and takes
// their bounding rectangle. The same matrix is then reused for the opposite need: turning
// viewport-space moves into the space of the content's parent, where its position is stored.
void ScrollModel::UpdateRect() {
  mViewRect = ViewportRegion();
  if (!HasContent()) {
    mMoveMatrixEnabled = false;
    mContentRect = {};
    return;
  }
  engine::Transform* view = ViewportTransform();
  engine::Transform* content = ContentTransform();
  _CacheCorners = ContentCorners();
  mMoveMatrix.SetMultiply(view->worldToLocalMatrix(), content->localToWorldMatrix());
  mContentRect = mMoveMatrix.CornersToRect(_CacheCorners);
  engine::Transform* parent = content->parent();
  // With the viewport as direct parent both spaces are the same, so ScrollContent can use a delta
  // unchanged.
  if (parent == view) {
    mMoveMatrixEnabled = false;
  } else {
    if (parent) {
      mMoveMatrix.SetMultiply(parent->worldToLocalMatrix(), view->localToWorldMatrix());
    } else {
      mMoveMatrix.Set(view->localToWorldMatrix());
    }
    mMoveMatrixEnabled = mMoveMatrix.NotIdentity();
  }
  // Never smaller than the view: a short content is widened about its pivot.
  const Vector2 pivot = ContentPivot();
  // For a view 100 wide, a content 60 wide and pivot 0.5, x moves left by 20 and the width becomes
  // 100. CalculateOffset relies on this: a content at least as large as the view can be short at
  // only one end of an axis.
  if (mViewRect.width > mContentRect.width) {
    mContentRect.x -= pivot.x * (mViewRect.width - mContentRect.width);
    mContentRect.width = mViewRect.width;
  }
  if (mViewRect.height > mContentRect.height) {
    mContentRect.y -= pivot.y * (mViewRect.height - mContentRect.height);
    mContentRect.height = mViewRect.height;
  }
}

// 0 when the minimum edges meet, 1 when the maximum edges meet. A view 0..100 over a content
// -50..250 gives 50 / 200 = 0.25. Overscrolled content gives values outside 0..1.
float ScrollModel::NormalizedOf(int axis) const {
  const float v = SizeOf(mViewRect, axis), c = SizeOf(mContentRect, axis);
  const float vMin = MinOf(mViewRect, axis), cMin = MinOf(mContentRect, axis);
  // Without a range to scroll the division would be by zero or nearly so; the answer is then just
  // which side the content lies on.
  if (c <= v || Approximately(v, c)) return vMin > cMin ? 1.0f : 0.0f;
  return (vMin - cMin) / (c - v);
}

// The delta is only tried on a copy, nothing moves. With a view 0..100 and a content 0..300, a
// delta of +30 leaves a gap at the left and returns -30. A non-scrolling axis and Unrestricted
// movement give 0.
Vector2 ScrollModel::CalculateOffset(Vector2 delta) const {
  Vector2 o;
  if (movementType == ScrollMovement::Unrestricted) return o;
  Rect c = mContentRect;
  c.x += delta.x;
  c.y += delta.y;
  const Rect& v = mViewRect;
  if (horizontal) {
    if (c.xMin() > v.xMin()) {
      o.x = v.xMin() - c.xMin();
    } else if (c.xMax() < v.xMax()) {
      o.x = v.xMax() - c.xMax();
    }
  }
  if (vertical) {
    if (c.yMax() < v.yMax()) {
      o.y = v.yMax() - c.yMax();
    } else if (c.yMin() > v.yMin()) {
      o.y = v.yMin() - c.yMin();
    }
  }
  return o;
}

bool ScrollModel::ScrollContent(Vector2 delta) {
  if (mMoveMatrixEnabled) delta = mMoveMatrix.MultiplyVector(delta);
  if (delta.x == 0 && delta.y == 0) return false;
  // A degenerate parent (scale 0) maps moves to infinities: they would stay for good.
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return false;
  AddToContentPosition(delta);
  // Callers go on to read the rectangles, so they must show the move just made.
  UpdateRect();
  return true;
}

// The inverse of NormalizedOf: for a view 0..100, a content 300 wide and value 0.25 the minimum
// corner goes to -50. The value is not clamped, so one outside 0..1 overscrolls.
void ScrollModel::SetNormalizedOn(int axis, float value) {
  EnsureLayoutHasRebuilt();
  UpdateRect();
  const float d = MinOf(mViewRect, axis) - (SizeOf(mContentRect, axis) - SizeOf(mViewRect, axis)) * value -
                  MinOf(mContentRect, axis);
  // Written as a negated comparison so that a NaN distance also returns here.
  if (!(std::fabs(d) > 0.01f)) return;
  mTargetMove[axis] = 0;
  velocity[axis] = 0;
  Vector2 move;
  move[axis] = d;
  ScrollContent(move);
}

// Refreshes the rectangles first, unlike GetHorizontalNormalizedPosition, which reads them as last
// computed.
float ScrollModel::horizontalNormalizedPosition() {
  UpdateRect();
  return NormalizedOf(0);
}

float ScrollModel::verticalNormalizedPosition() {
  UpdateRect();
  return NormalizedOf(1);
}

Vector2 ScrollModel::normalizedPosition() {
  UpdateRect();
  return {NormalizedOf(0), NormalizedOf(1)};
}

void ScrollModel::set_normalizedPosition(Vector2 n) {
  EnsureLayoutHasRebuilt();
  UpdateRect();
  Vector2 d;
  bool far = false;
  for (int axis = 0; axis < 2; ++axis) {
    const float target = MinOf(mViewRect, axis) - n[axis] * (SizeOf(mContentRect, axis) - SizeOf(mViewRect, axis));
    d[axis] = std::isnan(target) ? 0.0f : target - MinOf(mContentRect, axis);
    // One axis being far enough is sufficient: both are then moved together.
    far = far || std::fabs(d[axis]) > 0.01f;
  }
  if (!far) return;
  velocity = {};
  mTargetMove.x = mTargetMove.y = 0;
  ScrollContent(d);
}

void ScrollModel::StopAutoScroll() {
  if (!HasContent()) {
    velocity = {};
    return;
  }
  UpdateRect();
  const Vector2 o = CalculateOffset({});
  // Velocity survives only on an axis that is out of bounds, where it belongs to the return to the
  // edge.
  if (!(horizontal && o.x != 0)) velocity.x = 0;
  if (!(vertical && o.y != 0)) velocity.y = 0;
}

// With clamp, overscrolled content jumps back to its edge now; without it, the elastic return is
// left to finish over the next frames.
void ScrollModel::StopScroll(bool clamp) {
  mTargetMove = {};
  if (!HasContent()) {
    velocity = {};
    return;
  }
  if (!clamp) {
    StopAutoScroll();
    return;
  }
  UpdateRect();
  const Vector2 o = CalculateOffset({});
  velocity = {};
  if (!Zero(o)) ScrollContent(o);
}

Vector2 ScrollModel::GetScrollOffset() {
  UpdateRect();
  if (!HasContent()) return {};
  // x is measured between left edges but y between top edges, so scrolling down from the top makes
  // y grow from 0.
  return {mContentRect.xMin() - mViewRect.xMin(), mContentRect.yMax() - mViewRect.yMax()};
}

Vector2 ScrollModel::GetMaxScrollOffset() {
  UpdateRect();
  if (!HasContent()) return {};
  return {std::max(mContentRect.width - mViewRect.width, 0.0f), std::max(mContentRect.height - mViewRect.height, 0.0f)};
}

void ScrollModel::StartTargetMove(int axis, float smoothTime, float target) {
  mTargetMove[axis] = smoothTime;
  mTargetMove[axis + 2] = target;
  // LateStep skips an axis pair with no offset and no velocity, so a move from rest needs this
  // non-zero seed to get started.
  if (velocity[axis] == 0) velocity[axis] = 1;
}

bool ScrollModel::AnimateAxis(int axis, float from, float to, float smoothTime) {
  // An axis that does not scroll would zero the move and never end it: it jumps.
  if (std::fabs(to - from) > 0.01f && AxisOn(axis)) {
    StartTargetMove(axis, smoothTime, to);
    return true;
  }
  velocity[axis] = 0;
  mTargetMove[axis] = 0;
  return false;
}

// Axes that become animated have their part zeroed; what remains is jumped at once and held in
// bounds. For a view 0..100 and a content 0..300, an immediate offset of -250 gets a correction of
// +50 and ends at -200. Animated targets are not corrected here.
void ScrollModel::ScrollOffset(Vector2 offset, float smoothTime) {
  if (!HasContent()) return;
  UpdateRect();
  for (int axis = 0; axis < 2; ++axis) {
    if (std::isnan(offset[axis])) offset[axis] = 0;
  }
  if (smoothTime > 0) {
    for (int axis = 0; axis < 2; ++axis) {
      const float from = MinOf(mContentRect, axis);
      if (AnimateAxis(axis, from, from + offset[axis], smoothTime)) offset[axis] = 0;
    }
  } else {
    velocity = {};
    mTargetMove.x = mTargetMove.y = 0;
  }
  if (!Zero(offset)) ScrollContent(offset + CalculateOffset(offset));
}

// Needs fresh rectangles from the caller and does no bounds check of its own. With a smooth time,
// a NaN axis keeps a target move already under way; without one, the target moves and velocity of
// both axes are dropped.
void ScrollModel::MoveTo(float x, float y, float smoothTime) {
  if (!HasContent()) return;
  const Vector2 a = mContentRect.min();
  Vector2 p(x, y);
  if (smoothTime > 0) {
    for (int axis = 0; axis < 2; ++axis) {
      if (std::isnan(p[axis]) || AnimateAxis(axis, a[axis], p[axis], smoothTime)) p[axis] = a[axis];
    }
  } else {
    velocity = {};
    mTargetMove.x = mTargetMove.y = 0;
    for (int axis = 0; axis < 2; ++axis) {
      if (std::isnan(p[axis])) p[axis] = a[axis];
    }
  }
  if (p.x != a.x || p.y != a.y) ScrollContent(p - a);
}

void ScrollModel::ScrollNormalized(float x, float y, float smoothTime) {
  UpdateRect();
  float parts[2] = {x, y};
  for (int axis = 0; axis < 2; ++axis) {
    if (std::isnan(parts[axis])) continue;
    // With a view 0..100 and a content 300 wide, 0.25 becomes the corner position -50. A NaN part
    // skips this and reaches MoveTo as "keep".
    parts[axis] = MinOf(mViewRect, axis) -
                  Mathf::Clamp01(parts[axis]) * (SizeOf(mContentRect, axis) - SizeOf(mViewRect, axis));
  }
  MoveTo(parts[0], parts[1], smoothTime);
}

void ScrollModel::ScrollTo(float x, float y, float smoothTime) {
  UpdateRect();
  float parts[2] = {x, y};
  for (int axis = 0; axis < 2; ++axis) {
    if (std::isnan(parts[axis])) continue;
    // The in-bounds positions of the minimum corner; the content is never
    // narrower than the view, so the range is never empty.
    const float lo = MaxOf(mViewRect, axis) - SizeOf(mContentRect, axis);
    const float hi = MinOf(mViewRect, axis);
    // With a view 0..100 and a content 300 wide the range is -200..0, so 40 becomes 0 and -500
    // becomes -200. Without content the rectangle is empty and lo would exceed hi, which
    // std::clamp does not allow; the std::min covers that until MoveTo returns.
    parts[axis] = std::clamp(parts[axis], std::min(lo, hi), hi);
  }
  MoveTo(parts[0], parts[1], smoothTime);
}

void ScrollModel::ScrollToBottom(float t) {
  UpdateRect();
  MoveTo(kNaN, mViewRect.yMin(), t);
}
void ScrollModel::ScrollToTop(float t) {
  UpdateRect();
  // The minimum corner that makes the top edges meet: view top 100 and height 300 give -200.
  MoveTo(kNaN, mViewRect.yMax() - mContentRect.height, t);
}
void ScrollModel::ScrollToLeft(float t) {
  UpdateRect();
  MoveTo(mViewRect.xMin(), kNaN, t);
}
void ScrollModel::ScrollToRight(float t) {
  UpdateRect();
  MoveTo(mViewRect.xMax() - mContentRect.width, kNaN, t);
}
void ScrollModel::ScrollToTopLeft(float t) {
  UpdateRect();
  MoveTo(mViewRect.xMin(), mViewRect.yMax() - mContentRect.height, t);
}
void ScrollModel::ScrollToTopRight(float t) {
  UpdateRect();
  MoveTo(mViewRect.xMax() - mContentRect.width, mViewRect.yMax() - mContentRect.height, t);
}
void ScrollModel::ScrollToBottomLeft(float t) {
  UpdateRect();
  MoveTo(mViewRect.xMin(), mViewRect.yMin(), t);
}
void ScrollModel::ScrollToBottomRight(float t) {
  UpdateRect();
  MoveTo(mViewRect.xMax() - mContentRect.width, mViewRect.yMin(), t);
}

void ScrollModel::PointerDown() {
  velocity = {};
  mTargetMove = {};
  if (mAutoScrolling) {
    // Cleared before the event so that a handler already sees the scrolling as ended.
    mAutoScrolling = false;
    Fire(EventType::EndAutoScroll);
  }
}

// Stores the anchor DragBy measures from. Calling it again during a drag moves the anchor but
// raises no second BeginDrag.
void ScrollModel::BeginDragHere() {
  mContentDragPos = mContentRect.min();
  if (mDragging != 2) {
    mDragging = 2;
    Fire(EventType::BeginDrag);
  }
}

// Works from the anchor and the whole pointer movement, not from per-event steps, so corrections
// made in one call do not add up in the next.
void ScrollModel::DragBy(Vector2 moved) {
  UpdateRect();
  Vector2 delta = mContentDragPos + moved - mContentRect.min();
  const Vector2 o = CalculateOffset(delta);
  delta += o;
  if (movementType == ScrollMovement::Elastic) {
    for (int axis = 0; axis < 2; ++axis) {
      // The delta has already been pulled back to the edge by o; subtracting the rubber amount
      // lets the content go past it by the damped share of the pull.
      if (o[axis] != 0) delta[axis] -= RubberDelta(o[axis], SizeOf(mViewRect, axis));
    }
  }
  ScrollContent({horizontal ? delta.x : 0.0f, vertical ? delta.y : 0.0f});
}

void ScrollModel::ReleaseDrag() {
  const bool dragged = mDragging == 2;
  mDragging = 0;
  if (dragged) Fire(EventType::EndDrag);
}

void ScrollModel::Wheel(Vector2 d) {
  d = d * SaneSensitivity();
  if (Zero(d)) return;
  EnsureLayoutHasRebuilt();
  UpdateRect();
  if (movementType == ScrollMovement::Clamped) {
    const Vector2 o = CalculateOffset(d);
    d += o;
    mWheelMove = !Zero(o);
  } else {
    mWheelMove = true;
  }
  // A target move still running would pull the content back from where the wheel puts it. Velocity
  // is kept.
  mTargetMove = {};
  ScrollContent(d);
}

// Advances one axis by dt and returns its new position, leaving the new velocity behind. The order
// is the priority: elastic return, then target move, then glide; with none of them the axis stops.
float ScrollModel::UpdateDump(int axis, float pos, float offset, float dt) {
  float v = velocity[axis];
  float now = pos;
  if (offset != 0 && movementType == ScrollMovement::Elastic) {
    if (std::fabs(offset) > 0.1f) {
      const float e = Sane(elasticity, 0, Mathf::Infinity);
      // After a wheel step this frame the return is three times slower.
      now = Mathf::SmoothDamp(pos, pos + offset, v, mWheelMove ? e * 3 : e, Mathf::Infinity, dt);
    } else {
      now = pos + offset;
      v = 0;
    }
    // Going out of bounds ends a target move, which would otherwise resume and push the content
    // out again.
    mTargetMove[axis] = 0;
  } else if (mTargetMove[axis] != 0) {
    const float target = mTargetMove[axis + 2];
    now = Mathf::SmoothDamp(pos, target, v, mTargetMove[axis], Mathf::Infinity, dt);
    // Ends when slow or near, without snapping to the target; velocity left over is handled by the
    // inertia branch on the next step.
    if (std::fabs(v) < 1 || std::fabs(target - now) < 0.1f) mTargetMove[axis] = 0;
  } else if (inertia) {
    // The power of dt makes the decay independent of frame rate: at 0.135, a velocity of 1000 is
    // 135 after one second, however many frames that took.
    v *= std::pow(Sane(decelerationRate, 0, 1), dt);
    if (std::fabs(v) < 1) {
      v = 0;
    } else {
      now = pos + v * dt;
    }
  } else {
    v = 0;
  }
  velocity[axis] = v;
  return now;
}

void ScrollModel::LateStep() {
  if (!HasContent()) return;
  EnsureLayoutHasRebuilt();
  UpdateRect();
  Vector2 offset = CalculateOffset({});
  // Unscaled, so scrolling goes on while game time is slowed or paused. The check for dt > 0 also
  // guards the division below.
  const float dt = engine::Time::unscaledDeltaTime();
  if (dt > 0) {
    const Vector2 pos = mContentRect.min();
    if (mDragging != 0) {
      // Blends toward the speed measured since the last reported rectangle, so that a release
      // glides on. Moving 10 units in 0.02 s measures 500, weighted 0.2: from rest the velocity
      // becomes 100.
      if (inertia) velocity += ((pos - mContentLastRect.min()) / dt - velocity) * std::min(10 * dt, 1.0f);
    } else if (!Zero(offset) || !Zero(velocity)) {
      const Vector2 now(UpdateDump(0, pos.x, offset.x, dt), UpdateDump(1, pos.y, offset.y, dt));
      Vector2 d = now - pos;
      if (movementType == ScrollMovement::Clamped) {
        const Vector2 o = CalculateOffset(d);
        for (int axis = 0; axis < 2; ++axis) {
          if (o[axis] != 0) {
            velocity[axis] = 0;
            d[axis] += o[axis];
          }
        }
        // The step was cut at the edge, so the content never shows an overshoot; passing the cut
        // amount on lets the bars and bounce events still react to the hit.
        offset = o;
      }
      ScrollContent({horizontal ? d.x : 0.0f, vertical ? d.y : 0.0f});
      if (!mAutoScrolling) {
        mAutoScrolling = true;
        Fire(EventType::BeginAutoScroll);
      }
    } else if (mAutoScrolling) {
      mAutoScrolling = false;
      Fire(EventType::EndAutoScroll);
    }
  }
  mWheelMove = false;
  // Bars, onValueChanged and boundary events are reached only when a rectangle changed since the
  // last report.
  if (UIMath::RectEquals(mContentRect, mContentLastRect) && UIMath::RectEquals(mViewRect, mViewLastRect)) return;
  UpdateScrollbars(offset);
  onValueChanged.Invoke({horizontal ? NormalizedOf(0) : 0.0f, vertical ? NormalizedOf(1) : 0.0f});
  // Stored after the callback, so a move made inside it is included and not reported again next
  // frame.
  mContentLastRect = mContentRect;
  mViewLastRect = mViewRect;
  ProcessBoundary(offset);
}

void ScrollModel::UpdateScrollbars(Vector2 offset) {
  for (int axis = 0; axis < 2; ++axis) {
    if (!HasBar(axis)) continue;
    const float c = SizeOf(mContentRect, axis);
    // The visible share of the content, shrinking with overscroll: a view of 100, a content of 300
    // and an offset of 10 give 90 / 300 = 0.3.
    SetBarSize(axis, c > 0 ? Mathf::Clamp01((SizeOf(mViewRect, axis) - std::fabs(offset[axis])) / c) : 1.0f);
    UpdateRect();
    SetBarValue(axis, NormalizedOf(axis));
  }
}

// Bits in mEventMask make each event fire on a change of state, not on every frame. The distances
// are copied into the table before any event fires, so a handler that moves the content does not
// alter this pass.
void ScrollModel::ProcessBoundary(Vector2 offset) {
  // Per axis: the bounce bits and events at the low and high ends, then the two
  // border zones (low side first) with their bits and events.
  struct Side {
    int32_t bounceBit;
    EventType bounce;
    float borderSize;
    int32_t zoneBit;
    EventType enter, leave;
  };
  struct Axis {
    bool on;
    float offset;
    Side low, high;
    float lowDistance, highDistance;  // how far the content is scrolled from each end
  };
  const Rect& v = mViewRect;
  const Rect& c = mContentRect;
  const Axis axes[2] = {
      {horizontal, offset.x,
       {0x01, EventType::BounceLeft, border.x, 0x10, EventType::ScrollToLeft, EventType::ScrollLeaveLeft},
       {0x02, EventType::BounceRight, border.z, 0x20, EventType::ScrollToRight, EventType::ScrollLeaveRight},
       v.xMin() - c.xMin(), c.xMax() - v.xMax()},
      {vertical, offset.y,
       {0x04, EventType::BounceBottom, border.y, 0x40, EventType::ScrollToBottom, EventType::ScrollLeaveBottom},
       {0x08, EventType::BounceTop, border.w, 0x80, EventType::ScrollToTop, EventType::ScrollLeaveTop},
       v.yMin() - c.yMin(), c.yMax() - v.yMax()},
  };
  for (const Axis& a : axes) {
    if (!a.on) continue;
    // A negative offset means the content left a gap at the low end. Bounces wait until the drag
    // is over, and the bit is cleared only at exactly 0, so an offset wavering around 0.1 fires
    // once.
    if (a.offset < -0.1f) {
      if (mDragging == 0 && !(mEventMask & a.low.bounceBit)) {
        mEventMask |= a.low.bounceBit;
        Fire(a.low.bounce);
      }
    } else if (a.offset > 0.1f) {
      if (mDragging == 0 && !(mEventMask & a.high.bounceBit)) {
        mEventMask |= a.high.bounceBit;
        Fire(a.high.bounce);
      }
    } else if (a.offset == 0) {
      mEventMask &= ~(a.low.bounceBit | a.high.bounceBit);
    }
    const std::pair<const Side*, float> zones[2] = {{&a.low, a.lowDistance}, {&a.high, a.highDistance}};
    for (const auto& [side, distance] : zones) {
      if (!(side->borderSize > 0)) continue;
      // With a border of 20, a distance of 50 is outside the zone and 20 or less is inside. The
      // zone bits are what IsLeftBorder and its siblings read.
      if (side->borderSize < distance) {
        if (mEventMask & side->zoneBit) {
          mEventMask &= ~side->zoneBit;
          Fire(side->leave);
        }
      } else if (!(mEventMask & side->zoneBit)) {
        mEventMask |= side->zoneBit;
        Fire(side->enter);
      }
    }
  }
}

// Records the current rectangles as already reported, so the next LateStep finds no change unless
// something moves.
void ScrollModel::TakeLaidOut() {
  UpdateRect();
  UpdateScrollbars({});
  mViewLastRect = mViewRect;
  mContentLastRect = mContentRect;
}

// Ends drag and automatic scrolling without EndDrag or EndAutoScroll; mTargetMove and mEventMask
// keep their values.
void ScrollModel::ResetState() {
  mDragging = 0;
  mAutoScrolling = false;
  mWheelMove = false;
  velocity = {};
}

}  // namespace orlith
