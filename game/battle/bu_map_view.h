// game/battle/bu_map_view.h
#pragma once
// BU_MapView pans the battle map: it moves its object's local position inside the
// rectangle min..max (per axis the smaller of p and max, then the larger of that and
// min, so min wins where it exceeds max; z is always 0). A finger drag pans it
// horizontally with momentum; after the release it glides, waits lockTime idle
// seconds and returns to following defaultFollow. Scripts spring it to a place
// (MoveTo, centring the place), jump it (LocalMoveTo, holding three idle seconds) or
// make it follow a transform. BU_MapViewDrag sits on the touch surface and forwards
// the toolkit's press and drag messages to the view.
//
// Switching the view or its surface off mid-press ends the press, so the view
// follows again. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/math/plane.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

class BU_MapView : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BU_MapView, engine::ScriptBehaviour)

 public:
  BU_MapView() = default;

  engine::Vector2 min{0, 0};
  engine::Vector2 max{0, 0};
  float momentumAmount = 35;
  bool smoothDragStart = true;
  bool iOSDragEmulation = true;  // stored for the scripts; nothing reads it
  float lockTime = 1;
  engine::Ref<engine::Transform> defaultFollow;

  // A press begins a drag from the toolkit's last hit; a release lets it glide.
  void Press(bool pressed);
  // One step from the toolkit's current touch: only its horizontal part moves the map.
  void Drag();
  // Springs the view to centre t's local position (nothing for none).
  void MoveTo(engine::Transform* t);
  // Springs towards the clamped (-p.x, -p.y); ignored while pressed.
  void MoveTo(engine::Vector3 p);
  void MoveTo(engine::Vector2 p) { MoveTo(engine::Vector3{p.x, p.y, 0}); }
  // Jumps to the clamped p, also while pressed, and holds for three idle seconds.
  void LocalMoveTo(engine::Vector2 p);
  void Follow();
  void Follow(engine::Transform* t);
  void StopFollow() { mTarget = nullptr; }
  void StopFollow(engine::Transform* t);
  bool IsFollow(engine::Transform* t) const { return t && mTarget.Get() == t; }
  bool isFollow() const { return mTarget.Live(); }
  engine::Transform* cacheTransform();
  engine::Vector3 ClampPosition(engine::Vector3 p) const;
  void MoveRelative(engine::Vector3 r);
  // A world-space vector, carried into the view's local space.
  void MoveAbsolute(engine::Vector3 a);
  void DisableSpring();

  bool pressed() const { return mPressed; }
  engine::Vector3 momentum() const { return mMomentum; }

 protected:
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  engine::Vector2 Clamp(engine::Vector2 p) const;
  engine::Vector2 FollowPoint(engine::Transform& target);

  engine::Vector2 mDragStartOffset{0, 0};
  bool mDragStarted = false;
  bool mPressed = false;
  engine::Vector3 mMomentum{0, 0, 0};
  engine::Vector3 mLastPos{0, 0, 0};
  engine::Plane mPlane;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<engine::Transform> mTarget;
};

class BU_MapViewDrag : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BU_MapViewDrag, engine::ScriptBehaviour)

 public:
  BU_MapViewDrag() = default;

  engine::Ref<BU_MapView> mapView;

  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);

 protected:
  // Ends a press it forwarded, so the view does not wait for a release that never comes.
  void OnDisable() override;

 private:
  bool forwardedPress_ = false;
};

}  // namespace orlith
