// widgets/layout/drag_rotation_view.h
#pragma once
// DragRotationView: a simple carousel. Every child of its object (active or not,
// ordered by name) sits on a circle around the local X, Y or Z axis; a drag in
// pixels turns the circle, which then glides on its momentum or snaps to the nearest
// child; children darken toward the back (half brightness there), scale by a
// focal-length perspective and take depths from back to front. Each child gets a
// DragRotationContents that forwards its press and drag here. No recycling, no
// holder: scripts lay it out (CheckChilds) and hear when a glide ends (onStopMove,
// once per glide unless a child is pressed then). Angles are degrees in (-180, 180].
// Main thread only.

#include <cstdint>
#include <vector>

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"

namespace orlith {

class DragRotationView final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DragRotationView, engine::ScriptBehaviour)

 public:
  enum class ViewAxis : int32_t { X = 0, Y = 1, Z = 2 };
  enum class DragEffect : int32_t { None = 0, Align = 1, Momentum = 2 };

  DragRotationView() = default;

  float dragScale = 1;
  float posOffset = 0;
  int32_t widgetDepthOffset = 1;
  Callback<void()> onStopMove;

  void CheckChilds();
  void UpdateAngle();
  void OnPress(engine::Transform* child, bool pressed);
  void Drag(float dx, float dy);
  void AlignChild(engine::Transform* child);

  // f / (f + dz), dz the child's world z from the view's parent's, in its z scale;
  // the largest float at or behind the focal point; 1 without a usable parent scale.
  float GetScale(const engine::Transform* child) const;
  float GetChildAngle(int32_t index) const;
  float GetChildAngle(const engine::Transform* child) const;
  static float RoundAngle(float angle);
  static float RoundAngle360(float angle);
  static float DegToRad(float angle) { return angle * 3.1415927f / 180.0f; }
  static float RadToDeg(float angle) { return angle * 180.0f / 3.1415927f; }
  // The turn of one frame of the momentum (0.991 of it kept per millisecond).
  float SpringDampen(float deltaTime);

  float Angle() const { return angle_; }
  void set_Angle(float a);
  float Radius() const { return radius_; }
  void set_Radius(float r);
  float FocalLength() const { return focalLength_; }
  void set_FocalLength(float f);
  ViewAxis Axis() const { return axis_; }
  void set_Axis(ViewAxis a);
  DragEffect Effect() const { return dragEffect_; }
  void set_Effect(DragEffect e) { dragEffect_ = e; }
  float MomentumAmount() const { return momentumAmount_; }
  void set_MomentumAmount(float m) { momentumAmount_ = m; }
  int32_t CurIndex() const;
  void set_CurIndex(int32_t index);
  bool IsDrag() const { return isDrag_; }
  bool IsPressed() const { return isPressed_; }
  // A negative momentum reads as not rotating.
  bool isRotating() const { return momentum_ > 0; }
  engine::Transform* Trans() const { return transform(); }
  float currentMomentum() const { return momentum_; }
  const std::vector<engine::Ref<engine::Transform>>& childs() const { return childs_; }

 protected:
  void LateUpdate() override;
  void ReleaseHeld() override;

 private:
  float angle_ = 0;
  float radius_ = 300;
  float focalLength_ = 500;
  ViewAxis axis_ = ViewAxis::Y;
  DragEffect dragEffect_ = DragEffect::Momentum;
  float momentumAmount_ = 35;
  int32_t childCount_ = 0;
  std::vector<engine::Ref<engine::Transform>> childs_;
  engine::Ref<engine::Transform> pressTag_;
  float momentum_ = 0;
  bool isDrag_ = false, isPressed_ = false, moveFlag_ = false;
};

ENGINE_DECLARE_ENUM(DragRotationView::ViewAxis);
ENGINE_DECLARE_ENUM(DragRotationView::DragEffect);

class DragRotationContents final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DragRotationContents, engine::ScriptBehaviour)

 public:
  DragRotationContents() = default;

  engine::Ref<DragRotationView> dragView;

  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);

 protected:
  void Start() override;
  void ReleaseHeld() override;

 private:
  bool Forwards() const;
};

}  // namespace orlith
