/*
 * Tweens an object's opacity, position or uv rectangle between two end values. Each Begin gets its
 * tween from Tweener and sets both ends, taking the current value as the start unless a fade or
 * move finds the object inactive. OnUpdate then blends the ends by the given factor and writes the
 * result through set_value. A fade or move that finishes hidden also switches its object off.
 */
#include "widgets/effects/tweens.h"

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/script/registrar.h"
#include "widgets/effects/sprite_widgets.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(TweenFade, "Orlith.TweenFade", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(TweenMove, "Orlith.TweenMove", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(TweenRect, "Orlith.TweenRect", "Orlith.Widgets")

ENGINE_REFLECT(TweenFade) {
  r.Field("from", &TweenFade::from);
  r.Field("to", &TweenFade::to);
  r.Property("value", &TweenFade::value, &TweenFade::set_value);
  r.StaticMethod("Begin", &TweenFade::Begin);
  r.Method("SetStartToCurrentValue", &TweenFade::SetStartToCurrentValue);
  r.Method("SetEndToCurrentValue", &TweenFade::SetEndToCurrentValue);
}

ENGINE_REFLECT(TweenMove) {
  r.Field("inPos", &TweenMove::inPos);
  r.Field("outPos", &TweenMove::outPos);
  r.Field("worldSpace", &TweenMove::worldSpace);
  r.Property("cachedTransform", &TweenMove::cachedTransform);
  r.Property("value", &TweenMove::value, &TweenMove::set_value);
  r.StaticMethod("Begin", &TweenMove::Begin);
  r.Method("SetStartToCurrentValue", &TweenMove::SetStartToCurrentValue);
  r.Method("SetEndToCurrentValue", &TweenMove::SetEndToCurrentValue);
}

ENGINE_REFLECT(TweenRect) {
  r.Field("from", &TweenRect::from);
  r.Field("to", &TweenRect::to);
}

namespace {

// The shared tail of the Begins: an empty run, or one on an object that will not
// step, lands on its end now.
template <class T>
T* EndNowWhen(T* t, bool now) {
  if (now) {
    t->Sample(1.0f, true);
    t->set_enabled(false);
  }
  return t;
}

// The negated test treats a NaN duration like zero. Ask only after trying to activate the object:
// under an inactive parent it still counts as unmoving.
bool Unmoving(engine::GameObject* go, float duration) { return !(duration > 0) || !go->activeInHierarchy(); }

}  // namespace

// ---- fade

void TweenFade::Cache() {
  // The flag is set before the search, so a search that finds nothing is not repeated either. The
  // first match wins: a RectBase or sprite renderer here, then a light, then the renderer's
  // material, and last a RectBase among the children.
  mCached = true;
  mGo = engine::Ref<engine::GameObject>(gameObject());
  mRect = GetComponent<toolkit::RectBase>();
  mSr = GetComponent<engine::SpriteRenderer>();
  if (mRect || mSr) return;
  mLight = GetComponent<engine::Light>();
  if (mLight) {
    mBaseIntensity = mLight->intensity();
    return;
  }
  if (Ref<engine::Renderer> renderer = GetComponent<engine::Renderer>()) mMat = renderer->material();
  if (!mMat) mRect = gameObject()->GetComponentInChildren<toolkit::RectBase>(true);
}

float TweenFade::value() {
  if (!mCached) Cache();
  if (mRect) return mRect->alpha();
  if (mSr) return mSr->color().a;
  if (mMat) return mMat->color().a;
  return 1.0f;
}

void TweenFade::set_value(float v) {
  if (!mCached) Cache();
  if (mRect) {
    mRect->set_alpha(v);
  } else if (mSr) {
    engine::Color c = mSr->color();
    c.a = v;
    mSr->set_color(c);
  } else if (mMat) {
    engine::Color c = mMat->color();
    c.a = v;
    mMat->set_color(c);
  } else if (mLight) {
    // The fade scales the intensity found by Cache: with a base of 2, a value of 0.5 sets 1.
    mLight->set_intensity(mBaseIntensity * v);
  }
}

void TweenFade::OnUpdate(float f, bool isFinished) {
  // The clamp holds an overshooting factor at the ends, so 1.1 counts as 1. The other two tweens
  // let it overshoot.
  set_value(from + (to - from) * engine::Mathf::Clamp01(f));
  // A light reads as 1, so its fade never switches it off.
  if (isFinished && value() <= 0.0f && mGo) mGo->SetActive(false);
}

