/*
 * Scrolls content by moving this object and shifting the panel's clip offset the opposite way,
 * whether the cause is a drag, the wheel, leftover momentum or a scroll bar. Press fixes the plane
 * that Drag measures on, Drag moves the content and feeds momentum_, and StepMomentum, run from
 * the motion pass while the view is enabled, turns momentum_ and scroll_ into movement once the
 * finger is up. Scroll bars work both ways: movement writes to them and their changes come back
 * through OnScrollBar, with ignoreCallbacks_ breaking the loop.
 */
#include "platform/toolkit/scroll/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/tweeners/motion_pass.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(ScrollView, "Toolkit.ScrollView", "Toolkit")

ENGINE_REFLECT(ScrollView) {
  r.Field("restrictWithinPanel", &ScrollView::restrictWithinPanel);
  r.Field("disableDragIfFits", &ScrollView::disableDragIfFits);
  r.Field("smoothDragStart", &ScrollView::smoothDragStart);
  r.Field("iOSDragEmulation", &ScrollView::iOSDragEmulation);
  r.Field("scrollWheelFactor", &ScrollView::scrollWheelFactor);
  r.Field("momentumAmount", &ScrollView::momentumAmount);
  r.Field("dampenStrength", &ScrollView::dampenStrength);
  r.Field("customMovement", &ScrollView::customMovement);
  r.Field("horizontalScrollBar", &ScrollView::horizontalScrollBar);
  r.Field("verticalScrollBar", &ScrollView::verticalScrollBar);
  r.Property("currentMomentum", &ScrollView::currentMomentum, &ScrollView::set_currentMomentum);
  r.Method("OnPress", &ScrollView::OnPress);
  r.Method("OnDrag", &ScrollView::OnDrag);
  r.Method("OnScroll", &ScrollView::OnScroll);
  r.Method("Press", &ScrollView::Press);
  r.Method("Drag", &ScrollView::Drag);
  r.Method("Scroll", &ScrollView::Scroll);
  r.Method("DisableSpring", &ScrollView::DisableSpring);
  r.Method("InvalidateBounds", &ScrollView::InvalidateBounds);
  r.Method("UpdateScrollbars", &ScrollView::UpdateScrollbars);
  r.Method("SetDragAmount", &ScrollView::SetDragAmount);
  r.Method("MoveRelative", &ScrollView::MoveRelative);
  r.Method("MoveAbsolute", &ScrollView::MoveAbsolute);
  r.Method("RestrictWithinBounds",
           static_cast<bool (ScrollView::*)(bool, bool, bool)>(&ScrollView::RestrictWithinBounds));
  // The creation step, for code that must run it before the engine does.
  r.Method("Awake", &ScrollView::Awake, engine::Visibility::NonPublic);
}

namespace {

// Strength of the spring that brings released content back within bounds.
constexpr float kRestrictStrength = 8.0f;
// Dampening while the finger holds the content: the momentum fades quickly, so a
// drag that stops before the release does not coast.
constexpr float kPressedDampen = 9.0f;

}  // namespace

void ScrollView::Awake() { panel_ = GetComponent<Panel>(); }

Panel* ScrollView::panel() const {
  // Also found later, for a panel added after the view.
  if (!panel_.Live()) panel_ = GetComponent<Panel>();
  return panel_.Get();
}

void ScrollView::OnEnable() {
  SyncBarHooks();
  detail::JoinMotion(detail::MotionKind::Momentum, this, &ScrollView::StepMotion);
}

void ScrollView::OnDisable() {
  UnhookBars();
  detail::LeaveMotion(detail::MotionKind::Momentum, this);
}

// StepMomentum skips the view while shouldMove_ is false, so setting the momentum alone would have
// no effect.
void ScrollView::set_currentMomentum(engine::Vector3 m) {
  momentum_ = m;
  shouldMove_ = true;
}

