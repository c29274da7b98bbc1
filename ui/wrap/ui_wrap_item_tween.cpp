/*
 * Springs an item towards a stored position and size while its alpha fades. The static entry
 * points choose between the item's tween and a direct change; the setters store the targets and
 * enable the component only for a smooth change on an active item. Update then steps alpha,
 * position and size in that order, and disables the component once they have settled.
 */
#include "ui/wrap/ui_wrap_item_tween.h"

#include "core/ui_extend.h"
#include "core/ui_math.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;

ENGINE_DEFINE_TYPE(UIWrapItemTween, "Orlith.UIWrapItemTween", "Orlith.UI")

ENGINE_REFLECT(UIWrapItemTween) { r.Field("strength", &UIWrapItemTween::strength); }

void UIWrapItemTween::Active(engine::GameObject* item, bool value, bool smoothly) {
  if (!item) return;
  if (UIWrapItemTween* tween = item->GetComponent<UIWrapItemTween>().Get()) {
    tween->SetActive(value, smoothly);
  } else if (smoothly) {
    item->AddComponent<UIWrapItemTween>()->SetActive(value, true);
  } else {
    item->SetActive(value);
  }
}

void UIWrapItemTween::Position(engine::GameObject* item, Vector2 position, bool smoothly) {
  if (!item) return;
  // An existing tween also takes instant moves, so that its stored target follows; a direct write
  // would be undone when it next updates or is disabled.
  if (UIWrapItemTween* tween = item->GetComponent<UIWrapItemTween>().Get()) {
    tween->SetPosition(position, smoothly);
  } else if (!smoothly) {
    item->transform()->set_localPosition({position.x, position.y, 0});
  } else {
    item->AddComponent<UIWrapItemTween>()->SetPosition(position, true);
  }
}

void UIWrapItemTween::Init() {
  if (mIsInit) return;
  mIsInit = true;
  mGo = Ref<engine::GameObject>(gameObject());
  mTrans = Ref<canvas::RectTransform>(engine::Cast<canvas::RectTransform>(transform()));
  mGroup = gameObject()->GetComponent<canvas::CanvasGroup>();
  if (!mGroup.Live() && mTrans.Live()) mGroup = gameObject()->AddComponent<canvas::CanvasGroup>();
  mSr = gameObject()->GetComponent<engine::SpriteRenderer>();
  // The present place and size become the first targets, so a tween that is only asked to fade
  // leaves the item where it is.
  const engine::Vector3 p = transform()->localPosition();
  mTarget = {p.x, p.y};
  mSize = mTrans.Live() ? UIExtend::GetSize(*mTrans) : Vector2();
  mFadeTime = fadeTime;
}

float UIWrapItemTween::alpha() const {
  if (const canvas::CanvasGroup* g = mGroup.Get()) return g->alpha();
  if (const engine::SpriteRenderer* sr = mSr.Get()) return sr->color().a;
  return 1;
}

void UIWrapItemTween::set_alpha(float a) {
  if (canvas::CanvasGroup* g = mGroup.Get()) {
    g->set_alpha(a);
  } else if (engine::SpriteRenderer* sr = mSr.Get()) {
    engine::Color c = sr->color();
    c.a = a;
    sr->set_color(c);
  }
}

void UIWrapItemTween::PlaceAt(Vector2 p) { transform()->set_localPosition({p.x, p.y, 0}); }

void UIWrapItemTween::SetRegion(Vector2 position, Vector2 size, bool smoothly) {
  Init();
  mTarget = position;
  mSize = size;
  // An inactive item gets no updates, so it is placed at once even when a smooth change was asked
  // for.
  if (smoothly && gameObject()->activeInHierarchy()) {
    set_enabled(true);
    return;
  }
  PlaceAt(position);
  if (canvas::RectTransform* rt = mTrans.Get()) UIExtend::SetSize(*rt, size);
}

void UIWrapItemTween::SetPosition(Vector2 position, bool smoothly) {
  Init();
  if (smoothly && gameObject()->activeInHierarchy()) {
    // The present size is passed as the size target, so a smooth move alone starts no resize.
    SetRegion(position, mTrans.Live() ? UIExtend::GetSize(*mTrans) : mSize, true);
    return;
  }
  mTarget = position;
  PlaceAt(position);
}

bool UIWrapItemTween::LerpV2(Vector2& current, Vector2 target, float dt) {
  // A move of 100 units gives 0.00001 * 10000 = 0.1, so it counts as arrived within about 0.32
  // units. Update steps the position first, so a resize measures its own threshold only when the
  // position had no distance to cover.
  if (mThreshold == 0) mThreshold = 0.00001f * (target - current).sqrMagnitude();
  if (!(strength > 0)) {
    current = target;  // no spring: it would never arrive
    return true;
  }
  current = UIMath::SpringLerp(current, target, strength, dt);
  return mThreshold >= (target - current).sqrMagnitude();
}

void UIWrapItemTween::Update() {
  Init();
  const float dt = engine::Time::unscaledDeltaTime();
  const float a = StepAlpha(dt);
  // A target alpha of 0 means the item is being hidden: it stays put until the fade ends, then
  // jumps to its target and is deactivated.
  if (mAlpha == 0) {
    if (a != 0) return;  // nothing moves while fading out
    PlaceAt(mTarget);
    set_enabled(false);
    gameObject()->SetActive(false);
    return;
  }
  const engine::Vector3 at = transform()->localPosition();
  Vector2 p(at.x, at.y);
  const bool arrived = LerpV2(p, mTarget, dt);
  PlaceAt(arrived ? mTarget : p);
  if (canvas::RectTransform* rt = mTrans.Get()) {
    const Vector2 r = UIExtend::GetSize(*rt);
    if ((r - mSize).sqrMagnitude() >= 9.9999994e-11f) {
      Vector2 stepped = r;
      if (!LerpV2(stepped, mSize, dt)) {
        // The change in size is added because sizeDelta differs from the size under stretched
        // anchors: going from 280 to 284 turns a sizeDelta of -20 into -16.
        rt->set_sizeDelta(rt->sizeDelta() + (stepped - r));
        return;  // an unfinished resize ends the frame
      }
      rt->set_sizeDelta(rt->sizeDelta() + (mSize - r));
    }
  }
  if (arrived && a == mAlpha) set_enabled(false);
}

void UIWrapItemTween::OnDisable() {
  // Before Init the target is still its default, and placing the item there would lose its real
  // position.
  if (!mIsInit) return;
  FinishFade();
  PlaceAt(mTarget);
}

void UIWrapItemTween::ReleaseHeld() {
  mGo = {};
  mTrans = {};
  mGroup = {};
  mSr = {};
  WrapItemTween::ReleaseHeld();
}

}  // namespace orlith
