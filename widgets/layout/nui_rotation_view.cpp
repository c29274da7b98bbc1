/*
 * Arranges the active children as a ring around mAxis, turns it by drag, wheel and momentum, and
 * tells a holder which data index each item stands for. Many setters just raise a flag, and
 * LateUpdate works the flags off in the order reset, reposition, rotate. Turns go through Rotate,
 * which adds to mAngle and then refreshes scale, alpha, depths, data indices and the aligned
 * index. Item k stands at mAngle + mOrginAngle - k * mItemAngle, where 0 is the front. Holder
 * calls can come from inside a turn, so Reset is put off while rotating_ is set.
 */
#include "widgets/layout/nui_rotation_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/name_compare.h"
#include "platform/engine/time.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/input/event_camera.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/detail/ring_math.h"

namespace orlith {

using detail::RoundSat;
using engine::Mathf::Approximately;
using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIRotationView, "Orlith.NUIRotationView", "Orlith.Widgets")

ENGINE_REFLECT(NUIRotationView) {
  r.Field("smoothDragStart", &NUIRotationView::smoothDragStart);
  r.Field("momentum", &NUIRotationView::momentum);
  r.Field("dampenStrength", &NUIRotationView::dampenStrength);
  r.Field("dragScale", &NUIRotationView::dragScale);
  r.Field("scrollFactor", &NUIRotationView::scrollFactor);
  r.Field("mLuaCmp", &NUIRotationView::mLuaCmp);
  r.Field("transferSelf", &NUIRotationView::transferSelf);
  r.Field("onItemInit", &NUIRotationView::onItemInit);
  r.Field("onItemAlign", &NUIRotationView::onItemAlign);
  r.Field("onDragStarted", &NUIRotationView::onDragStarted);
  r.Field("onDragFinished", &NUIRotationView::onDragFinished);
  // These entries reach the stored values directly; the properties further down go through the
  // setters, which also ask for a new layout or turn.
  r.Field("mHolderObject", &NUIRotationView::mHolderObject, engine::Visibility::Private);
  r.Field("mAxis", &NUIRotationView::mAxis, engine::Visibility::Private);
  r.Field("mRadius", &NUIRotationView::mRadius, engine::Visibility::Private);
  r.Field("mOrginAngle", &NUIRotationView::mOrginAngle, engine::Visibility::Private);
  r.Field("mWrapAngle", &NUIRotationView::mWrapAngle, engine::Visibility::Private);
  r.Field("mDepthBase", &NUIRotationView::mDepthBase, engine::Visibility::Private);
  r.Field("mDepthSpace", &NUIRotationView::mDepthSpace, engine::Visibility::Private);
  r.Field("mScaleFactor", &NUIRotationView::mScaleFactor, engine::Visibility::Private);
  r.Field("mAlignItem", &NUIRotationView::mAlignItem, engine::Visibility::Private);
  r.Field("mFaceFront", &NUIRotationView::mFaceFront, engine::Visibility::Private);
  r.Property("axis", &NUIRotationView::axis, &NUIRotationView::set_axis);
  r.Property("orginAngle", &NUIRotationView::orginAngle, &NUIRotationView::set_orginAngle);
  r.Property("radius", &NUIRotationView::radius, &NUIRotationView::set_radius);
  r.Property("alignItem", &NUIRotationView::alignItem, &NUIRotationView::set_alignItem);
  r.Property("faceFront", &NUIRotationView::faceFront, &NUIRotationView::set_faceFront);
  r.Property("scaleFactor", &NUIRotationView::scaleFactor, &NUIRotationView::set_scaleFactor);
  r.Property("wrapAngle", &NUIRotationView::wrapAngle, &NUIRotationView::set_wrapAngle);
  r.Property("depthBase", &NUIRotationView::depthBase, &NUIRotationView::set_depthBase);
  r.Property("depthSpace", &NUIRotationView::depthSpace, &NUIRotationView::set_depthSpace);
  r.Property("realCount", &NUIRotationView::realCount, &NUIRotationView::set_realCount);
  r.Property("currentMomentum", &NUIRotationView::currentMomentum, &NUIRotationView::set_currentMomentum);
  r.Property("alignItemIndex", &NUIRotationView::alignItemIndex);
  r.Property("shouldRotate", &NUIRotationView::shouldRotate);
  r.Property("isDragging", &NUIRotationView::isDragging);
  r.Property("orginPos", &NUIRotationView::orginPos);
  r.Method("Reset", &NUIRotationView::Reset);
  r.Method("RePositionItem", &NUIRotationView::RePositionItem);
  r.Method("Rotate", &NUIRotationView::Rotate);
  r.Method("AlignItem", &NUIRotationView::AlignItem);
  r.Method("Press", &NUIRotationView::Press);
  r.Method("GetItem", &NUIRotationView::GetItem);
  r.Method("Drag", &NUIRotationView::Drag);
  r.Method("Scroll", &NUIRotationView::Scroll);
}