// Sums the fading momentum over all time. It is in units per 1/60 s, thus 0.06 of it per
// millisecond, and shrinks by the factor f each millisecond, which gives -0.06 / ln f. At strength
// 9, f is 0.991 and the multiplier about 6.64, so a momentum of 10 has about 66 units to go.
engine::Vector3 ScrollView::remainingTravel() const {
  const float f = 1.0f - 0.001f * dampenStrength;
  // f >= 1 (no dampening) and f <= 0 (stops dead) both end the motion at once.
  if (!(f > 0.0f && f < 1.0f)) return engine::Vector3::zero;
  return momentum_ * (-0.06f / std::log(f));
}

// Measured in this object's own space, so scrolling does not make the result stale; changes to the
// widgets do, and need InvalidateBounds.
const engine::Bounds& ScrollView::bounds() {
  if (!boundsValid_) {
    boundsValid_ = true;
    bounds_ = Widget::CalculateRelativeWidgetBounds(transform(), transform());
  }
  return bounds_;
}

bool ScrollView::canMoveHorizontally() const {
  return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.x != 0);
}

bool ScrollView::canMoveVertically() const {
  return movement == Movement::Vertical || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.y != 0);
}

// x and y are the centre, z and w the full size. Softness comes off both edges: a width of 300
// with softness 10 leaves 280. Without a panel the region is all zero.
engine::Vector4 ScrollView::ViewRegion() const {
  Panel* p = panel();
  if (!p) return {};
  engine::Vector4 r = p->finalClipRegion();
  if (p->clipping() == Clipping::SoftClip) {
    r.z = std::max(0.0f, r.z - 2.0f * p->clipSoftness().x);
    r.w = std::max(0.0f, r.w - 2.0f * p->clipSoftness().y);
  }
  return r;
}

bool ScrollView::shouldMove() {
  if (!disableDragIfFits) return true;
  if (!panel()) return false;
  const engine::Vector4 view = ViewRegion();
  const engine::Vector3 size = bounds().size();
  // The half unit absorbs small differences: content of 280.4 in a view of 280 still counts as
  // fitting.
  return (canMoveHorizontally() && size.x > view.z + 0.5f) || (canMoveVertically() && size.y > view.w + 0.5f);
}

engine::Vector3 ScrollView::ConstrainOffset(engine::Vector2 min, engine::Vector2 max) const {
  Panel* p = panel();
  if (!p || p->clipping() == Clipping::None) return engine::Vector3::zero;
  const engine::Vector4 view = ViewRegion();
  const auto axis = [](float cMin, float cMax, float vMin, float vMax) {
    // Content larger than the view must cover it; smaller content must lie in it.
    const float extra = (cMax - cMin) - (vMax - vMin);
    // Widening the limits by the excess lets the same two tests serve both cases. With the view at
    // -100..100 and content at -80..220, the excess is 100, the limits become -200..200, and the
    // offset of -20 puts the content's left edge on the view's. Smaller content at -130..-30 gets
    // +30.
    if (extra > 0) {
      vMin -= extra;
      vMax += extra;
    }
    float off = 0;
    if (cMin < vMin) off += vMin - cMin;
    if (cMax > vMax) off -= cMax - vMax;
    return off;
  };
  return {axis(min.x, max.x, view.x - view.z * 0.5f, view.x + view.z * 0.5f),
          axis(min.y, max.y, view.y - view.w * 0.5f, view.y + view.w * 0.5f), 0.0f};
}

// Returns true when a correction was needed, even if the spring has yet to carry it out. A false
// flag leaves that axis where it is.
bool ScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
  if (!panel()) return false;
  const engine::Bounds& b = bounds();
  engine::Vector3 c = ConstrainOffset({b.min().x, b.min().y}, {b.max().x, b.max().y});
  if (!horizontal) c.x = 0;
  if (!vertical) c.y = 0;
  // A squared length: up to about 0.32 units out of place is left alone.
  if (c.sqrMagnitude() <= 0.1f) return false;
  // Momentum along a restricted axis would carry the content on after the spring
  // has landed it, so it rests a little out of place: it stops here.
  if (std::abs(c.x) > 0.01f) momentum_.x = 0;
  if (std::abs(c.y) > 0.01f) momentum_.y = 0;
  if (std::abs(c.z) > 0.01f) momentum_.z = 0;
  scroll_ = 0;
  if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
    // The spring takes a target position, not an offset, rounded so that the content comes to rest
    // on whole units.
    engine::Vector3 pos = transform()->localPosition() + c;
    pos.x = std::round(pos.x);
    pos.y = std::round(pos.y);
    SpringPanel::Begin(gameObject(), pos, kRestrictStrength);
  } else {
    MoveRelative(c);
  }
  return true;
}

