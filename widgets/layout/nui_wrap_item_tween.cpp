/*
 * Eases one item's region toward a target while the base class steps its alpha, and switches
 * itself off when both are done. Setting a region stores the target and enables the component;
 * Update then moves a share of the remaining way each frame, and disabling settles whatever is
 * left. The static helpers write directly to items without a tween unless a smooth change is asked
 * for.
 */
#include "widgets/layout/nui_wrap_item_tween.h"

#include "core/ui_math.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;
using engine::Vector4;

ENGINE_DEFINE_TYPE(NUIWrapItemTween, "Orlith.NUIWrapItemTween", "Orlith.Widgets")

ENGINE_REFLECT(NUIWrapItemTween) { r.Field("strength", &NUIWrapItemTween::strength); }

void NUIWrapItemTween::Active(engine::GameObject* item, bool value, bool smoothly) {
  if (!item) return;
  // An existing tween is used even for an instant change, so that its stored state does not go
  // stale.
  if (NUIWrapItemTween* tween = item->GetComponent<NUIWrapItemTween>().Get()) {
    tween->SetActive(value, smoothly);
  } else if (smoothly) {
    item->AddComponent<NUIWrapItemTween>()->SetActive(value, true);
  } else {
    item->SetActive(value);
  }
}

void NUIWrapItemTween::Position(engine::GameObject* item, Vector2 position, bool smoothly) {
  if (!item) return;
  if (NUIWrapItemTween* tween = item->GetComponent<NUIWrapItemTween>().Get()) {
    tween->SetRegion(position, smoothly);
  } else if (!smoothly) {
    engine::Transform* t = item->transform();
    t->set_localPosition({position.x, position.y, t->localPosition().z});
  } else {
    item->AddComponent<NUIWrapItemTween>()->SetRegion(position, true);
  }
}

void NUIWrapItemTween::Init() {
  if (mIsInit) return;
  mIsInit = true;
  mGo = Ref<engine::GameObject>(gameObject());
  mTrans = Ref<engine::Transform>(transform());
  mFadeTime = fadeTime;
  mRect = gameObject()->GetComponent<toolkit::RectBase>();
  // The target starts as the current region, so a fade without any move leaves the item in place
  // when OnDisable applies mTarget. mRect must be found first, because Region reads it.
  mTarget = Region();
}

Vector4 NUIWrapItemTween::Region() const {
  if (const toolkit::RectBase* rect = mRect.Get()) {
    const toolkit::RectBase::AnchorRegion r = rect->anchorRegion();
    return {r.centre.x, r.centre.y, r.width, r.height};
  }
  const engine::Vector3 p = transform()->localPosition();
  return {p.x, p.y, p.z, 0};
}

void NUIWrapItemTween::ApplyRegion(Vector4 region) {
  if (toolkit::RectBase* rect = mRect.Get()) {
    rect->set_anchorRegion({{region.x, region.y}, region.z, region.w});
    return;
  }
  engine::Transform* t = transform();
  t->set_localPosition({region.x, region.y, t->localPosition().z});
}

// Without a rect alpha reads as 1 and writes are dropped.
float NUIWrapItemTween::alpha() const { return mRect.Live() ? mRect->alpha() : 1.0f; }

void NUIWrapItemTween::set_alpha(float a) {
  if (toolkit::RectBase* rect = mRect.Get()) rect->set_alpha(a);
}

void NUIWrapItemTween::SetRegion(Vector4 region, bool smoothly) {
  Init();
  mTarget = region;
  // Zero tells Update to start afresh from the item's present region and work out a new arrival
  // distance.
  mThreshold = 0;
  // An inactive item gets no Update, so it is placed at once.
  if (smoothly && gameObject()->activeInHierarchy()) {
    set_enabled(true);
  } else {
    ApplyRegion(region);
  }
}

void NUIWrapItemTween::SetRegion(Vector2 position, bool smoothly) {
  Init();
  const Vector4 now = Region();
  // Only the position changes: a rect keeps its present width and height as part of the target.
  SetRegion(mRect.Live() ? Vector4(position.x, position.y, now.z, now.w) : Vector4(position.x, position.y, 0, 0),
            smoothly);
}

void NUIWrapItemTween::Update() {
  Init();
  const float dt = engine::Time::unscaledDeltaTime();
  const float a = StepAlpha(dt);
  if (mAlpha == 0) {
    // The region stays while fading out.
    if (a == 0) {
      // Disabling runs OnDisable, which places the item at its target before it is hidden.
      set_enabled(false);
      gameObject()->SetActive(false);
    }
    return;
  }
  Vector4 current = mCurrent;
  if (mThreshold == 0) {
    current = Region();
    // Compared with squared distances, this factor means one percent of the starting distance: 200
    // units away gives 0.0001 * 40000 = 4, so the move ends within 2 units. Changes of size count
    // as distance too.
    mThreshold = 0.0001f * (mTarget - current).sqrMagnitude();
  }
  // No spring (strength 0 or less) would never arrive: land at once.
  current = strength > 0 ? current + (mTarget - current) * UIMath::SpringLerp(strength, dt) : mTarget;
  mCurrent = current;
  if ((mTarget - current).sqrMagnitude() <= mThreshold) {
    // If the fade is still running, the region is pinned to the target and the component stays on
    // until the alpha arrives as well.
    if (a == mAlpha) {
      set_enabled(false);  // puts the item at its target
      return;
    }
    current = mTarget;
  }
  ApplyRegion(current);
}

void NUIWrapItemTween::OnDisable() {
  // Before Init mTarget holds no region taken from the item, and applying it would misplace the
  // item.
  if (!mIsInit) return;
  FinishFade();
  ApplyRegion(mTarget);
}

void NUIWrapItemTween::ReleaseHeld() {
  mGo = {};
  mTrans = {};
  mRect = {};
  WrapItemTween::ReleaseHeld();
}

}  // namespace orlith