namespace {

// Compared with a squared length, so an axis shorter than about 0.00001 counts as having no
// direction.
constexpr float kTinyAxis = 9.9999994e-11f;

// a mod m in [0, m), for m > 0, in 64 bits so sums of saturated values do not wrap.
int32_t Mod(int64_t a, int64_t m) {
  // The C++ remainder takes the sign of a: -1 % 5 is -1, which becomes 4 here.
  const int64_t r = a % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

}  // namespace

float NUIRotationView::ClampAngle(float angle) { return detail::Angle360(angle); }

void NUIRotationView::Awake() {
  mTrans = Ref<Transform>(transform());
  if (mHolderObject.Live()) set_holder(dynamic_cast<IRotationViewHolder*>(mHolderObject.Get()));
  // Reset also clears the flag that set_holder has just raised, so the children are not gathered a
  // second time in the first LateUpdate.
  if (mItems.empty()) Reset();
}

void NUIRotationView::ReleaseHeld() {
  mLuaCmp = {};
  mHolderObject = {};
  holderObject_ = {};
  holderPlain_ = nullptr;
  mTrans = {};
  mItems.clear();
  mDepthItems.clear();
  engine::ScriptBehaviour::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// Properties

void NUIRotationView::set_axis(Vector3 axis) {
  if (axis == mAxis) return;  // the engine's near-equality
  mAxis = axis;
  mNeedRePosition = true;
}

void NUIRotationView::set_orginAngle(float degrees) {
  if (degrees == mOrginAngle) return;
  mOrginAngle = degrees;
  mNeedRePosition = true;
}

void NUIRotationView::set_radius(float radius) {
  if (radius == mRadius) return;
  mRadius = radius;
  mNeedRePosition = true;
}

void NUIRotationView::set_alignItem(bool align) {
  if (align == mAlignItem) return;
  mAlignItem = align;
  // With -1 the ring eases to the item nearest to where it would come to rest.
  if (align) AlignItem(-1, false);
}

int32_t NUIRotationView::alignItemIndex() const {
  // With alignment off nothing keeps the index current, so it is worked out on reading. With
  // alignment on and no index yet, that reading can also call the holder.
  if (mAlignItem && mAlignItemIndex >= 0) return mAlignItemIndex;
  const_cast<NUIRotationView*>(this)->CheckAlignIndex();
  return mAlignItemIndex;
}

IRotationViewHolder* NUIRotationView::holder() const {
  // A destroyed holder object yields null. A plain holder has no such test, so it must stay alive
  // until another one, or null, is set.
  if (holderObject_.Raw()) return holderObject_.Live() ? dynamic_cast<IRotationViewHolder*>(holderObject_.Get()) : nullptr;
  return holderPlain_;
}

void NUIRotationView::set_holder(IRotationViewHolder* h) {
  if (h == holder()) return;
  auto* object = dynamic_cast<engine::Object*>(h);
  holderObject_ = Ref<engine::Object>(object);
  holderPlain_ = object ? nullptr : h;
  mNeedReset = true;
}

void NUIRotationView::set_realCount(int32_t count) {
  if (count == mRealCount) return;
  mRealCount = count;
  // mWrapIndex remembers what AssignIndices last handled. A leftover 8 would match a new count of
  // 8, and the items would not be initialised for it.
  mWrapIndex = 0;
  mNeedRotate = true;
}

void NUIRotationView::set_faceFront(bool on) {
  if (on == mFaceFront) return;
  mFaceFront = on;
  for (const Ref<Transform>& t : mItems) {
    if (!t.Live()) continue;
    // On, items are upright in world space, and Rotate has to repeat this after each turn because
    // they turn with their parent. Off, they go back to no rotation of their own and follow the
    // ring.
    if (on) {
      t->set_rotation(Quaternion::identity);
    } else {
      t->set_localRotation(Quaternion::identity);
    }
  }
}

void NUIRotationView::set_scaleFactor(float s) {
  if (s == mScaleFactor) return;
  mScaleFactor = s;
  if (mItems.empty()) return;
  if (s != 0) {
    mNeedRotate = true;
  } else {
    // At 0 Rotate leaves scales alone, so the last perspective scales must be undone here.
    for (const Ref<Transform>& t : mItems) {
      if (t.Live()) t->set_localScale({1, 1, 1});
    }
  }
}

void NUIRotationView::set_wrapAngle(float degrees) {
  if (degrees == mWrapAngle) return;
  mWrapAngle = degrees;
  // Asks for a turn only if the new angle amounts to another whole number of items.
  CheckWrapIndex();
}

void NUIRotationView::set_depthBase(int32_t d) {
  if (d == mDepthBase) return;
  mDepthBase = d;
  mNeedRotate = true;
}

void NUIRotationView::set_depthSpace(int32_t d) {
  if (d == mDepthSpace) return;
  mDepthSpace = d;
  mNeedRotate = true;
}

void NUIRotationView::set_alphaCure(engine::AnimationCurve curve) {
  mAlphaCure = std::move(curve);
  mNeedRotate = true;
}

bool NUIRotationView::shouldRotate() const {
  return mItems.size() >= 2 && mRadius != 0 && mAxis.sqrMagnitude() >= kTinyAxis;
}

void NUIRotationView::set_currentMomentum(float m) {
  if (m == mMomentum || !shouldRotate()) return;
  mMomentum = m;
  // With alignment on, the given value merely chooses the landing item; AlignItem replaces it by
  // the momentum that ends exactly there.
  if (mAlignItem) AlignItem(-1, false);
}

// The ring point with the lowest z, the one nearest the viewer: the direction (0, 0, -1) projected
// onto the ring's plane and stretched to the radius. For the axis (0, 0.8, 0.6) and radius 100, f
// is 0.8 and the point is (0, 60, -80), which is 100 long and at right angles to the axis.
Vector3 NUIRotationView::orginPos() const {
  const Vector3 a = mAxis.normalized();
  if (Approximately(a.z, 0)) return {0, 0, -mRadius};
  // Straight toward or away from the viewer: every ring point is as near.
  if (Approximately(std::fabs(a.z), 1)) return {mRadius, 0, 0};
  const float f = std::sqrt(1 - a.z * a.z);
  return {a.x * a.z * mRadius / f, a.y * a.z * mRadius / f, -f * mRadius};
}

// ---------------------------------------------------------------------------
// Layout

void NUIRotationView::Reset() {
  if (rotating_) {
    mNeedReset = true;  // asked by the holder during a turn: next frame
    return;
  }
  mNeedReset = false;
  mTrans = Ref<Transform>(transform());
  mItemAngle = 0;
  mAngle = 0;
  mAlignItemIndex = -1;
  // A realCount set earlier is lost here; it falls back to the number of items and must be set
  // again after the reset.
  mRealCount = 0;
  mWrapOffset = 0;
  mWrapIndex = 0;
  mItems.clear();
  mDepthItems.clear();
  Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) {
    Transform* c = t->GetChild(i);
    // Inactive children get no place on the ring; activating one later shows up after the next
    // Reset.
    if (!c->gameObject()->activeSelf()) continue;
    mItems.emplace_back(c);
    // A second list of the same transforms, because ApplyDepths reorders it by distance while the
    // position in mItems is the item's slot and must stay fixed.
    mDepthItems.emplace_back(c);
  }
  const size_t n = mItems.size();
  if (n > 0) {
    mRealCount = static_cast<int32_t>(n);
    mItemAngle = 360.0f / static_cast<float>(n);
    // Slots follow the names, and children of equal name keep their sibling order.
    std::stable_sort(mItems.begin(), mItems.end(), [](const Ref<Transform>& a, const Ref<Transform>& b) {
      return engine::NameLess(a->gameObject()->name(), b->gameObject()->name());
    });
    // Needs mItems and mItemAngle, so it comes after both are set.
    CheckWrapIndex();
  }
  RePositionItem();
}

void NUIRotationView::RePositionItem() {
  mNeedRePosition = false;
  if (mItems.empty()) return;
  const Vector3 p0 = orginPos();
  float a = mOrginAngle;
  for (const Ref<Transform>& t : mItems) {
    if (t.Live()) t->set_localPosition(Quaternion::AngleAxis(a, mAxis) * p0);
    // Steps backwards, so a positive turn brings the next slot to the front: four items stand at
    // 0, -90, -180 and -270, and a turn of 90 puts slot 1 in front. A destroyed item still uses up
    // its step, which keeps the others in place.
    a -= mItemAngle;
  }
  mNeedRotate = true;
}

void NUIRotationView::CheckWrapIndex() {
  const auto n = static_cast<int32_t>(mItems.size());
  // Without items mItemAngle is 0, so the division is skipped. With 8 items of 45 degrees, 180
  // gives 4, while 350 rounds to 8 and wraps to 0.
  const int32_t o = n == 0 ? 0 : Mod(RoundSat(ClampAngle(mWrapAngle) / mItemAngle), n);
  if (o == mWrapOffset) return;
  mWrapOffset = o;
  mNeedRotate = true;
}

// Whole item steps turned so far, not wrapped: it can be negative or exceed the item count. With 5
// items, 150 / 72 rounds to 2. Callers must make sure there are items, or mItemAngle is 0.
int32_t NUIRotationView::FrontStep() const { return RoundSat((mAngle + mOrginAngle) / mItemAngle); }

void NUIRotationView::Rotate(float angle) {
  // Cleared before any holder call, so a change the holder makes during this turn raises the flag
  // again for the next LateUpdate.
  mNeedRotate = false;
  mAngle += angle;
  transform()->set_localRotation(Quaternion::AngleAxis(mAngle, mAxis));
  if (mItems.empty()) return;
  // From here on a Reset asked for by the holder would empty the lists being walked, so it is
  // postponed.
  rotating_ = true;
  const float r = mRadius;
  const bool fade = mAlphaCure.length() > 0;  // a curve without keys leaves alpha alone
  for (size_t k = 0; k < mItems.size(); ++k) {
    Transform* item = mItems[k].Live() ? mItems[k].Get() : nullptr;
    if (!item) continue;
    const float t = mAngle + mOrginAngle - static_cast<float>(k) * mItemAngle;
    if (mFaceFront) item->set_rotation(Quaternion::identity);
    if (mScaleFactor != 0) {
      const float s = mScaleFactor;
      const float c = std::cos(t * engine::Mathf::Deg2Rad);
      // The radius cancels out, leaving s / 2 + 1 at the front and 1 at the sides. With s = 1 the
      // front item gets 1.5, a side item 3 / 3 = 1 and the rear one 3 / 4 = 0.75.
      const float scale = (r + 2 * r / s) / ((1 - c) * r + 2 * r / s);
      item->set_localScale({scale, scale, scale});
    }
    if (fade) {
      if (auto rect = item->gameObject()->GetComponent<toolkit::RectBase>(); rect.Live()) {
        // The curve is read over one full turn: 0 is the front and 0.5 the back.
        rect->set_alpha(mAlphaCure.Evaluate(ClampAngle(t) / 360.0f));
      }
    }
  }
  if (mDepthSpace != 0) ApplyDepths();
  AssignIndices();
  // Comes after AssignIndices, so the holder hears of the aligned index once the items have their
  // data.
  if (mAlignItem) CheckAlignIndex();
  rotating_ = false;
}

void NUIRotationView::ApplyDepths() {
  // Farthest first; NaN last, and a stable sort so equal depths keep their order.
  std::stable_sort(mDepthItems.begin(), mDepthItems.end(), detail::FartherFirst);
  for (size_t i = 0; i < mDepthItems.size(); ++i) {
    if (!mDepthItems[i].Live()) continue;
    engine::GameObject* go = mDepthItems[i]->gameObject();
    // The farthest item gets the base and nearer ones lie above it: with base 10 and space 2, five
    // items get 10, 12, 14, 16 and 18.
    const int32_t value = mDepthBase + static_cast<int32_t>(i) * mDepthSpace;
    if (auto panel = go->GetComponent<toolkit::Panel>(); panel.Live()) {
      auto binder = go->GetComponent<BindPanel>();
      // When a live binder is present, the value goes in as its offset and the panel's own depth
      // is left untouched.
      if (binder.Live() && binder->bind.Live()) {
        binder->depthOffset = value;
      } else {
        panel->set_depth(value);
      }
    } else if (auto widget = go->GetComponent<toolkit::Widget>(); widget.Live()) {
      auto binder = go->GetComponent<BindWidgetDepth>();
      if (binder.Live() && binder->bind.Live()) {
        binder->depthOffset = value;
      } else {
        widget->set_depth(value);
      }
    }
  }
}

void NUIRotationView::AssignIndices() {
  const int32_t r = mRealCount;
  const auto n = static_cast<int32_t>(mItems.size());
  if (r < 1) {
    mWrapIndex = 0;
    mAlignItemIndex = -1;
    return;
  }
  // When the items hold the data a whole number of times, each keeps a fixed index: six items for
  // three entries show 0, 1, 2, 0, 1, 2. This needs doing once per count, and mWrapIndex set to
  // the count marks it done.
  if (n >= r && n % r == 0) {
    if (mWrapIndex == r) return;
    mWrapIndex = r;
    // By index, rechecked each time: the holder may change the items meanwhile.
    for (int32_t k = 0; k < static_cast<int32_t>(mItems.size()) && mRealCount > 0; ++k) {
      IRotationViewHolder* h = holder();
      if (!h) break;
      if (mItems[static_cast<size_t>(k)].Live()) h->OnRotationViewInitItem(this, mItems[static_cast<size_t>(k)].Get(), k % mRealCount);
    }
    return;
  }
  const int32_t o = mWrapOffset;
  const int64_t e = FrontStep();
  const int64_t end = e + n, w = mWrapIndex;
  if (end == w) return;
  // The visible steps are [e, end), and w is the end of the previous window, so only newly entered
  // steps are handed out. With 5 items and w = 5, turning to e = 2 gives steps 5 and 6; going back
  // from there to e = 1 gives step 1 alone.
  const int64_t from = w < end ? std::max(w, e) : e;
  const int64_t to = w < end ? end : std::min(end, w - n);
  // Stored before the calls below, so a turn started by the holder compares with the new window.
  mWrapIndex = static_cast<int32_t>(std::clamp<int64_t>(end, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
  for (int64_t i = from; i < to; ++i) {
    IRotationViewHolder* h = holder();
    const auto count = static_cast<int64_t>(mItems.size());
    if (!h || count == 0 || mRealCount < 1) break;
    // The offset moves the seam between the first and last shown entry. With 6 items, 10 entries,
    // offset 3 and e = 0, slots 3, 4, 5, 0, 1, 2 get 7, 8, 9, 0, 1, 2: the front slot 0 shows
    // entry 0 and the seam lies at the back.
    const size_t slot = static_cast<size_t>(Mod(i + o, count));
    if (mItems[slot].Live()) h->OnRotationViewInitItem(this, mItems[slot].Get(), Mod(i - o, mRealCount));
  }
}

void NUIRotationView::CheckAlignIndex() {
  const int32_t idx = mRealCount <= 0 || mItems.empty() ? -1 : Mod(FrontStep(), mRealCount);
  if (idx == mAlignItemIndex) return;
  mAlignItemIndex = idx;
  // The index is stored in any case, but the holder is told only of a valid one while alignment is
  // on.
  if (idx == -1 || !mAlignItem) return;
  if (IRotationViewHolder* h = holder()) h->OnRotationViewAlignItem(this, idx);
}

Transform* NUIRotationView::GetItem(int32_t index) const {
  const int32_t r = mRealCount;
  const auto n = static_cast<int32_t>(mItems.size());
  if (index < 0 || index >= r || n == 0) return nullptr;
  auto live = [&](int64_t slot) { return mItems[static_cast<size_t>(slot)].Live() ? mItems[static_cast<size_t>(slot)].Get() : nullptr; };
  if (n >= r && n % r == 0) return live(index);
  const int32_t o = mWrapOffset;
  const int64_t e = FrontStep();
  // The shown indices run from l up to but not including h and may pass the end of the data. With
  // 6 items, 10 entries, no offset and e = 7, l is 7 and h is 3, so 7, 8, 9, 0, 1, 2 are shown.
  const int32_t l = Mod(e - o, r), h = Mod(e + n - o, r);
  const bool shown = l <= h ? (index >= l && index < h) : (index >= l || index < h);
  if (!shown) return nullptr;
  // Finds the step that shows the index, adding a round if it lies past the end. In the same case
  // index 1 is step 7 - 6 + 10 = 11, hence slot 5.
  const int64_t i = e + (index - l) + (index < l ? r : 0);
  return live(Mod(i + o, n));
}

IRotationView::Items NUIRotationView::items() const {
  Items out;
  const int32_t r = mRealCount;
  const auto n = static_cast<int32_t>(mItems.size());
  if (r < 1 || n == 0) return out;
  auto at = [&](int32_t slot) { return mItems[static_cast<size_t>(slot)].Live() ? mItems[static_cast<size_t>(slot)].Get() : nullptr; };
  if (n >= r && n % r == 0) {
    // Entries repeat around the ring here, so the first item of each is listed.
    for (int32_t k = 0; k < r; ++k) out.emplace_back(k, at(k));
    return out;
  }
  const int32_t o = mWrapOffset;
  const int64_t e = FrontStep();
  for (int64_t i = e; i < e + n; ++i) out.emplace_back(Mod(i - o, r), at(Mod(i + o, n)));
  return out;
}

// ---------------------------------------------------------------------------
// Input and momentum

float NUIRotationView::SpringDampen(float& m, float strength, float deltaTime) {
  return engine::Spring::Dampen(m, strength, deltaTime);
}

void NUIRotationView::LateUpdate() {
  // Each stage raises the flag of a later one, so a reset is laid out and turned within the same
  // frame.
  if (mNeedReset) Reset();
  if (mNeedRePosition) RePositionItem();
  if (mNeedRotate) Rotate(0);
  const float dt = engine::Time::unscaledDeltaTime();
  // While held, the momentum fades but its turn is thrown away, so a pointer that rests before
  // release leaves little or no throw.
  if (mPressed) {
    (void)SpringDampen(mMomentum, dampenStrength, dt);
  } else if (shouldRotate()) {
    if (std::fabs(mMomentum) > 1e-4f) {
      Rotate(SpringDampen(mMomentum, dampenStrength, dt));
    } else {
      mMomentum = 0;
    }
  }
}

bool NUIRotationView::PointerOnPlane(Vector2& hit) const {
  engine::Camera* cam = toolkit::EventCamera::currentCamera();
  toolkit::Touch* touch = toolkit::EventCamera::currentTouch();
  if (!cam || !touch) return false;
  const engine::Ray ray = cam->ScreenPointToRay({touch->pos.x, touch->pos.y, 0});
  const Vector3 d = ray.direction(), o = ray.origin();
  if (Approximately(d.z, 0)) return false;
  // The ray's distance to the plane through this object at constant z: from z = -10 with d.z = 0.5
  // to a plane at 0 it is 20. A ray parallel to the plane was turned away above, as it would
  // divide by zero.
  const float tHit = (transform()->position().z - o.z) / d.z;
  hit = {o.x + d.x * tHit, o.y + d.y * tHit};
  return true;
}

void NUIRotationView::Press(bool pressed) {
  if (pressed == mPressed || toolkit::EventCamera::currentScheme() == toolkit::ControlScheme::Controller) return;
  if (smoothDragStart && pressed) mDragStarted = false;
  if (!shouldRotate() || !isActiveAndEnabled()) return;
  mPressed = pressed;
  if (pressed) {
    // Taking hold of the ring stops a turn that is still running.
    mMomentum = 0;
    if (smoothDragStart) return;
    Vector2 q;
    if (!PointerOnPlane(q)) {
      mPressed = false;
      return;
    }
    mLastPos = q;
    mDragStarted = true;
    if (IRotationViewHolder* h = holder()) h->OnRotationViewDragStarted(this);
    return;
  }
  // Before the finish call, so the holder already finds the momentum that leads to the landing
  // item.
  if (mAlignItem) AlignItem(-1, false);
  if (mDragStarted) {
    if (IRotationViewHolder* h = holder()) h->OnRotationViewDragFinished(this);
  }
}

void NUIRotationView::Drag() {
  if (!mPressed || toolkit::EventCamera::currentScheme() == toolkit::ControlScheme::Controller || !shouldRotate() ||
      !isActiveAndEnabled()) {
    return;
  }
  Vector2 q;
  if (!PointerOnPlane(q)) return;
  Transform* parent = transform()->parent();
  // The ring turns about this axis, so its own rotation does not move it and the parent's rotation
  // is enough.
  const Vector3 n = (parent ? parent->rotation() * mAxis : mAxis).normalized();
  // The direction in the plane along which the pointer turns the ring forwards. An upright axis
  // (0, 1, 0) gives (-1, 0), so dragging left is positive; a sideways axis (1, 0, 0) gives (0, 1),
  // so dragging up is.
  Vector2 u(-(n.y + n.z * (1 - std::fabs(n.y))), n.x + n.z * (1 - std::fabs(n.x)));
  const float ul = u.magnitude();
  u = ul > 1e-5f ? u / ul : Vector2(0, 0);
  const Vector3 scale = transform()->lossyScale();
  float radius = std::sqrt((u.x * scale.x) * (u.x * scale.x) + (u.y * scale.y) * (u.y * scale.y));
  if (!Approximately(scale.x, scale.y)) {
    radius = std::max(radius, std::sqrt((u.y * scale.x) * (u.y * scale.x) + (u.x * scale.y) * (u.x * scale.y)));
  }
  radius *= mRadius;
  if (Approximately(radius, 0)) return;
  // The first move of a smooth start just records the point, so the ring does not jump by the
  // distance covered since the press.
  if (smoothDragStart && !mDragStarted) {
    mLastPos = q;
    mDragStarted = true;
    return;
  }
  const float m = u.x * (q.x - mLastPos.x) + u.y * (q.y - mLastPos.y);
  float angle;
  // With the axis leaning towards the viewer the ring shows as an ellipse, whose near and far
  // sides move opposite ways. The size still comes from the travel, but the sign comes from
  // whether the pointer circles the centre clockwise.
  if (std::fabs(n.z) > 0.2f) {
    const Vector3 c = transform()->position();
    angle = std::fabs(m) * 57.29578f * dragScale / radius;
    const float turn = (q.x - c.x) * (mLastPos.y - c.y) - (mLastPos.x - c.x) * (q.y - c.y);
    if (n.z * turn >= 0) angle = -angle;
  } else {
    // Arc length over radius, in degrees: a travel of 100 at radius 200 with dragScale 1 gives
    // about 28.6.
    angle = m * 57.29578f * dragScale / radius;
  }
  // Updated before Rotate, which can call the holder, so the same travel is not counted twice.
  mLastPos = q;
  mMomentum = momentum == 0 ? 0 : mMomentum + angle * momentum * 0.0067f;
  Rotate(angle);
}

void NUIRotationView::Scroll(float delta) {
  if (scrollFactor == 0 || !shouldRotate() || !isActiveAndEnabled()) return;
  const float s = scrollFactor * delta;
  const float sign = engine::Mathf::Sign(s);  // +1 at 0
  // Notches in the same direction add up, while one the other way drops the old momentum: 3 and 2
  // make 5, but 3 and -2 leave -2.
  mMomentum = s + (engine::Mathf::Sign(mMomentum) == sign ? mMomentum : 0);
  if (mAlignItem) AlignItem(-1, false);
}

void NUIRotationView::AlignItem(int32_t index, bool instant) {
  if (mItems.empty() || mItemAngle == 0) return;
  // The logarithm of the share of momentum kept per decay step, negative for usual strengths. A
  // momentum m then travels -0.06 * m / k in total, and the last assignment below is that formula
  // solved for m.
  const float k = std::log(1 - 0.001f * dampenStrength);
  // No usable decay (strength 0, or 1000 and more): a momentum would never, or at
  // once, stop; snap instead.
  if (k == 0 || !std::isfinite(k)) instant = true;
  const int32_t r = mRealCount;
  float target;
  if (index < 0 || index > r || r <= 0) {
    const float stop = mMomentum == 0 || instant ? mAngle : mAngle - 0.06f * mMomentum / k;
    // Rounds the resting angle to a whole step. With strength 9, five items, both angles 0 and
    // momentum 10, the ring would stop near 66.4; that rounds to step 1, so the target is 72 and
    // the momentum becomes about 10.85.
    target = mItemAngle * static_cast<float>(RoundSat((stop + mOrginAngle) / mItemAngle)) - mOrginAngle;
  } else {
    // An index equal to the count is accepted as a wrap to the first entry.
    if (index == r) index = 0;
    const int32_t d = FrontStep();
    const int32_t cur = Mod(d, r);
    int64_t g = static_cast<int64_t>(index) - cur;
    // From entry 9 of 10 to entry 0 the gap is -9, which becomes +1. As it is added to the
    // unwrapped step, the ring does not unwind earlier full turns.
    if (std::llabs(g) > r / 2) g = g < 0 ? g + r : g - r;  // the shorter way round
    target = mItemAngle * static_cast<float>(static_cast<int64_t>(d) + g) - mOrginAngle;
  }
  if (instant) {
    // Without this, LateUpdate would carry the ring past the angle it was just snapped to.
    mMomentum = 0;
    mAngle = target;
    Rotate(0);
  } else {
    mMomentum = k * (mAngle - target) * 16.666666f;
  }
}

void NUIRotationView::Register(lua_State* L, const std::function<void(lua_State*)>& classBlock) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  // Runs while the class is still open, so the caller can add entries of its own to it.
  if (classBlock) classBlock(L);
  r.EndClass();
}

}  // namespace orlith