void ScrollView::DisableSpring() {
  if (auto sp = GetComponent<SpringPanel>()) sp->set_enabled(false);
}

// Leaves the scroll bars alone, which SetDragAmount relies on when a bar is the cause. Moving the
// content 10 to the right takes 10 off the clip offset, so the clip window keeps its place.
void ScrollView::MoveContent(engine::Vector3 relative) {
  engine::Transform* t = transform();
  t->set_localPosition(t->localPosition() + relative);
  if (Panel* p = panel()) {
    const engine::Vector2 co = p->clipOffset();
    p->set_clipOffset({co.x - relative.x, co.y - relative.y});
  }
}

void ScrollView::MoveRelative(engine::Vector3 relative) {
  MoveContent(relative);
  UpdateScrollbars(false);
}

// Subtracting the transformed origin cancels the object's position and leaves rotation and scale.
// For an unrotated object at x 100 with scale 0.5, a world step of 10 gives -180 - (-200) = 20
// local units.
void ScrollView::MoveAbsolute(engine::Vector3 absolute) {
  engine::Transform* t = transform();
  MoveRelative(t->InverseTransformPoint(absolute) - t->InverseTransformPoint(engine::Vector3::zero));
}

// ---- scroll bars

void ScrollView::SyncBarHooks() {
  // The bar fields are public and may be reassigned at any time. A mismatch on either one drops
  // both hooks, and the code below hooks whatever is set now.
  if (hookedH_ != horizontalScrollBar || hookedV_ != verticalScrollBar) UnhookBars();
  if (!isActiveAndEnabled()) return;
  engine::Ref<ScrollView> self(this);
  const auto hook = [&](const engine::Ref<ProgressBar>& bar, engine::Ref<ProgressBar>& hooked, int& id) {
    // A second hook on the same bar would run OnScrollBar twice and lose the first id.
    if (!bar.Live() || hooked.Live()) return;
    hooked = bar;
    // The bar may outlive the view, so the handler holds a reference it can test instead of a bare
    // pointer.
    id = bar->AddOnChange([self] {
      if (self.Live()) self->OnScrollBar();
    });
  };
  hook(horizontalScrollBar, hookedH_, hookH_);
  hook(verticalScrollBar, hookedV_, hookV_);
}

void ScrollView::UnhookBars() {
  if (hookedH_.Live()) hookedH_->RemoveOnChange(hookH_);
  if (hookedV_.Live()) hookedV_->RemoveOnChange(hookV_);
  hookedH_ = {};
  hookedV_ = {};
  hookH_ = hookV_ = 0;
}

void ScrollView::OnScrollBar() {
  // Set while this view itself writes to the bars, so that its own writes are not taken for a
  // user's.
  if (ignoreCallbacks_) return;
  ignoreCallbacks_ = true;
  const float x = horizontalScrollBar.Live() ? horizontalScrollBar->value() : 0.0f;
  const float y = verticalScrollBar.Live() ? verticalScrollBar->value() : 0.0f;
  SetDragAmount(x, y, false);
  ignoreCallbacks_ = false;
}

