// widgets/layout/view_clamps.h
#pragma once
// View clamps: keep what the player sees within bounds.
//   ClampBackgroundView: whenever its scroll view's panel moves, pushes the content
//   back so a background larger than the visible area (SelfAnchor::localSide)
//   leaves no gap at an edge, and a smaller one stays inside it.
//   ClampScale3D: scales an object in a perspective scene by its distance from the
//   camera that renders its layer (tan 30 degrees per unit), so its apparent size
//   stays; once, or whenever its world z changes.
//   ClampCameraSize: keeps an orthographic camera's size at a ClampScale3D's z scale.
// Main thread only.

#include <cstdint>

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "widgets/layout/listen_slot.h"

namespace orlith {

class ClampBackgroundView : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ClampBackgroundView, engine::ScriptBehaviour)

 public:
  ClampBackgroundView() = default;

  engine::Ref<toolkit::ScrollView> scrollView;
  engine::Ref<engine::Transform> background;
  float scale = 1;

  void OnMove(toolkit::Panel* panel);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  ClipMoveSlot clipMove_;
};

class ClampScale3D : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ClampScale3D, engine::ScriptBehaviour)

 public:
  ClampScale3D() = default;

  float TAN_30 = 0.57735f;
  bool once = true;
  engine::Ref<engine::Transform> mCam;
  engine::Ref<engine::Transform> mTrans;
  float z = 0;

  engine::Vector3 Scale() const;
  void ClampScale();

 protected:
  void Start() override;
  void LateUpdate() override;
  void ReleaseHeld() override;
};

class ClampCameraSize : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ClampCameraSize, engine::ScriptBehaviour)

 public:
  ClampCameraSize() = default;

  engine::Ref<ClampScale3D> clamp3d;
  engine::Ref<engine::Camera> mCam;

 protected:
  void Start() override;
  void LateUpdate() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
