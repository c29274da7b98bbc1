/*
 * Moves a transform's local position inside a rectangle by dragging, gliding, springing or
 * following. Press stops the other movements and sets up a plane, on which Drag turns touch rays
 * into horizontal steps and gathers momentum. While nothing is pressed, LateUpdate picks one
 * course per frame: a live target first, then leftover momentum, then the countdown of lockTime,
 * which ends in following the default target. The second class relays touch messages to a view and
 * remembers whether it still owes that view a release.
 */
#include "game/battle/bu_map_view.h"

#include <cmath>

#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/scroll/springs.h"

namespace orlith {

ENGINE_DEFINE_TYPE(BU_MapView, "BU_MapView", "Game")

ENGINE_REFLECT(BU_MapView) {
  using V = BU_MapView;
  r.Field("min", &V::min);
  r.Field("max", &V::max);
  r.Field("momentumAmount", &V::momentumAmount);
  r.Field("smoothDragStart", &V::smoothDragStart);
  r.Field("iOSDragEmulation", &V::iOSDragEmulation);
  r.Field("lockTime", &V::lockTime);
  r.Field("defaultFollow", &V::defaultFollow);
  r.Property("cacheTransform", &V::cacheTransform);
  r.Property("isFollow", &V::isFollow);
  r.Method("MoveTo", static_cast<void (V::*)(engine::Transform*)>(&V::MoveTo));
  r.Method("MoveTo", static_cast<void (V::*)(engine::Vector3)>(&V::MoveTo));
  r.Method("MoveTo", static_cast<void (V::*)(engine::Vector2)>(&V::MoveTo));
  r.Method("LocalMoveTo", &V::LocalMoveTo);
  r.Method("Follow", static_cast<void (V::*)()>(&V::Follow));
  r.Method("Follow", static_cast<void (V::*)(engine::Transform*)>(&V::Follow));
  r.Method("StopFollow", static_cast<void (V::*)()>(&V::StopFollow));
  r.Method("StopFollow", static_cast<void (V::*)(engine::Transform*)>(&V::StopFollow));
  r.Method("IsFollow", &V::IsFollow);
  r.Method("Press", &V::Press);
  r.Method("Drag", &V::Drag);
}

ENGINE_DEFINE_TYPE(BU_MapViewDrag, "BU_MapViewDrag", "Game")

ENGINE_REFLECT(BU_MapViewDrag) {
  r.Field("mapView", &BU_MapViewDrag::mapView);
  // The event camera's messages reach it by name.
  r.Method("OnPress", &BU_MapViewDrag::OnPress, engine::Visibility::Private);
  r.Method("OnDrag", &BU_MapViewDrag::OnDrag, engine::Visibility::Private);
}

namespace {

// Shared by MoveTo's spring and the easing towards a followed target.
constexpr float kSpringStrength = 13;
constexpr float kDampenStrength = 9;

}  // namespace

void BU_MapView::Awake() { cacheTransform(); }

engine::Transform* BU_MapView::cacheTransform() {
  // Fetched again whenever the reference is not live, so callers need not wait for Awake.
  if (!mTrans.Live()) mTrans = engine::Ref<engine::Transform>(transform());
  return mTrans.Get();
}

engine::Vector2 BU_MapView::Clamp(engine::Vector2 p) const {
  // With min.x = -1000 and max.x = 0, an x of 50 becomes 0 and -1200 becomes -1000.
  return {engine::Mathf::Max(engine::Mathf::Min(p.x, max.x), min.x),
          engine::Mathf::Max(engine::Mathf::Min(p.y, max.y), min.y)};
}

engine::Vector3 BU_MapView::ClampPosition(engine::Vector3 p) const {
  const engine::Vector2 c = Clamp({p.x, p.y});
  return {c.x, c.y, 0};
}

void BU_MapView::MoveRelative(engine::Vector3 r) {
  engine::Transform* t = cacheTransform();
  const engine::Vector3 local = t->localPosition();
  t->set_localPosition(ClampPosition({local.x + r.x, local.y + r.y, 0}));
}

void BU_MapView::MoveAbsolute(engine::Vector3 a) { MoveRelative(cacheTransform()->InverseTransformVector(a)); }

void BU_MapView::DisableSpring() {
  // Looked up on each call, since the object may have no spring until MoveTo begins one. A spring
  // left running would pull against a drag or a follow.
  if (toolkit::SpringPosition* spring = gameObject()->GetComponent<toolkit::SpringPosition>().Get()) {
    spring->set_enabled(false);
  }
}

void BU_MapView::MoveTo(engine::Transform* t) {
  if (t) MoveTo(t->localPosition());
}

void BU_MapView::MoveTo(engine::Vector3 p) {
  if (mPressed) return;
  // A live target would make LateUpdate move the view against the spring.
  mTarget = nullptr;
  // The view moves opposite to the place it centres: (300, 40) asks for (-300, -40) before
  // clamping.
  toolkit::SpringPosition::Begin(gameObject(), ClampPosition({-p.x, -p.y, 0}), kSpringStrength);
  lockTime = 1;
}

void BU_MapView::LocalMoveTo(engine::Vector2 p) {
  // mPressed is not consulted, so the overview strip can jump the view during the press it has
  // itself forwarded.
  cacheTransform()->set_localPosition(ClampPosition({p.x, p.y, 0}));
  lockTime = 3;
}

// With no defaultFollow the target stays empty and lockTime restarts, so LateUpdate comes back
// here after another idle second.
void BU_MapView::Follow() { Follow(defaultFollow.Get()); }

void BU_MapView::Follow(engine::Transform* t) {
  DisableSpring();
  mTarget = engine::Ref<engine::Transform>(t);
  lockTime = 1;
}

void BU_MapView::StopFollow(engine::Transform* t) {
  // Ends only a follow of this very transform; if the view has since turned to another target,
  // nothing happens.
  if (t && mTarget.Get() == t) mTarget = nullptr;
}

void BU_MapView::Press(bool pressed) {
  if (smoothDragStart && pressed) {
    mDragStarted = false;
    mDragStartOffset = {0, 0};
  }
  // A disabled view ignores releases as well, which is why OnDisable clears mPressed itself.
  if (!isActiveAndEnabled()) return;
  mPressed = pressed;
  if (!pressed) return;
  lockTime = 1;
  // Otherwise an earlier glide would resume at the release.
  mMomentum = {0, 0, 0};
  DisableSpring();
  mTarget = nullptr;
  mLastPos = toolkit::CurrentInput::lastHit.point;
  engine::Transform* t = cacheTransform();
  // The plane passes through the touched point and turns with the view, so drag distances are
  // measured at the depth of the map and not in screen pixels.
  mPlane = engine::Plane(t->rotation() * engine::Vector3{0, 0, -1}, mLastPos);
  const engine::Vector3 local = t->localPosition();
  t->set_localPosition({engine::Mathf::Round(local.x), engine::Mathf::Round(local.y), local.z});
}

void BU_MapView::Drag() {
  if (!isActiveAndEnabled()) return;
  toolkit::Touch* touch = toolkit::CurrentInput::touch;
  engine::Camera* cam = toolkit::CurrentInput::camera;
  if (!touch || !cam) return;
  if (smoothDragStart && !mDragStarted) {
    mDragStarted = true;
    // The finger has already travelled when the first drag step arrives. Taking that distance off
    // every later position makes the drag start from the pressed point, so the map does not leap.
    mDragStartOffset = touch->totalDelta;
  }
  const engine::Vector2 at = smoothDragStart ? touch->pos - mDragStartOffset : touch->pos;
  const engine::Ray ray = cam->ScreenPointToRay({at.x, at.y, 0});
  float t = 0;
  // A ray that misses the plane skips the step. mLastPos stays as it was, so the next good ray
  // covers the whole distance.
  if (!mPlane.Raycast(ray, t) || !(t > 0)) return;
  const engine::Vector3 p = ray.GetPoint(t);
  const float dx = p.x - mLastPos.x;
  mLastPos = p;
  const engine::Vector3 step{dx, 0, 0};
  // With momentumAmount 35 each step adds 0.35 * 0.67 of itself, so a step of 10 adds about 2.35.
  // LateUpdate does no damping while pressed, so the sum builds up until the release.
  mMomentum = engine::Vector3::Lerp(mMomentum, mMomentum + step * (momentumAmount * 0.01f), 0.67f);
  MoveAbsolute(step);
}

engine::Vector2 BU_MapView::FollowPoint(engine::Transform& target) {
  engine::Transform* self = cacheTransform();
  const engine::Vector3 world = target.position();
  // A target inside the view moves along with it, so its local point is negated: a child at (300,
  // 0) is centred with the view at (-300, 0). Any other target is expressed in the parent's space,
  // the one localPosition uses, or in world space without a parent.
  if (&target == self || target.IsChildOf(self)) {
    const engine::Vector3 local = self->InverseTransformPoint(world);
    return {-local.x, -local.y};
  }
  if (engine::Transform* parent = self->parent()) {
    const engine::Vector3 local = parent->InverseTransformPoint(world);
    return {local.x, local.y};
  }
  return {world.x, world.y};
}

void BU_MapView::LateUpdate() {
  if (!engine::Application::isPlaying() || mPressed) return;
  // Unscaled time keeps the view moving while the game is slowed or paused.
  const float dt = engine::Time::unscaledDeltaTime();
  engine::Transform* self = cacheTransform();
  if (mTarget.Live()) {
    const engine::Vector2 q = Clamp(FollowPoint(*mTarget));
    const engine::Vector3 local = self->localPosition();
    const engine::Vector2 cur{local.x, local.y};
    // At time scale 1 a gap of 10 is eased and a gap of 5 is closed at once. The threshold shrinks
    // with the time scale, and at 0 any remaining gap is eased.
    const engine::Vector2 next = engine::Vector2::Distance(q, cur) > 6 * engine::Time::timeScale()
                                     ? engine::Spring::Lerp(cur, q, kSpringStrength, dt)
                                     : q;
    self->set_localPosition({next.x, next.y, 0});
  } else if (mMomentum.magnitude() > 0.0001f) {
    MoveAbsolute(engine::Spring::Dampen(mMomentum, kDampenStrength, dt));
    // The momentum has been damped for this frame; falling through would damp it a second time.
    return;
  } else {
    mMomentum = {0, 0, 0};
    if (lockTime > 0) {
      // Counts only frames without a target and without momentum, so a glide does not use up the
      // wait.
      lockTime -= dt;
    } else {
      Follow();
    }
  }
  // While a target is followed, this lets old momentum die away, so it does not take over when the
  // follow stops.
  engine::Spring::Dampen(mMomentum, kDampenStrength, dt);
}

// If it stayed set, LateUpdate and MoveTo would do nothing after the view is enabled again.
void BU_MapView::OnDisable() { mPressed = false; }

// ---------------------------------------------------------------------------

void BU_MapViewDrag::OnPress(bool pressed) {
  if (!enabled() || !mapView.Live()) return;
  // Recorded so that OnDisable knows whether a release is still owed.
  forwardedPress_ = pressed;
  mapView->Press(pressed);
}

void BU_MapViewDrag::OnDrag(engine::Vector2) {
  if (enabled() && mapView.Live()) mapView->Drag();
}

void BU_MapViewDrag::OnDisable() {
  // Without this test, switching the surface off could end a press that reached the view by
  // another way, such as the overview strip.
  if (!forwardedPress_) return;
  forwardedPress_ = false;
  if (mapView.Live()) mapView->Press(false);
}

}  // namespace orlith