TweenFade* TweenFade::Begin(engine::GameObject* go, bool show, float duration, float delay) {
  TweenFade* t = Tweener::Begin<TweenFade>(go, duration, delay);
  if (!t) return nullptr;
  t->to = show ? 1.0f : 0.0f;
  if (go->activeSelf()) {
    // Starting from the present value lets a fade that is reversed halfway go on from there
    // without a jump.
    t->from = t->value();
  } else {
    t->from = 0;
    // Made transparent before it is switched on, so it does not show at its old opacity. Hiding an
    // inactive object runs from 0 to 0, and EndNowWhen finishes it at once.
    t->set_value(0);
    if (show) go->SetActive(true);
  }
  return EndNowWhen(t, Unmoving(go, duration));
}

void TweenFade::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::Tweener::StaticType(), "TweenFade", "Toolkit.Tweener");
  r.EndClass();
}

// ---- move

void TweenMove::Awake() {
  toolkit::Tweener::Awake();
  mRect = GetComponent<toolkit::RectBase>();
}

engine::Transform* TweenMove::cachedTransform() {
  if (!mTrans) mTrans = engine::Ref<engine::Transform>(transform());
  return mTrans.Get();
}

Vector3 TweenMove::value() {
  engine::Transform* t = cachedTransform();
  // inPos and outPos are read in the same space as this value, so worldSpace must match how they
  // were stored.
  return worldSpace ? t->position() : t->localPosition();
}

void TweenMove::set_value(Vector3 v) {
  engine::Transform* t = cachedTransform();
  if (worldSpace) {
    t->set_position(v);
  } else if (mRect && mRect->isAnchored()) {
    // An anchored widget is shifted by the difference instead of placed: going from (10, 0) to
    // (12, 5) moves it by (2, 5). The z of v plays no part in this branch.
    const Vector3 at = t->localPosition();
    mRect->MoveAnchoredBy({v.x - at.x, v.y - at.y});
  } else {
    t->set_localPosition(v);
  }
}

void TweenMove::OnUpdate(float f, bool isFinished) {
  const float g = 1.0f - f;
  // The factor is not clamped, so 1.1 on a move from 0 to 100 gives 110.
  set_value({from.x * g + to.x * f, from.y * g + to.y * f, from.z * g + to.z * f});
  // Vectors compare approximately; when inPos equals outPos a move in ends
  // switched off too (kept).
  if (isFinished && value() == outPos) gameObject()->SetActive(false);
}

TweenMove* TweenMove::Begin(engine::GameObject* go, bool isIn, float duration, float delay) {
  TweenMove* t = Tweener::Begin<TweenMove>(go, duration, delay);
  if (!t) return nullptr;
  // An object created inactive has not woken yet.
  if (!t->mRect) t->mRect = go->GetComponent<toolkit::RectBase>();
  t->to = isIn ? t->inPos : t->outPos;
  if (go->activeSelf()) {
    t->from = t->value();
  } else {
    t->from = t->outPos;
    // Placed at outPos before it is switched on, so it does not appear at its old position first.
    t->set_value(t->outPos);
    if (isIn) go->SetActive(true);
  }
  return EndNowWhen(t, Unmoving(go, duration));
}

void TweenMove::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::Tweener::StaticType(), "TweenMove", "Toolkit.Tweener");
  r.EndClass();
}

// ---- uv rectangle

void TweenRect::GetWidget() {
  if (widget) return;
  widget = GetComponent<toolkit::Widget>();
  utex = engine::RefCast<toolkit::TextureWidget>(widget);
  sprite = engine::RefCast<NUISpriteUV>(widget);
}

// Without either kind of widget this gives a default rectangle, and set_value does nothing.
engine::Rect TweenRect::value() const {
  if (utex) return utex->uvRect();
  if (sprite) return sprite->uvRect();
  return {};
}

void TweenRect::set_value(engine::Rect r) {
  if (utex) utex->set_uvRect(r);
  if (sprite) sprite->set_uvRect(r);
}

void TweenRect::Start() {
  toolkit::Tweener::Start();
  GetWidget();
}

void TweenRect::OnUpdate(float f, bool) {
  const float g = 1.0f - f;
  set_value({from.x * g + to.x * f, from.y * g + to.y * f, from.width * g + to.width * f,
             from.height * g + to.height * f});
}

TweenRect* TweenRect::Begin(engine::GameObject* go, float duration, engine::Rect pos) {
  TweenRect* t = Tweener::Begin<TweenRect>(go, duration);
  if (!t) return nullptr;
  // Start may not have run on a new tween, and without the widget the start value would read as
  // the default rectangle.
  t->GetWidget();
  t->from = t->value();
  t->to = pos;
  // Only the duration is tested here; an inactive object does not end the run early.
  return EndNowWhen(t, !(duration > 0));
}

}  // namespace orlith
