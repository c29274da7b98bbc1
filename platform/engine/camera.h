// platform/engine/camera.h
#pragma once
// Camera: maps between world, viewport and screen space. Perspective or
// orthographic; the viewport rect is normalised (0..1) and the pixel rect follows
// the screen size (screen.h). Camera space looks down its transform's forward.
// Viewport points have x, y in 0..1 and z the distance in front of the camera in
// world units; screen points are pixels from the bottom-left, z likewise.
// Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace engine {

class Camera : public Behaviour {
  ENGINE_OBJECT(Camera, Behaviour)

 public:
  static constexpr std::string_view kMainCameraTag = "MainCamera";

  Camera() = default;

  // The first enabled camera tagged "MainCamera" (in enable order), or none.
  static Ref<Camera> main();
  // Enabled cameras on active objects, by depth (then enable order).
  static void GetAllCameras(std::vector<Ref<Camera>>& out);
  static int allCamerasCount();
  // The camera that renders objects on `layer`: the main camera when its culling
  // mask holds the layer, else the first enabled one by depth whose mask does; none.
  static Ref<Camera> FindForLayer(int32_t layer);

  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool o) { orthographic_ = o; }
  float orthographicSize() const { return orthographicSize_; }
  void set_orthographicSize(float s) { orthographicSize_ = s; }
  // Vertical field of view in degrees.
  float fieldOfView() const { return fieldOfView_; }
  void set_fieldOfView(float f) { fieldOfView_ = f; }
  float nearClipPlane() const { return near_; }
  void set_nearClipPlane(float n) { near_ = n; }
  float farClipPlane() const { return far_; }
  void set_farClipPlane(float f) { far_ = f; }
  float depth() const { return depth_; }
  void set_depth(float d) { depth_ = d; }
  int32_t cullingMask() const { return cullingMask_; }
  void set_cullingMask(int32_t mask) { cullingMask_ = mask; }
  // Width over height of the pixel rect, unless set.
  float aspect() const;
  void set_aspect(float a) { aspect_ = a; }
  void ResetAspect() { aspect_ = 0; }

  // Normalised viewport rect; the pixel rect is it scaled by the screen size.
  Rect rect() const { return rect_; }
  void set_rect(Rect r) { rect_ = r; }
  Rect pixelRect() const;
  int32_t pixelWidth() const;
  int32_t pixelHeight() const;

  // World to camera space (right-handed, looking down -z) and the projection
  // (clip depth -1..1).
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
  Vector3 ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // From the near plane through the point.
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half sizes of the view at distance 1 (perspective) or of the box (orthographic).
  Vector2 HalfExtent(float distance) const;

  bool orthographic_ = false;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float near_ = 0.3f;
  float far_ = 1000;
  float depth_ = 0;
  float aspect_ = 0;  // 0: from the pixel rect
  int32_t cullingMask_ = -1;
  Rect rect_{0, 0, 1, 1};
  uint64_t enableOrder_ = 0;
};

}  // namespace engine