// Turns the hidden shares into a bar's value and size. Content of 400 in a view of 100, with 75
// hidden before and 225 after, gives a = 0.1875 and b = 0.5625, so value and size are both 0.25.
void ScrollView::SetBar(ProgressBar* bar, float hiddenBefore, float hiddenAfter, float contentSize, bool inverted) {
  float value = 0, size = 1;
  if (contentSize > 0) {
    // Shares of the content out of view on each side; overscroll counts as none.
    const float a = engine::Mathf::Clamp01(hiddenBefore / contentSize);
    const float b = engine::Mathf::Clamp01(hiddenAfter / contentSize);
    // Pulling that content 20 past its start leaves 320 hidden after it: a clamps to 0, b is 0.8,
    // and the thumb shrinks to 0.2 while the value is 0.
    if (a + b > 0.001f) {
      value = (inverted ? b : a) / (a + b);
      size = engine::Mathf::Clamp01(1.0f - (a + b));
    } else {
      // It fits: the value tells where it sits in the view.
      const float gapBefore = std::max(0.0f, -hiddenBefore), gapAfter = std::max(0.0f, -hiddenAfter);
      // Content of 60 in a view of 100 with gaps of 10 and 30 gives 0.25, and the size stays 1.
      const float gaps = gapBefore + gapAfter;
      value = gaps > 0.001f ? (inverted ? gapAfter : gapBefore) / gaps : 0.0f;
    }
  }
  bar->set_value(value);
  if (auto* sb = dynamic_cast<Scrollbar*>(bar)) sb->set_barSize(size);
}

void ScrollView::UpdateScrollbars(bool recalculateBounds) {
  if (recalculateBounds) InvalidateBounds();
  SyncBarHooks();
  Panel* p = panel();
  ProgressBar* h = horizontalScrollBar.Get();
  ProgressBar* v = verticalScrollBar.Get();
  // Without a clip there is no view to measure against.
  if (!p || p->clipping() == Clipping::None || (!h && !v)) return;
  const engine::Bounds& b = bounds();
  const engine::Vector4 view = ViewRegion();
  // The old state is restored at the end, so a nested call from a bar's listener does not lift the
  // outer guard.
  const bool was = ignoreCallbacks_;
  ignoreCallbacks_ = true;
  if (h) {
    SetBar(h, (view.x - view.z * 0.5f) - b.min().x, b.max().x - (view.x + view.z * 0.5f), b.size().x, false);
  }
  if (v) {
    // y grows upwards but the bar's 0 is the top, so the inverted flag makes the part hidden above
    // the view drive the value.
    SetBar(v, (view.y - view.w * 0.5f) - b.min().y, b.max().y - (view.y + view.w * 0.5f), b.size().y, true);
  }
  ignoreCallbacks_ = was;
}

void ScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
  Panel* p = panel();
  if (!p) return;
  DisableSpring();
  const engine::Bounds& b = bounds();
  // Bounds that are flat on either axis end the call here, after the spring has been stopped.
  if (b.min().x == b.max().x || b.min().y == b.max().y) return;
  const engine::Vector4 view = ViewRegion();
  const float hx = view.z * 0.5f, hy = view.w * 0.5f;
  // Where the view's centre sits at 0 and 1 on each axis.
  const float left = b.min().x + hx, right = b.max().x - hx;
  const float top = b.max().y - hy, bottom = b.min().y + hy;
  // With content at 0..400 and a view 100 wide centred on 50, the centre runs from 50 to 350; x =
  // 0.5 asks for 200, so the content moves by 50 - 200 = -150. For smaller content the ends swap
  // over (0..60 gives 50 to 10), and the same formula slides it within the view, matching what
  // SetBar reports.
  const float ox = engine::Mathf::Lerp(left, right, x);
  const float oy = engine::Mathf::Lerp(top, bottom, y);
  engine::Vector3 rel{canMoveHorizontally() ? view.x - ox : 0.0f, canMoveVertically() ? view.y - oy : 0.0f, 0.0f};
  if (std::isfinite(rel.x) && std::isfinite(rel.y) && rel.sqrMagnitude() > 0) MoveContent(rel);
  if (updateScrollbars) UpdateScrollbars(false);
}

// ---- input

int ScrollView::AddDragStarted(Handler fn) {
  // Both listener lists draw on one counter, so an id belongs to just one of them.
  onDragStarted_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}

void ScrollView::RemoveDragStarted(int id) {
  std::erase_if(onDragStarted_, [id](const Entry& e) { return e.id == id; });
}

