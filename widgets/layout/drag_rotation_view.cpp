/*
 * Turns a ring of children by a single angle and poses every child again whenever that angle
 * changes. Input arrives through the component placed on each child: Drag turns the ring at once
 * and builds up momentum_, a release in OnPress may retarget that momentum, and LateUpdate spends
 * it frame by frame through set_Angle. CheckChilds has to run first, and again after children are
 * added or removed, because it alone fills childs_. Both it and set_Angle end in UpdateAngle,
 * which derives facing, scale, brightness and depth from the angle.
 */
#include "widgets/layout/drag_rotation_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/engine_extend.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/name_compare.h"
#include "platform/engine/time.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/detail/ring_math.h"

namespace orlith {

using detail::RoundSat;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

ENGINE_DEFINE_TYPE(DragRotationView, "Orlith.DragRotationView", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(DragRotationContents, "Orlith.DragRotationContents", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(DragRotationView::ViewAxis, "Orlith.DragRotationView.ViewAxis", "Orlith.Widgets",
                   {"X", DragRotationView::ViewAxis::X}, {"Y", DragRotationView::ViewAxis::Y},
                   {"Z", DragRotationView::ViewAxis::Z})
ENGINE_DEFINE_ENUM(DragRotationView::DragEffect, "Orlith.DragRotationView.DragEffect", "Orlith.Widgets",
                   {"None", DragRotationView::DragEffect::None}, {"Align", DragRotationView::DragEffect::Align},
                   {"Momentum", DragRotationView::DragEffect::Momentum})

ENGINE_REFLECT(DragRotationView) {
  r.Field("dragScale", &DragRotationView::dragScale);
  r.Field("posOffset", &DragRotationView::posOffset);
  r.Field("widgetDepthOffset", &DragRotationView::widgetDepthOffset);
  // These expose the raw members; the properties below go through the setters, and those for
  // angle, radius, focal length and axis lay the children out again on a change.
  r.Field("angle", &DragRotationView::angle_, engine::Visibility::Private);
  r.Field("radius", &DragRotationView::radius_, engine::Visibility::Private);
  r.Field("focalLength", &DragRotationView::focalLength_, engine::Visibility::Private);
  r.Field("axis", &DragRotationView::axis_, engine::Visibility::Private);
  r.Field("dragEffect", &DragRotationView::dragEffect_, engine::Visibility::Private);
  r.Field("momentumAmount", &DragRotationView::momentumAmount_, engine::Visibility::Private);
  r.Method("CheckChilds", &DragRotationView::CheckChilds);
  r.Method("OnPress", &DragRotationView::OnPress);
  r.Method("Drag", &DragRotationView::Drag);
  r.Method("AlignChild", &DragRotationView::AlignChild);
  r.Property("CurIndex", &DragRotationView::CurIndex, &DragRotationView::set_CurIndex);
  r.Property("Angle", &DragRotationView::Angle, &DragRotationView::set_Angle);
  r.Property("Radius", &DragRotationView::Radius, &DragRotationView::set_Radius);
  r.Property("FocalLength", &DragRotationView::FocalLength, &DragRotationView::set_FocalLength);
  r.Property("Axis", &DragRotationView::Axis, &DragRotationView::set_Axis);
  r.Property("Effect", &DragRotationView::Effect, &DragRotationView::set_Effect);
  r.Property("MomentumAmount", &DragRotationView::MomentumAmount, &DragRotationView::set_MomentumAmount);
  r.Property("IsDrag", &DragRotationView::IsDrag);
  r.Property("IsPressed", &DragRotationView::IsPressed);
  r.Property("isRotating", &DragRotationView::isRotating);
  r.Property("Trans", &DragRotationView::Trans);
}

ENGINE_REFLECT(DragRotationContents) {
  r.Field("dragView", &DragRotationContents::dragView);
  r.Method("OnPress", &DragRotationContents::OnPress);
  r.Method("OnDrag", &DragRotationContents::OnDrag);
}

namespace {

// (D ? depth % D : depth) + i * D, the remainder with the depth's sign.
int32_t Banded(int32_t depth, int32_t d, int32_t i) { return (d != 0 ? depth % d : depth) + i * d; }

}  // namespace

// fmod keeps the sign and leaves a value inside (-360, 360), so one correction is enough: 270
// gives -90, and both -180 and 540 give 180.
float DragRotationView::RoundAngle(float angle) {
  if (!std::isfinite(angle)) return 0;
  float a = std::fmod(angle, 360.0f);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

float DragRotationView::RoundAngle360(float angle) { return detail::Angle360(angle); }

// Wrapping comes before the comparison, so 370 on a ring already at 10 costs no new layout pass.
void DragRotationView::set_Angle(float a) {
  const float v = RoundAngle(a);
  if (v == angle_) return;
  angle_ = v;
  UpdateAngle();
}

void DragRotationView::set_Radius(float r) {
  if (r == radius_) return;
  radius_ = r;
  CheckChilds();
}

void DragRotationView::set_FocalLength(float f) {
  if (f == focalLength_) return;
  focalLength_ = f;
  CheckChilds();
}

void DragRotationView::set_Axis(ViewAxis a) {
  if (a == axis_) return;
  axis_ = a;
  CheckChilds();
}

// Slots follow name order, so renaming children changes their places at the next call. Positions
// are rewritten from scratch, which also clears an earlier posOffset shift.
void DragRotationView::CheckChilds() {
  Transform* t = transform();
  childCount_ = t->childCount();  // inactive children count too
  if (childCount_ == 0) return;   // the previous layout stays
  std::vector<Ref<Transform>> all;
  for (int i = 0; i < childCount_; ++i) all.emplace_back(t->GetChild(i));
  std::stable_sort(all.begin(), all.end(), [](const Ref<Transform>& a, const Ref<Transform>& b) {
    return engine::NameLess(a->gameObject()->name(), b->gameObject()->name());
  });
  const float r = radius_;
  for (size_t k = 0; k < all.size(); ++k) {
    // Slot 0 is nearest the viewer (local z = -radius), or at the top for axis Z. With axis Y,
    // radius 300 and four children, the slots are (0, 0, -300), (300, 0, 0), (0, 0, 300) and
    // (-300, 0, 0).
    const float phi = 2 * 3.1415927f * static_cast<float>(k) / static_cast<float>(childCount_);
    const float s = r * std::sin(phi), c = r * std::cos(phi);
    Transform* child = all[k].Get();
    child->set_localPosition(axis_ == ViewAxis::X ? Vector3(0, s, -c) : axis_ == ViewAxis::Y ? Vector3(s, 0, -c) : Vector3(s, c, 0));
    // An existing component is reused, so repeated calls do not stack a second one on the child.
    Ref<DragRotationContents> contents = child->gameObject()->GetComponent<DragRotationContents>();
    if (!contents.Live()) contents = child->gameObject()->AddComponent<DragRotationContents>();
    if (contents.Live()) contents->dragView = Ref<DragRotationView>(this);
  }
  childs_ = std::move(all);
  UpdateAngle();
}

// Recovers the placement angle from the local position, before the ring's own turn is added. For X
// and Y, acos yields only 0 to 180, so the sign comes from the other coordinate; the clamp keeps
// rounding from pushing acos out of its domain.
float DragRotationView::GetChildAngle(const Transform* child) const {
  if (!child || radius_ == 0) return 0;
  const Vector3 p = child->localPosition();
  if (axis_ == ViewAxis::Z) return RadToDeg(std::atan2(p.x, p.y));  // the placement angle all round
  const float v = std::clamp(-p.z / radius_, -1.0f, 1.0f);
  const float a = RadToDeg(std::acos(v));
  return (axis_ == ViewAxis::X ? p.y : p.x) < 0 ? -a : a;
}

float DragRotationView::GetChildAngle(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= childs_.size() || !childs_[static_cast<size_t>(index)].Live()) return 0;
  return GetChildAngle(childs_[static_cast<size_t>(index)].Get());
}

float DragRotationView::GetScale(const Transform* child) const {
  const Transform* parent = transform()->parent();
  if (!child || !parent) return 1;
  // With focal length 500, a child 300 behind scales by 500 / 800 = 0.625 and one 300 in front by
  // 500 / 200 = 2.5.
  const float zs = parent->lossyScale().z;
  const float dz = std::fabs(zs) < 1e-5f ? 0 : (child->position().z - parent->position().z) / zs;
  const float f = focalLength_;
  return dz <= -f ? std::numeric_limits<float>::max() : f / (f + dz);
}

// The ring must turn before the loop, as GetScale and the sort read world positions. The sort
// reorders childs_ itself, so afterwards an index into it is a back-to-front rank, not a
// name-order slot.
void DragRotationView::UpdateAngle() {
  const Vector3 about = axis_ == ViewAxis::X ? Vector3::right : axis_ == ViewAxis::Y ? Vector3::up : Vector3::forward;
  // The sign differs per axis so that a child's effective angle is its placement angle plus angle_
  // on all three; GetChildAngle's callers rely on that sum.
  transform()->set_localRotation(Quaternion::AngleAxis(axis_ == ViewAxis::X ? angle_ : -angle_, about));
  if (childs_.empty()) return;
  // Cancels the ring's rotation, so the children keep facing the way they would on an unturned
  // ring.
  const Vector3 facing = -transform()->localEulerAngles();
  for (size_t i = 0; i < childs_.size(); ++i) {
    Transform* child = childs_[i].Live() ? childs_[i].Get() : nullptr;
    if (!child) continue;
    child->set_localEulerAngles(facing);
    const float s = GetScale(child);
    child->set_localScale({s, s, s});
    // Brightness runs from 1 at the front through 0.75 at the sides to 0.5 at the back.
    const float c =
        axis_ == ViewAxis::Z ? 1 : 1 - std::fabs(RoundAngle(GetChildAngle(static_cast<int32_t>(i)) + angle_)) / 360;
    // The shift runs along the rotation axis, a coordinate GetChildAngle does not read. A
    // posOffset of 40 gives +20 at the front, 0 at the sides and -20 at the back.
    if (posOffset != 0 && axis_ != ViewAxis::Z) {
      Vector3 p = child->localPosition();
      (axis_ == ViewAxis::X ? p.x : p.y) = (c - 0.75f) * posOffset * 2;
      child->set_localPosition(p);
    }
    for (const Ref<toolkit::Widget>& w : EngineExtend::GetComponentsInAllChild<toolkit::Widget>(child->gameObject(), true)) {
      // Replaces the widget's whole colour, alpha included. Widgets with a colour binder are left
      // out, since they already multiply in the bound widget's colour.
      if (w.Live() && !w->gameObject()->GetComponent<BindWidgetColor>().Live()) w->set_color({c, c, c, 1});
    }
  }
  // Farthest first; NaN last, stable.
  std::stable_sort(childs_.begin(), childs_.end(), detail::FartherFirst);
  // The remainder strips the band of the previous pass, so depths do not grow with each turn: with
  // an offset of 10, depth 23 moved to band 4 becomes 3 + 40 = 43. Depths inside one child must
  // stay below the offset to keep their order; an offset of 1 flattens them all to the band
  // number.
  const int32_t d = widgetDepthOffset;
  for (size_t i = 0; i < childs_.size(); ++i) {
    if (!childs_[i].Live()) continue;
    engine::GameObject* go = childs_[i]->gameObject();
    const auto band = static_cast<int32_t>(i);
    // A child with its own panel moves as a whole, so its widgets' depths stay untouched.
    if (Ref<toolkit::Panel> panel = go->GetComponent<toolkit::Panel>(); panel.Live()) {
      panel->set_depth(Banded(panel->depth(), d, band));
      continue;
    }
    for (const Ref<toolkit::Widget>& w : EngineExtend::GetComponentsInAllChild<toolkit::Widget>(go, true)) {
      if (w.Live() && !w->gameObject()->GetComponent<BindWidgetDepth>().Live()) w->set_depth(Banded(w->depth(), d, band));
    }
  }
}

void DragRotationView::Drag(float dx, float dy) {
  isDrag_ = true;
  const float sx = dx * dragScale, sy = dy * dragScale;
  float move = 0;
  switch (axis_) {
    case ViewAxis::Y: move = sx; break;
    case ViewAxis::X: move = sy; break;
    case ViewAxis::Z:
      // Across the pressed child's radius; without a pressed child, nothing.
      if (pressTag_.Live() && std::sqrt(sx * sx + sy * sy) >= 1e-15f) {
        // Projects the drag on the circle's tangent at the pressed child: at the top (0 degrees)
        // only dx counts, at the right (90 degrees) a downward drag turns the ring forward.
        const float a = DegToRad(RoundAngle(angle_ + GetChildAngle(pressTag_.Get())));
        move = sx * std::cos(a) - sy * std::sin(a);
      }
      break;
  }
  set_Angle(angle_ + move);
  // LateUpdate keeps damping this while the child is held, so a pause before release shortens the
  // glide.
  momentum_ += 0.67f * (0.01f * momentumAmount_ * move);
}

void DragRotationView::OnPress(Transform* child, bool pressed) {
  if (pressed) {
    isPressed_ = true;
    pressTag_ = Ref<Transform>(child);
    // Stops a running glide under the finger. isDrag_ is cleared only here, so after release it
    // still tells whether the last press became a drag.
    momentum_ = 0;
    isDrag_ = false;
    return;
  }
  isPressed_ = false;
  pressTag_ = {};
  const auto n = static_cast<int32_t>(childs_.size());
  if (dragEffect_ != DragEffect::Align || n == 0) return;
  // A full glide covers momentum / 0.15 degrees, less the tail cut off at the stop threshold. With
  // 8 children at angle 50 and momentum 3, the prediction is about 70, the nearest slot is 90, and
  // the momentum becomes about 40 * 0.15 = 6.
  const float predicted = angle_ + (std::fabs(momentum_) > 1e-4f ? (momentum_ - 9.91e-5f) / 0.15f : 0);
  const int32_t t = RoundSat(predicted * static_cast<float>(n) / 360);
  momentum_ = (static_cast<float>(t) * 360 / static_cast<float>(n) - angle_) * 0.15f + 9.91e-5f;
}

// Only sets the momentum that brings the child to the front; LateUpdate does the turning, and not
// under DragEffect::None. A child at 90 degrees gets about -13.5.
void DragRotationView::AlignChild(Transform* child) {
  if (!child || std::none_of(childs_.begin(), childs_.end(), [&](const Ref<Transform>& c) { return c.Raw() == child; })) {
    return;
  }
  const float a = RoundAngle(GetChildAngle(child) + angle_);
  momentum_ = -0.15f * a + 9.91e-5f;
}

int32_t DragRotationView::CurIndex() const {
  const auto n = static_cast<int32_t>(childs_.size());
  if (n == 0) return 0;
  // Subtracting n keeps the rounded value negative, so the negated remainder falls in 0 to n - 1.
  // With 8 children, angle 45 gives 7 % 8 = 7 and angle -45 gives 9 % 8 = 1.
  return -RoundSat(angle_ * static_cast<float>(n) / 360 - static_cast<float>(n)) % n;
}

void DragRotationView::set_CurIndex(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= childs_.size()) return;
  AlignChild(childs_[static_cast<size_t>(index)].Get());
}

float DragRotationView::SpringDampen(float deltaTime) {
  // Kept as a loop of 0.991 per millisecond: a closed form rounds differently.
  const int32_t ms = RoundSat(std::min(deltaTime, 1.0f) * 1000);
  float sum = 0;
  // Run to the end, the sum approaches 0.06 / 0.009 = 1 / 0.15 times the momentum, the factor
  // OnPress and AlignChild invert. Changing either constant here means changing 0.15 there.
  for (int32_t i = 0; i < ms; ++i) {
    sum += momentum_ * 0.06f;
    momentum_ *= 0.991f;
  }
  return sum;
}

void DragRotationView::LateUpdate() {
  if (std::fabs(momentum_) > 1e-4f) {
    // The cap keeps a long frame from making the ring jump.
    const float d = SpringDampen(std::min(engine::Time::deltaTime(), 0.04f));
    // While pressed, or with no drag effect, the momentum still decays but does not turn the ring.
    if (!isPressed_ && dragEffect_ != DragEffect::None) set_Angle(angle_ + d);
    moveFlag_ = true;
    return;
  }
  momentum_ = 0;
  if (!moveFlag_) return;
  moveFlag_ = false;
  if (!isPressed_ && onStopMove && onStopMove.TargetAlive()) onStopMove();
}

void DragRotationView::ReleaseHeld() {
  childs_.clear();
  pressTag_ = {};
  onStopMove = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void DragRotationContents::Start() {
  // CheckChilds normally sets dragView beforehand; the parent search serves a component that was
  // not placed by it.
  if (!dragView.Live()) dragView = EngineExtend::FindCmpInParent<DragRotationView>(transform());
  // Only direct children of the view forward.
  if (!dragView.Live() || transform()->parent() != dragView->transform()) set_enabled(false);
}

// Checked at every event, because the view can be disabled or destroyed between a press and the
// drag that follows.
bool DragRotationContents::Forwards() const {
  return dragView.Live() && dragView->enabled() && gameObject()->activeInHierarchy();
}

void DragRotationContents::OnPress(bool pressed) {
  if (Forwards()) dragView->OnPress(transform(), pressed);
}

void DragRotationContents::OnDrag(engine::Vector2 delta) {
  if (Forwards()) dragView->Drag(delta.x, delta.y);
}

void DragRotationContents::ReleaseHeld() {
  dragView = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
