// widgets/layout/self_anchor.h
#pragma once
// SelfAnchor: pins its object to one of nine points of the visible screen (corners,
// edge midpoints, centre), in the UI root's local space or in world space through a
// camera, plus an offset. The screen geometry is class-wide: a design resolution
// (960 x 540) and a screen offset (insets in design pixels) become, whenever they or
// the screen size change, zoom factors, a viewport rectangle (side) and a local
// rectangle (localSide) that anchors and view clamps read.
//
// SpringAnchorRegion: carries a toolkit rectangle's anchor region (centre, width,
// height in the parent's space) to a target with the engine's spring, optionally
// refreshing the enclosing scroll view's bars on every step.
//
// Both step in the per-frame Update. Main thread only.

#include <cstdint>
#include <functional>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class SelfAnchor : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SelfAnchor, engine::ScriptBehaviour)

 public:
  SelfAnchor() = default;

  // Class-wide geometry.
  static int32_t ScreenWidth();
  static void set_ScreenWidth(int32_t width);
  static int32_t ScreenHeight();
  static void set_ScreenHeight(int32_t height);
  // x left, y bottom, z right, w top, in design pixels; positive x and y and
  // negative z and w move those edges inwards.
  static engine::Vector4 screenOffset();
  static void set_screenOffset(engine::Vector4 offset);
  static float zoomX();
  static float zoomY();
  // Viewport (x left, y bottom, z right, w top) and UI-root local rectangles.
  static engine::Vector4 side();
  static engine::Vector4 localSide();
  static float localLeft() { return localSide().x; }
  static float localBottom() { return localSide().y; }
  static float localRight() { return localSide().z; }
  static float localTop() { return localSide().w; }
  static void CalcScale();

  toolkit::Pivot pivot() const { return mPivot; }
  void set_pivot(toolkit::Pivot pivot);
  // The pivot as its number (0 top-left .. 8 bottom-right), as scripts see it; a
  // number outside that range anchors nowhere.
  int32_t pivotIndex() const { return static_cast<int32_t>(mPivot); }
  void set_pivotIndex(int32_t pivot) { set_pivot(static_cast<toolkit::Pivot>(pivot)); }
  bool localAnchor() const { return mLocalAnchor; }
  void set_localAnchor(bool local);
  bool updateOnTransChanged() const { return mUpdateOnTransChanged; }
  void set_updateOnTransChanged(bool on) { mUpdateOnTransChanged = on; }
  engine::Vector3 offset() const { return mOffset; }
  void set_offset(engine::Vector3 offset);
  bool marked() const { return mUpdateAnchors; }

  void SelfAnchorUpdate() { mUpdateAnchors = true; }
  void OnScreenChange();
  void CalcAnchor();

  toolkit::Pivot mPivot = toolkit::Pivot::Center;
  bool mLocalAnchor = false;
  bool mUpdateOnTransChanged = false;
  engine::Vector3 mOffset{};

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  engine::Ref<engine::Transform> mTrans;
  bool mUpdateAnchors = true;
  // The transform's change count last seen: the change report is shared with
  // every other reader of the transform, so it is compared, never cleared.
  uint64_t seenChange_ = 0;
  int screenResizeId_ = 0;
};

class SpringAnchorRegion : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SpringAnchorRegion, engine::ScriptBehaviour)

 public:
  SpringAnchorRegion() = default;

  // Finds or adds the spring on the rectangle's object, aims it and enables it;
  // the caller may then set updateScrollView and onFinished. Null for no rectangle.
  static SpringAnchorRegion* Begin(toolkit::RectBase* rect, engine::Vector4 target, float strength,
                                   bool ignoreTimeScale);

  engine::Vector4 target{};  // centre x, centre y, width, height
  float strength = 10;
  bool ignoreTimeScale = false;
  bool updateScrollView = false;
  std::function<void()> onFinished;

  engine::Vector4 current() const { return mCurrent; }

 protected:
  void OnEnable() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  engine::Ref<toolkit::RectBase> mRect;
  engine::Ref<toolkit::ScrollView> mSv;
  bool svLooked_ = false;
  engine::Vector4 mCurrent{};
  float mThreshold = 0;
};

}  // namespace orlith
