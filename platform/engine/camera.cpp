/*
 * Converts points between world, viewport and screen space, and keeps the list of enabled cameras
 * that the static lookups search. Viewport space is the meeting point: 0..1 across the camera's
 * rectangle, with z the distance along its forward axis. HalfExtent supplies the visible size for
 * both world conversions, and pixelRect ties the viewport to the screen. OnEnable and OnDisable
 * maintain the list, whose order decides ties.
 */
#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"
#include "platform/engine/transform.h"

namespace engine {

ENGINE_DEFINE_TYPE(Camera, "Engine.Camera", "Engine.CoreModule")

ENGINE_REFLECT(Camera) {
  r.Field("orthographic", &Camera::orthographic_);
  r.Field("orthographicSize", &Camera::orthographicSize_);
  r.Field("fieldOfView", &Camera::fieldOfView_);
  r.Field("nearClipPlane", &Camera::near_);
  r.Field("farClipPlane", &Camera::far_);
  r.Field("depth", &Camera::depth_);
  r.Field("cullingMask", &Camera::cullingMask_);
  r.Field("rect", &Camera::rect_);
  r.StaticProperty("main", &Camera::main);
  r.StaticProperty("allCamerasCount", &Camera::allCamerasCount);
  r.Property("aspect", &Camera::aspect, &Camera::set_aspect);
  r.Property("pixelWidth", &Camera::pixelWidth);
  r.Property("pixelHeight", &Camera::pixelHeight);
  r.Method("WorldToScreenPoint", &Camera::WorldToScreenPoint);
  r.Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
  r.Method("WorldToViewportPoint", &Camera::WorldToViewportPoint);
  r.Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint);
  r.Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint);
  r.Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint);
}

namespace {

// Enabled cameras in enable order. Entries leave in OnDisable, which also runs
// before a camera is destroyed.
std::vector<Camera*>& Enabled() {
  // Allocated once and never freed, so the list outlasts static destruction and a camera disabled
  // late in shutdown can still remove itself.
  static auto* list = new std::vector<Camera*>();
  return *list;
}
uint64_t gEnableCount = 0;

}  // namespace

void Camera::OnEnable() {
  // The counter only rises, so a camera that is switched off and on again gets a new number and
  // moves to the end of the list.
  enableOrder_ = ++gEnableCount;
  Enabled().push_back(this);
}

void Camera::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Ref<Camera> Camera::main() {
  // The camera enabled earliest wins when several carry the tag; depth plays no part.
  for (Camera* c : Enabled()) {
    if (c->CompareTag(kMainCameraTag)) return Ref<Camera>(c);
  }
  return {};
}

void Camera::GetAllCameras(std::vector<Ref<Camera>>& out) {
  // Sorts a copy, because the shared list must stay in enable order for main(). The sort is
  // stable: depths 0, -1, 0 come out as second, first, third.
  std::vector<Camera*> list = Enabled();
  std::stable_sort(list.begin(), list.end(), [](Camera* a, Camera* b) { return a->depth_ < b->depth_; });
  out.clear();
  for (Camera* c : list) out.emplace_back(c);
}

Ref<Camera> Camera::FindForLayer(int32_t layer) {
  if (layer < 0 || layer > 31) return {};
  // Shifted as unsigned so that layer 31 can reach the sign bit. The mask is then negative, which
  // is why the tests compare with != 0 and not > 0.
  const int32_t bit = static_cast<int32_t>(1u << layer);
  // The main camera is preferred whatever its depth; the others are tried from the lowest depth
  // up.
  Ref<Camera> m = main();
  if (m.Live() && (m->cullingMask_ & bit) != 0) return m;
  std::vector<Ref<Camera>> all;
  GetAllCameras(all);
  for (const Ref<Camera>& c : all) {
    if ((c->cullingMask_ & bit) != 0) return c;
  }
  return {};
}

int Camera::allCamerasCount() { return static_cast<int>(Enabled().size()); }

Rect Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width());
  float h = static_cast<float>(Screen::height());
  // rect_ holds fractions of the screen: {0.5, 0, 0.5, 1} on 1920 by 1080 gives {960, 0, 960,
  // 1080}.
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

int32_t Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int32_t Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
  // A positive aspect_ overrides the shape of the rectangle; otherwise the ratio follows the
  // screen, with 1 standing in when the height is zero.
  if (aspect_ > 0) return aspect_;
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  Transform* t = transform();
  // Scale is fixed at one, so scaling the camera's object does not distort the view.
  Matrix4x4 camToWorld = t ? Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one) : Matrix4x4::identity;
  // Flips z after the inverse, as the camera looks along +z locally but view space looks along -z:
  // a point 5 ahead ends at z = -5.
  return Matrix4x4::Scale({1, 1, -1}) * camToWorld.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic_) {
    // orthographicSize_ is half the height: size 5 with aspect 2 spans -10..10 by -5..5.
    float hw = orthographicSize_ * aspect();
    return Matrix4x4::Ortho(-hw, hw, -orthographicSize_, orthographicSize_, near_, far_);
  }
  return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_);
}

// Half the visible width and height at `distance`, which orthographic cameras ignore. The field of
// view is vertical, in degrees: 90 at distance 10 gives a half height of 10.
Vector2 Camera::HalfExtent(float distance) const {
  if (orthographic_) return {orthographicSize_ * aspect(), orthographicSize_};
  float h = std::tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad) * distance;
  return {h * aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Transform* t = transform();
  if (!t) return {};
  // Camera-local coordinates: x right, y up, z forward.
  Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
  // Dividing by an extent that grows with depth is the perspective step. With a half width of 10,
  // local x = 5 gives 0.5 and then viewport 0.75. Behind the camera local.z is negative and x and
  // y come out mirrored, so callers must check the sign of the returned z.
  Vector2 half = HalfExtent(orthographic_ ? 1.0f : local.z);
  float nx = half.x != 0 ? local.x / half.x : 0;
  float ny = half.y != 0 ? local.y / half.y : 0;
  return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  Transform* t = transform();
  if (!t) return {};
  // Here viewport.z is the distance from the camera, not a depth-buffer value. At z = 0 a
  // perspective camera returns its own position for every x and y.
  Vector2 half = HalfExtent(viewport.z);
  Vector3 local{(viewport.x * 2 - 1) * half.x, (viewport.y * 2 - 1) * half.y, viewport.z};
  return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  Rect r = pixelRect();
  // z passes through unchanged, and a rectangle with no width or height gives 0 instead of
  // dividing by zero.
  return {r.width != 0 ? (screen.x - r.x) / r.width : 0, r.height != 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Transform* t = transform();
  if (!t) return {};
  // Starts on the near plane and ignores viewport.z. Perspective rays fan out from the camera's
  // position, so near_ must not be zero or the direction vanishes; orthographic rays all run along
  // forward.
  Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, near_});
  Vector3 direction = orthographic_ ? t->forward() : origin - t->position();
  return Ray(origin, direction);
}

}  // namespace engine