int ScrollView::AddDragFinished(Handler fn) {
  onDragFinished_.push_back({nextId_, std::move(fn)});
  return nextId_++;
}

void ScrollView::RemoveDragFinished(int id) {
  std::erase_if(onDragFinished_, [id](const Entry& e) { return e.id == id; });
}

// Runs over a copy because listeners may add or remove entries. `list` is a member of this view,
// so liveness is checked before it is read again.
void ScrollView::Fire(std::vector<Entry>& list) {
  engine::Ref<ScrollView> self(this);
  const std::vector<Entry> calls = list;
  for (const Entry& e : calls) {
    if (!self.Live()) return;
    // A listener removed by an earlier one is not called.
    if (std::none_of(list.begin(), list.end(), [&](const Entry& x) { return x.id == e.id; }) || !e.fn) continue;
    try {
      e.fn();
    } catch (const std::exception& ex) {
      engine::Log::Exception(ex);
    }
  }
}

void ScrollView::Press(bool pressed) {
  if (!isActiveAndEnabled()) return;
  // Cleared on the press and not on the release, whose last step still asks whether a drag had
  // started.
  if (smoothDragStart && pressed) {
    dragStarted_ = false;
    dragStartOffset_ = engine::Vector2::zero;
  }
  // Widgets may have changed since the last measurement, and both the fit test and the restriction
  // below depend on it.
  InvalidateBounds();
  if (pressed) {
    shouldMove_ = shouldMove();
    if (!shouldMove_) return;
    pressed_ = true;
    momentum_ = engine::Vector3::zero;
    scroll_ = 0;
    DisableSpring();
    lastPos_ = CurrentInput::lastHit.point;
    plane_ = engine::Plane(transform()->rotation() * engine::Vector3::back, lastPos_);
    if (!smoothDragStart) {
      dragStarted_ = true;
      dragStartOffset_ = engine::Vector2::zero;
      Fire(onDragStarted_);
    }
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  if (restrictWithinPanel && panel() && panel()->clipping() != Clipping::None) {
    // Plain momentum passes false here but is still corrected at once, because the spring is used
    // with MomentumAndSpring alone.
    RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(), canMoveVertically());
  }
  // pressed_ is already false, so a listener sees isDragging() as false.
  if (dragStarted_) Fire(onDragFinished_);
}

void ScrollView::Drag() {
  if (!pressed_ || !shouldMove_ || !isActiveAndEnabled()) return;
  Touch* touch = CurrentInput::touch;
  engine::Camera* cam = CurrentInput::camera;
  if (!touch || !cam) return;
  if (smoothDragStart && !dragStarted_) {
    engine::Ref<ScrollView> self(this);
    dragStarted_ = true;
    // The finger has already moved by the first drag event. Pressed at 100 and first reported at
    // 112, totalDelta is 12 and the drag is measured from 100, so the content does not jump.
    dragStartOffset_ = touch->totalDelta;
    Fire(onDragStarted_);
    // A listener may have ended the press, or the view.
    if (!self.Live() || !pressed_ || !isActiveAndEnabled()) return;
  }
  const engine::Vector2 at = smoothDragStart ? touch->pos - dragStartOffset_ : touch->pos;
  const engine::Ray ray = cam->ScreenPointToRay({at.x, at.y, 0});
  float dist = 0;
  // lastPos_ stays as it was, so the next hit makes up the missed movement.
  if (!plane_.Raycast(ray, dist)) return;
  const engine::Vector3 hit = ray.GetPoint(dist);
  engine::Vector3 offset = hit - lastPos_;
  lastPos_ = hit;
  if (offset.x != 0 || offset.y != 0) {
    engine::Transform* t = transform();
    // Movement is limited along the object's own axes, so a rotated view drags along its tilt; the
    // result goes back to world space for momentum_ and MoveAbsolute.
    offset = t->InverseTransformDirection(offset);
    switch (movement) {
      case Movement::Horizontal: offset = {offset.x, 0, 0}; break;
      case Movement::Vertical: offset = {0, offset.y, 0}; break;
      case Movement::Unrestricted: offset.z = 0; break;
      case Movement::Custom: offset = {offset.x * customMovement.x, offset.y * customMovement.y, 0}; break;
    }
    offset = t->TransformDirection(offset);
  }
  // Momentum follows the drag, smoothed over a few events.
  momentum_ = momentum_ + (offset * (0.01f * momentumAmount)) * 0.67f;

  bool halved = false;
  if (iOSDragEmulation && dragEffect == DragEffect::MomentumAndSpring) {
    const engine::Bounds& b = bounds();
    // Tested before this event's move, with one unit of slack.
    halved = ConstrainOffset({b.min().x, b.min().y}, {b.max().x, b.max().y}).magnitude() > 1.0f;
  }
  if (halved) {
    MoveAbsolute(offset * 0.5f);
    momentum_ = momentum_ * 0.5f;
  } else {
    MoveAbsolute(offset);
  }
  // With the spring, content may hang past the edge until the release; the other effects pin it
  // during the drag.
  if (restrictWithinPanel && panel() && panel()->clipping() != Clipping::None &&
      dragEffect != DragEffect::MomentumAndSpring) {
    RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
  }
}

