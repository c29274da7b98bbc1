/*
 * Each component here measures the scene, derives one correction and writes it back.
 * ClampBackgroundView works by event: it listens to its panel while enabled and corrects the
 * scroll view on each notice. The other two do a first pass in Start and then compare in
 * LateUpdate, writing only when their input has changed. ClampCameraSize reads, through Scale(),
 * the local scale that ClampScale writes, so it follows that object from frame to frame.
 */
#include "widgets/layout/view_clamps.h"

#include "platform/engine/game_object.h"
#include "platform/toolkit/input/ui_root.h"
#include "platform/toolkit/widget.h"
#include "widgets/layout/self_anchor.h"

namespace orlith {

using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(ClampBackgroundView, "Orlith.ClampBackgroundView", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(ClampScale3D, "Orlith.ClampScale3D", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(ClampCameraSize, "Orlith.ClampCameraSize", "Orlith.Widgets")

ENGINE_REFLECT(ClampBackgroundView) {
  r.Field("scrollView", &ClampBackgroundView::scrollView);
  r.Field("background", &ClampBackgroundView::background);
  r.Field("scale", &ClampBackgroundView::scale);
}

ENGINE_REFLECT(ClampScale3D) {
  r.Field("once", &ClampScale3D::once);
  r.Property("Scale", &ClampScale3D::Scale);
}

ENGINE_REFLECT(ClampCameraSize) { r.Field("clamp3d", &ClampCameraSize::clamp3d); }

// ---------------------------------------------------------------------------
// ClampBackgroundView

namespace {

// How far to shift a span [lo, hi] so it covers [viewLo, viewHi] when it is
// larger, or stays inside it when it is not.
float Push(float lo, float hi, float viewLo, float viewHi) {
  // Against a view of -100 to 100, the larger span -80 to 200 moves by -20 to close the gap on the
  // low side, while the smaller span -120 to 0 moves by 20 to come back inside. A longer span can
  // leave a gap on one side only, so the order of the two tests does not matter.
  if (hi - lo > viewHi - viewLo) {
    if (lo > viewLo) return viewLo - lo;
    if (hi < viewHi) return viewHi - hi;
    return 0;
  }
  if (lo < viewLo) return viewLo - lo;
  if (hi > viewHi) return viewHi - hi;
  return 0;
}

}  // namespace

void ClampBackgroundView::Awake() {
  // A scroll view assigned beforehand wins; otherwise the one on the same object is used.
  if (!scrollView.Live()) scrollView = GetComponent<toolkit::ScrollView>();
}

void ClampBackgroundView::OnEnable() {
  if (!scrollView.Live()) return;
  toolkit::Panel* panel = scrollView->panel();
  if (!panel) return;
  engine::Ref<ClampBackgroundView> self(this);
  clipMove_.Listen(panel, [self](toolkit::Panel* p) {
    if (self.Live()) self->OnMove(p);
  });
  // The background may already be out of place before the panel first moves, so it is corrected
  // once right away.
  OnMove(panel);
}

// Also from a panel destroyed first on the same object: its listener pins this.
void ClampBackgroundView::OnDisable() { clipMove_.Stop(); }

void ClampBackgroundView::ReleaseHeld() {
  scrollView = {};
  background = {};
  clipMove_.Stop();
  engine::ScriptBehaviour::ReleaseHeld();
}

void ClampBackgroundView::OnMove(toolkit::Panel*) {
  if (!scrollView.Live() || !background.Live()) return;
  engine::Transform* sv = scrollView->transform();
  const engine::Bounds b = toolkit::Widget::CalculateRelativeWidgetBounds(sv, background.Get(), false);
  const Vector3 svAt = sv->localPosition();
  // The bounds are relative to the scroll view; adding its local position puts them in the space
  // that the visible area is compared in.
  const float cx = b.center.x + svAt.x, cy = b.center.y + svAt.y;
  const float hw = b.extents.x * scale, hh = b.extents.y * scale;
  // x and z are the low and high horizontal limits, y and w the vertical ones.
  const Vector4 view = SelfAnchor::localSide();
  const float dx = Push(cx - hw, cx + hw, view.x, view.z);
  const float dy = Push(cy - hh, cy + hh, view.y, view.w);
  // The move notifies the clip change again, which finds nothing left to move.
  if (dx * dx + dy * dy >= 1e-10f) scrollView->MoveRelative({dx, dy, 0});
}

// ---------------------------------------------------------------------------
// ClampScale3D

Vector3 ClampScale3D::Scale() const { return mTrans.Live() ? mTrans->localScale() : Vector3(1, 1, 1); }

void ClampScale3D::ClampScale() {
  engine::Transform* t = mTrans.Get();
  engine::Transform* cam = mCam.Get();
  if (!t || !cam) return;
  // The distance runs along z only, with the camera on the lower side. An object at 10 and a
  // camera at -10 give 20 * 0.57735 = 11.547; at or behind the camera a tiny positive scale is
  // used.
  const float d = z - cam->position().z;
  const float s = d > 0 ? d * TAN_30 : 0.001f;
  Vector3 p(1, 1, 1);
  for (engine::Transform* up = t->parent(); up; up = up->parent()) {
    // Stops before multiplying, so the UIRoot's own scale stays out of the product. Dividing by
    // the product cancels the parents between: with one parent at 2, 11.547 is written as 5.7735.
    if (up->gameObject()->GetComponent<toolkit::UIRoot>()) break;
    const Vector3 ls = up->localScale();
    p = Vector3(p.x * ls.x, p.y * ls.y, p.z * ls.z);
  }
  // A parent collapsed to zero leaves nothing to divide by: keep the scale.
  if (p.x == 0 || p.y == 0 || p.z == 0) return;
  t->set_localScale({s / p.x, s / p.y, s / p.z});
}

void ClampScale3D::Start() {
  mTrans = engine::Ref<engine::Transform>(transform());
  engine::Ref<engine::Camera> cam = engine::Camera::FindForLayer(gameObject()->layer());
  // Under an orthographic camera distance does not change the apparent size, so there is nothing
  // to correct.
  if (!cam.Live() || cam->orthographic()) {
    engine::Destroy(this);
    return;
  }
  mCam = engine::Ref<engine::Transform>(cam->transform());
  // ClampScale reads this field, so it must be set before the call.
  z = transform()->position().z;
  ClampScale();
  if (once) engine::Destroy(this);
}

void ClampScale3D::LateUpdate() {
  const float now = transform()->position().z;
  // Only the object's own world z is watched; a camera move or a parent's new scale does not
  // trigger a pass by itself.
  if (now == z) return;
  z = now;
  ClampScale();
}

// ---------------------------------------------------------------------------
// ClampCameraSize

void ClampCameraSize::Start() {
  mCam = GetComponent<engine::Camera>();
  if (!mCam.Live() || !mCam->orthographic()) {
    // Destruction waits for the end of the frame: let nothing touch the camera until then.
    mCam = {};
    engine::Destroy(this);
    return;
  }
  // Before the other component's Start has run, Scale() is (1, 1, 1) and the size is set to 1;
  // LateUpdate then picks up the real scale.
  if (clamp3d.Live()) mCam->set_orthographicSize(clamp3d->Scale().z);
}

void ClampCameraSize::LateUpdate() {
  // Once clamp3d is gone the camera keeps its last size.
  if (!clamp3d.Live() || !mCam.Live()) return;
  const float size = clamp3d->Scale().z;
  if (mCam->orthographicSize() != size) mCam->set_orthographicSize(size);
}

void ClampScale3D::ReleaseHeld() {
  mCam = {};
  mTrans = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void ClampCameraSize::ReleaseHeld() {
  clamp3d = {};
  mCam = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
