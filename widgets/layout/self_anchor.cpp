/*
 * Keeps one class-wide screen geometry, places anchors from it, and springs anchor regions towards
 * a target. Setters do no geometry work: they raise either the shared recalculation flag or an
 * anchor's own mark, and the next Update acts on them. The first anchor to step with the shared
 * flag up recomputes the rectangles and broadcasts, which marks the anchors it reaches. The spring
 * is separate: Begin aims and enables it, Update moves the rect each frame, and it disables itself
 * on arrival.
 */
#include "widgets/layout/self_anchor.h"

#include <algorithm>
#include <exception>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/toolkit/input/event_camera.h"
#include "platform/toolkit/input/ui_root.h"

namespace orlith {

using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(SelfAnchor, "Orlith.SelfAnchor", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(SpringAnchorRegion, "Orlith.SpringAnchorRegion", "Orlith.Widgets")

ENGINE_REFLECT(SelfAnchor) {
  r.StaticProperty("ScreenWidth", &SelfAnchor::ScreenWidth, &SelfAnchor::set_ScreenWidth);
  r.StaticProperty("ScreenHeight", &SelfAnchor::ScreenHeight, &SelfAnchor::set_ScreenHeight);
  r.StaticProperty("screenOffset", &SelfAnchor::screenOffset, &SelfAnchor::set_screenOffset);
  r.StaticProperty("zoomX", &SelfAnchor::zoomX);
  r.StaticProperty("zoomY", &SelfAnchor::zoomY);
  r.StaticProperty("side", &SelfAnchor::side);
  r.StaticProperty("localSide", &SelfAnchor::localSide);
  r.StaticProperty("localLeft", &SelfAnchor::localLeft);
  r.StaticProperty("localBottom", &SelfAnchor::localBottom);
  r.StaticProperty("localRight", &SelfAnchor::localRight);
  r.StaticProperty("localTop", &SelfAnchor::localTop);
  r.Property("pivot", &SelfAnchor::pivotIndex, &SelfAnchor::set_pivotIndex);
  r.Property("localAnchor", &SelfAnchor::localAnchor, &SelfAnchor::set_localAnchor);
  r.Property("updateOnTransChanged", &SelfAnchor::updateOnTransChanged, &SelfAnchor::set_updateOnTransChanged);
  r.Property("offset", &SelfAnchor::offset, &SelfAnchor::set_offset);
  // These entries reach the fields directly, so a write through them does not mark the anchor as
  // the properties of the same values do.
  r.Field("mLocalAnchor", &SelfAnchor::mLocalAnchor, engine::Visibility::Protected);
  r.Field("mUpdateOnTransChanged", &SelfAnchor::mUpdateOnTransChanged, engine::Visibility::Protected);
  r.Field("mOffset", &SelfAnchor::mOffset, engine::Visibility::Protected);
  // The broadcast of a change of the class-wide geometry reaches anchors by name.
  r.Method("SelfAnchorUpdate", &SelfAnchor::SelfAnchorUpdate, engine::Visibility::Protected);
}

ENGINE_REFLECT(SpringAnchorRegion) {
  r.Field("target", &SpringAnchorRegion::target);
  r.Field("strength", &SpringAnchorRegion::strength);
  r.Field("ignoreTimeScale", &SpringAnchorRegion::ignoreTimeScale);
  r.Field("updateScrollView", &SpringAnchorRegion::updateScrollView);
}

namespace {

// The defaults describe a 960 x 540 design at zoom 1 with no offset. calcScale starts true, so the
// first anchor to update replaces them with values for the real screen.
struct Geometry {
  int32_t width = 960, height = 540;
  Vector4 offset{};
  float zoomX = 1, zoomY = 1;
  Vector4 side{0, 0, 1, 1};
  Vector4 localSide{-480, -270, 480, 270};
  bool calcScale = true;
};

// Allocated on first use and never freed, so the geometry stays valid for code that runs during
// static destruction.
Geometry& G() {
  static Geometry* g = new Geometry();
  return *g;
}

// Being squared, this stands for a distance of 1e-5.
constexpr float kSame = 1e-10f;  // squared distance below which a vector is unchanged

}  // namespace

int32_t SelfAnchor::ScreenWidth() { return G().width; }
int32_t SelfAnchor::ScreenHeight() { return G().height; }
// The zooms and rectangles keep their old values until CalcScale runs, so a read straight after
// this call still gets the previous geometry.
void SelfAnchor::set_ScreenWidth(int32_t width) {
  if (width == G().width) return;
  G().width = width;
  G().calcScale = true;
}
void SelfAnchor::set_ScreenHeight(int32_t height) {
  if (height == G().height) return;
  G().height = height;
  G().calcScale = true;
}
Vector4 SelfAnchor::screenOffset() { return G().offset; }
void SelfAnchor::set_screenOffset(Vector4 offset) {
  if ((offset - G().offset).sqrMagnitude() < kSame) return;
  G().offset = offset;
  G().calcScale = true;
}
float SelfAnchor::zoomX() { return G().zoomX; }
float SelfAnchor::zoomY() { return G().zoomY; }
Vector4 SelfAnchor::side() { return G().side; }
Vector4 SelfAnchor::localSide() { return G().localSide; }

// Fits the design area inside the screen and widens the axis that has room to spare. With a 960 x
// 540 design, a 1024 x 768 screen gives zoomY 1.333 and local y from -360 to 360, while a 1920 x
// 864 screen gives zoomX 1.25 and local x from -600 to 600.
void SelfAnchor::CalcScale() {
  Geometry& g = G();
  g.calcScale = false;
  const float W = static_cast<float>(g.width), H = static_cast<float>(g.height);
  const float design = W / H;
  const float screen = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  if (engine::Mathf::Approximately(design, screen)) {
    g.zoomX = g.zoomY = 1;
  } else if (design > screen) {
    g.zoomX = 1;
    g.zoomY = design / screen;
  } else {
    g.zoomX = screen / design;
    g.zoomY = 1;
  }
  const Vector4 o = g.offset;
  // Offsets become fractions of the design size: at width 960, a left offset of 48 and a right one
  // of -48 give x from 0.05 to 0.95.
  g.side = Vector4(o.x / W, o.y / H, o.z / W + 1, o.w / H + 1);
  g.localSide = Vector4(o.x - W * g.zoomX / 2, o.y - H * g.zoomY / 2, o.z + W * g.zoomX / 2, o.w + H * g.zoomY / 2);
  // Sent after both rectangles are stored, so receivers read the new values. The string must match
  // the name registered for the method in the reflection block.
  toolkit::UIRoot::Broadcast("SelfAnchorUpdate");
}

void SelfAnchor::set_pivot(toolkit::Pivot pivot) {
  if (pivot == mPivot) return;
  mPivot = pivot;
  mUpdateAnchors = true;
}

void SelfAnchor::set_localAnchor(bool local) {
  if (local == mLocalAnchor) return;
  mLocalAnchor = local;
  mUpdateAnchors = true;
}

void SelfAnchor::set_offset(Vector3 offset) {
  if ((offset - mOffset).sqrMagnitude() < kSame) return;
  mOffset = offset;
  mUpdateAnchors = true;
}

void SelfAnchor::OnScreenChange() {
  mUpdateAnchors = true;
  G().calcScale = true;
}

// Writes the position for the current pivot and clears the mark. A pivot outside 0 to 8 leaves the
// object where it is.
void SelfAnchor::CalcAnchor() {
  mUpdateAnchors = false;
  engine::Transform* t = mTrans.Get();
  const int32_t p = pivotIndex();
  if (!t || p < 0 || p > 8) return;
  const Geometry& g = G();
  // Per pivot: which of (left, centre, right) and (top, centre, bottom).
  const int column = p % 3, row = p / 3;
  if (mLocalAnchor) {
    const float xs[3] = {g.localSide.x, 0, g.localSide.z};
    const float ys[3] = {g.localSide.w, 0, g.localSide.y};
    const Vector3 lp = t->localPosition();
    t->set_localPosition({xs[column] + mOffset.x, ys[row] + mOffset.y, lp.z + mOffset.z});
  } else {
    const float xs[3] = {g.side.x, 0.5f, g.side.z};
    const float ys[3] = {g.side.w, 0.5f, g.side.y};
    engine::Camera* cam = toolkit::EventCamera::currentCamera();
    // Declared outside the block so that the reference is still held while the raw pointer cam is
    // in use.
    engine::Ref<engine::Camera> main;
    if (!cam || cam->destroyed()) {
      main = engine::Camera::main();
      cam = main.Get();
    }
    if (!cam) return;
    const Vector3 wp = t->position();
    t->set_position(cam->ViewportToWorldPoint({xs[column], ys[row], wp.z}) + mOffset);
  }
  // Our own move is no change to re-anchor for.
  seenChange_ = t->changeCount();
}

void SelfAnchor::Awake() {
  mTrans = engine::Ref<engine::Transform>(transform());
  seenChange_ = transform()->changeCount();
  // The callback holds a reference and tests it, so a resize reported after this anchor is gone
  // does nothing.
  engine::Ref<SelfAnchor> self(this);
  screenResizeId_ = toolkit::EventCamera::onScreenResize().Add([self] {
    if (self.Live()) self->OnScreenChange();
  });
}

void SelfAnchor::OnEnable() { mUpdateAnchors = true; }

void SelfAnchor::OnDestroy() {
  // An id of 0 means not subscribed, so a repeated call removes nothing.
  if (screenResizeId_ != 0) toolkit::EventCamera::onScreenResize().Remove(screenResizeId_);
  screenResizeId_ = 0;
}

void SelfAnchor::Update() {
  // Runs before the mark is read, so a mark set by the broadcast is acted on in this same call.
  if (G().calcScale) CalcScale();
  engine::Transform* t = mTrans.Get();
  // CalcAnchor stores the count after its own write; without that, each placement would look like
  // an outside move and trigger another one every frame.
  if (mUpdateOnTransChanged && t && t->changeCount() != seenChange_) {
    seenChange_ = t->changeCount();
    mUpdateAnchors = true;
  }
  if (mUpdateAnchors) CalcAnchor();
}

// ---------------------------------------------------------------------------
// SpringAnchorRegion

namespace {
// Packs the region in the order target uses, so the two can be subtracted component by component.
Vector4 RegionOf(const toolkit::RectBase& r) {
  const toolkit::RectBase::AnchorRegion a = r.anchorRegion();
  return {a.centre.x, a.centre.y, a.width, a.height};
}
}  // namespace

// An existing spring on the object is reused and restarted from the rect's present region. Its
// previous onFinished is dropped uncalled, while updateScrollView keeps its earlier value.
SpringAnchorRegion* SpringAnchorRegion::Begin(toolkit::RectBase* rect, Vector4 target, float strength,
                                              bool ignoreTimeScale) {
  if (!rect || rect->destroyed() || !rect->gameObject()) return nullptr;
  engine::Ref<SpringAnchorRegion> sp = rect->gameObject()->GetComponent<SpringAnchorRegion>();
  if (!sp.Live()) sp = rect->gameObject()->AddComponent<SpringAnchorRegion>();
  if (!sp.Live()) return nullptr;
  sp->target = target;
  sp->strength = strength;
  sp->ignoreTimeScale = ignoreTimeScale;
  sp->onFinished = nullptr;
  // Zero makes the next Update measure the threshold afresh from the new distance.
  sp->mThreshold = 0;
  sp->mCurrent = RegionOf(*rect);
  if (!sp->enabled()) sp->set_enabled(true);
  return sp.Get();
}

void SpringAnchorRegion::OnEnable() {
  mRect = GetComponent<toolkit::RectBase>();
  if (mRect.Live()) mCurrent = RegionOf(*mRect);
  mSv = {};
  svLooked_ = false;
}

void SpringAnchorRegion::Update() {
  toolkit::RectBase* rect = mRect.Get();
  if (!rect) return;
  const float dt = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  const Vector4 d = target - mCurrent;
  // Taken once per run, as the square of 1% of the starting distance. A 200 unit move gives 40000
  // x 1e-4 = 4, so the spring ends within 2 units. If it starts on its target the threshold stays
  // 0 and the test below finishes it at once.
  if (mThreshold <= 0) mThreshold = 1e-4f * d.sqrMagnitude();
  // Clamped so that a long frame lands on the target at most and cannot overshoot it.
  const float t = engine::Mathf::Clamp01(engine::Spring::Factor(strength, dt));
  mCurrent = mCurrent + d * t;
  bool finished = false;
  if ((target - mCurrent).sqrMagnitude() > mThreshold) {
    rect->set_anchorRegion({{mCurrent.x, mCurrent.y}, mCurrent.z, mCurrent.w});
  } else {
    // Snaps over the remaining gap, so the rect ends exactly on the target.
    mCurrent = target;
    rect->set_anchorRegion({{target.x, target.y}, target.z, target.w});
    finished = true;
  }
  // Looked up here, not at enable: Begin enables the spring before its caller can
  // ask for the refresh.
  if (updateScrollView && !svLooked_) {
    // Set even when no scroll view is found, so the hierarchy is searched at most once per enable.
    svLooked_ = true;
    if (engine::Transform* parent = transform()->parent()) {
      mSv = parent->gameObject()->GetComponentInParent<toolkit::ScrollView>();
    }
  }
  if (finished) {
    if (onFinished) {
      try {
        onFinished();
      } catch (const std::exception& e) {
        // Logging the exception here lets the spring still be disabled and the bars refreshed for
        // the final region.
        engine::Log::Exception(e);
      }
    }
    set_enabled(false);
  }
  if (mSv.Live()) mSv->UpdateScrollbars(true);
}

void SelfAnchor::ReleaseHeld() {
  mTrans = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void SpringAnchorRegion::ReleaseHeld() {
  mRect = {};
  mSv = {};
  // Also releases whatever the callback captured.
  onFinished = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