void ScrollView::Scroll(float delta) {
  if (!isActiveAndEnabled() || scrollWheelFactor == 0 || !std::isfinite(delta)) return;
  DisableSpring();
  shouldMove_ = shouldMove_ || shouldMove();
  // Turning the wheel the other way drops what is left of the old direction: with a factor of
  // 0.25, 0.5 left over and a delta of -1 give -0.25, not 0.25.
  if ((scroll_ > 0) != (delta > 0)) scroll_ = 0;
  scroll_ += delta * scrollWheelFactor;
}

// ---- momentum

void ScrollView::StepMotion(engine::Behaviour& who) { static_cast<ScrollView&>(who).StepMomentum(); }

void ScrollView::StepMomentum() {
  if (!shouldMove_) return;
  const float dt = RealTime::deltaTime();
  if (pressed_) {
    scroll_ = 0;
    // Called for its effect on momentum_; the travel it returns is ignored, since Drag moves the
    // content.
    engine::Spring::Dampen(momentum_, kPressedDampen, dt);
    return;
  }
  if (!(dampenStrength > 0)) {
    // No dampening would never stop (and its closed form divides by ln 1).
    momentum_ = engine::Vector3::zero;
    scroll_ = 0;
  }
  if (momentum_.magnitude() > 0.0001f || scroll_ != 0) {
    const float wheel = scroll_ * 0.05f;
    engine::Vector3 push{};
    switch (movement) {
      case Movement::Horizontal: push = {wheel, 0, 0}; break;
      case Movement::Vertical: push = {0, wheel, 0}; break;
      case Movement::Unrestricted: push = {wheel, wheel, 0}; break;
      case Movement::Custom: push = {wheel * customMovement.x, wheel * customMovement.y, 0}; break;
    }
    // Subtracted, so a positive wheel amount moves the content down or left.
    momentum_ = momentum_ - transform()->TransformDirection(push);
    // The wheel amount fades over several steps, which spreads one notch into a smooth push.
    scroll_ = engine::Spring::Lerp(scroll_, 0.0f, 20.0f, dt);
    // Shrinks momentum_ in place and returns the distance covered in dt.
    const engine::Vector3 travel = engine::Spring::Dampen(momentum_, dampenStrength, dt);
    MoveAbsolute(travel);
    if (restrictWithinPanel && panel() && panel()->clipping() != Clipping::None) {
      RestrictWithinBounds(false, canMoveHorizontally(), canMoveVertically());
    }
    return;
  }
  // What is left under the threshold is dropped. The view stays awake while a spring runs and goes
  // idle after that, until a press, the wheel or set_currentMomentum wakes it.
  scroll_ = 0;
  momentum_ = engine::Vector3::zero;
  auto sp = GetComponent<SpringPanel>();
  if (sp && sp->enabled()) return;
  shouldMove_ = false;
}

}  // namespace toolkit
