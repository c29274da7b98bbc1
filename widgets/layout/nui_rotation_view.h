// widgets/layout/nui_rotation_view.h
#pragma once
// NUIRotationView: the children of its object on a ring around an axis, turned by
// dragging, the wheel and a decaying momentum (a carousel of toolkit items). Items
// (children active by their own flag, ordered by name) sit at equal angles; they may
// be scaled by a perspective factor, faded by an alpha curve over the angle, kept
// facing the viewer and given depths from back to front. With more logical entries
// (realCount) than items, items are recycled as they pass the seam (wrapAngle) and
// the holder fills each with its new logical index. The camera looks along +z: the
// front of the ring lies toward -z.
//
// Setters only mark what must be redone; the late per-frame step resets, places and
// turns, then steps the momentum. A holder may reset the view, change realCount or
// destroy items from inside its callbacks: a reset asked during a turn waits for the
// next frame, and the turn walks the items by index, skipping destroyed ones. The
// holder is held through its engine object (when it is one) and found per call.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "widgets/layout/irotation_view.h"
#include "widgets/layout/irotation_view_holder.h"

struct lua_State;

namespace orlith {

class NUIRotationView final : public engine::ScriptBehaviour, public IRotationView {
  ENGINE_SCRIPT(NUIRotationView, engine::ScriptBehaviour)

 public:
  NUIRotationView() = default;

  // ---- input tuning (public)
  bool smoothDragStart = true;
  float momentum = 35;
  float dampenStrength = 9;
  float dragScale = 1;
  float scrollFactor = 0.25f;
  // Kept for scripts; the view never reads them.
  engine::Ref<engine::Component> mLuaCmp;
  bool transferSelf = false;
  std::string onItemInit, onItemAlign, onDragStarted, onDragFinished;
  // The holder chosen in a template; taken when the component is created.
  engine::Ref<engine::Object> mHolderObject;

  // ---- IRotationView
  engine::Vector3 axis() const override { return mAxis; }
  void set_axis(engine::Vector3 axis) override;
  float orginAngle() const override { return mOrginAngle; }
  void set_orginAngle(float degrees) override;
  float radius() const override { return mRadius; }
  void set_radius(float radius) override;
  bool alignItem() const override { return mAlignItem; }
  void set_alignItem(bool align) override;
  int32_t alignItemIndex() const override;
  IRotationViewHolder* holder() const override;
  void set_holder(IRotationViewHolder* holder) override;
  int32_t realCount() const override { return mRealCount; }
  void set_realCount(int32_t count) override;
  Items items() const override;
  void Reset() override;
  // Snaps to an item (Press/Scroll/momentum side): -1 the nearest one where the
  // momentum would stop; an index equal to realCount acts as 0.
  void AlignItem(int32_t index, bool instant) override;
  engine::Transform* GetItem(int32_t index) const override;

  // ---- look
  bool faceFront() const { return mFaceFront; }
  void set_faceFront(bool on);
  float scaleFactor() const { return mScaleFactor; }
  void set_scaleFactor(float s);
  float wrapAngle() const { return mWrapAngle; }
  void set_wrapAngle(float degrees);
  int32_t depthBase() const { return mDepthBase; }
  void set_depthBase(int32_t d);
  int32_t depthSpace() const { return mDepthSpace; }
  void set_depthSpace(int32_t d);
  const engine::AnimationCurve& alphaCure() const { return mAlphaCure; }
  void set_alphaCure(engine::AnimationCurve curve);

  // ---- state
  bool shouldRotate() const;
  bool isDragging() const { return mPressed && mDragStarted; }
  float currentMomentum() const { return mMomentum; }
  void set_currentMomentum(float m);
  // The ring's point nearest the viewer, in the view's space.
  engine::Vector3 orginPos() const;
  // The ring's rotation in degrees, never wrapped.
  float angle() const { return mAngle; }

  // ---- operations
  void RePositionItem();
  void Rotate(float angle);
  void CheckAlignIndex();
  void CheckWrapIndex();
  // Angle modulo 360 in [0, 360); NaN gives 0.
  static float ClampAngle(float angle);

  // ---- input and momentum
  void Press(bool pressed);
  void Drag();
  void Scroll(float delta);
  // The turn of one frame of a decaying momentum, which it decays.
  static float SpringDampen(float& momentum, float strength, float deltaTime);

  // The script class "NUIRotationView"; `classBlock` adds members while it is open.
  static void Register(lua_State* L, const std::function<void(lua_State*)>& classBlock = {});

 protected:
  void Awake() override;
  void LateUpdate() override;
  void ReleaseHeld() override;

 private:
  // The ray through the current touch, on the plane z = the view's world z; false
  // when there is no camera or touch, or the ray runs along the plane.
  bool PointerOnPlane(engine::Vector2& hit) const;
  void ApplyDepths();
  void AssignIndices();
  int32_t FrontStep() const;

  engine::Vector3 mAxis{0, 1, 0};
  float mRadius = 100;
  float mOrginAngle = 0;
  float mWrapAngle = 0;
  int32_t mDepthBase = 0;
  int32_t mDepthSpace = 0;
  float mScaleFactor = 0;
  bool mAlignItem = false;
  bool mFaceFront = true;
  engine::AnimationCurve mAlphaCure;
  engine::Ref<engine::Transform> mTrans;
  float mAngle = 0;
  std::vector<engine::Ref<engine::Transform>> mItems;
  std::vector<engine::Ref<engine::Transform>> mDepthItems;
  float mItemAngle = 0;
  int32_t mAlignItemIndex = -1;
  int32_t mRealCount = 0;
  int32_t mWrapOffset = 0;
  int32_t mWrapIndex = 0;
  bool mPressed = false;
  float mMomentum = 0;
  bool mDragStarted = false;
  engine::Vector2 mLastPos{};
  bool mNeedReset = false, mNeedRePosition = false, mNeedRotate = false;
  // The holder: through its engine object when it is one (so a destroyed one is
  // absent), else as given.
  engine::Ref<engine::Object> holderObject_;
  IRotationViewHolder* holderPlain_ = nullptr;
  bool rotating_ = false;
};

}  // namespace orlith
