/*
 * The concrete tweeners: each turns a factor f into a value between from and to and writes it to a
 * transform, rectangle, widget or audio source. A static Begin obtains the component through
 * Tweener::Begin, takes the target's current value as from, sets to, and finishes at once if there
 * is no duration. After that each step arrives through OnUpdate, which mixes the ends and hands
 * the result to set_value. The alpha, colour and volume kinds look their target up when first
 * needed and keep it.
 */
#include "platform/toolkit/tweeners/tween_kinds.h"

#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(TweenPosition, "Toolkit.TweenPosition", "Toolkit")
ENGINE_DEFINE_TYPE(TweenScale, "Toolkit.TweenScale", "Toolkit")
ENGINE_DEFINE_TYPE(TweenRotation, "Toolkit.TweenRotation", "Toolkit")
ENGINE_DEFINE_TYPE(TweenAlpha, "Toolkit.TweenAlpha", "Toolkit")
ENGINE_DEFINE_TYPE(TweenColor, "Toolkit.TweenColor", "Toolkit")
ENGINE_DEFINE_TYPE(TweenVolume, "Toolkit.TweenVolume", "Toolkit")

namespace {
// The end values are serialised state: templates, their copies and scene files
// carry them.
template <class K>
void ReflectEnds(engine::Reflector<K>& r) {
  // These field names are the keys the end values are stored under, so renaming one would orphan
  // saved data.
  r.Field("from", &K::from);
  r.Field("to", &K::to);
}
}  // namespace

ENGINE_REFLECT(TweenPosition) {
  ReflectEnds(r);
  // Stored with the ends, which mean different places in world and in local space.
  r.Field("worldSpace", &TweenPosition::worldSpace);
}
ENGINE_REFLECT(TweenScale) { ReflectEnds(r); }
ENGINE_REFLECT(TweenRotation) { ReflectEnds(r); }
ENGINE_REFLECT(TweenAlpha) { ReflectEnds(r); }
ENGINE_REFLECT(TweenColor) { ReflectEnds(r); }
ENGINE_REFLECT(TweenVolume) { ReflectEnds(r); }

namespace {

// Written out: the step of every position and scale tweener runs through here.
inline engine::Vector3 Mix(engine::Vector3 a, engine::Vector3 b, float f) {
  // f is not clamped, so a factor outside 0 to 1 overshoots: from 10 to 20 at 1.2 gives -0.2 * 10
  // + 1.2 * 20 = 22. At f = 1 the result is b itself, with no rounding left over from a.
  const float g = 1.0f - f;
  return {a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f};
}

// Shared tail of every Begin: a zero run lands on its end at once.
template <class T>
T* EndAtOnceIfEmpty(T* t, float duration) {
  // Written as a negation so that a NaN duration ends at once too, along with zero and negative
  // ones. Call this after from and to are set, because the sample lands on them.
  if (t && !(duration > 0)) {
    t->Sample(1.0f, true);
    t->set_enabled(false);
  }
  return t;
}

}  // namespace

// ---- position

engine::Vector3 TweenPosition::value() const {
  return worldSpace ? transform()->position() : transform()->localPosition();
}

// Writes in the space value() reads. A world position goes straight to the transform; a local one
// goes through the rectangle when that is anchored.
void TweenPosition::set_value(engine::Vector3 v) {
  engine::Transform* t = transform();
  if (worldSpace) {
    t->set_position(v);
    return;
  }
  // Looked for once, even when nothing is found, so objects without a rectangle don't repeat the
  // search at each step. A rectangle added after the first local write is not noticed.
  if (!rectLooked_) {
    rectLooked_ = true;
    rect_ = GetComponent<RectBase>();
  }
  RectBase* rect = rect_.Get();
  if (rect && rect->isAnchored()) {
    const engine::Vector3 at = t->localPosition();
    // The anchored move takes an offset, not a position: at x = 10 with a wanted x of 25 it moves
    // by 15.
    rect->MoveAnchoredBy({v.x - at.x, v.y - at.y});
    // The move covers x and y alone, so z is written separately. x and y are read again here
    // because the move may have changed them, and the values in at would undo it.
    t->set_localPosition({t->localPosition().x, t->localPosition().y, v.z});
    return;
  }
  t->set_localPosition(v);
}

void TweenPosition::OnUpdate(float f, bool) { set_value(Mix(from, to, f)); }

TweenPosition* TweenPosition::Begin(engine::GameObject* go, float duration, engine::Vector3 pos, bool worldSpace) {
  auto* t = Tweener::Begin<TweenPosition>(go, duration);
  if (!t) return nullptr;
  // Set before value() is called, which reads it to choose the space from is taken in.
  t->worldSpace = worldSpace;
  t->from = t->value();
  t->to = pos;
  return EndAtOnceIfEmpty(t, duration);
}

// ---- scale

engine::Vector3 TweenScale::value() const { return transform()->localScale(); }
void TweenScale::set_value(engine::Vector3 v) { transform()->set_localScale(v); }
void TweenScale::OnUpdate(float f, bool) { set_value(Mix(from, to, f)); }

TweenScale* TweenScale::Begin(engine::GameObject* go, float duration, engine::Vector3 scale) {
  auto* t = Tweener::Begin<TweenScale>(go, duration);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = scale;
  return EndAtOnceIfEmpty(t, duration);
}

// ---- rotation

engine::Quaternion TweenRotation::value() const { return transform()->localRotation(); }
void TweenRotation::set_value(engine::Quaternion q) { transform()->set_localRotation(q); }
// The ends are Euler angles mixed axis by axis as plain numbers, so from 350 to 10 passes through
// 180 halfway, not through 0.
void TweenRotation::OnUpdate(float f, bool) { set_value(engine::Quaternion::Euler(Mix(from, to, f))); }

TweenRotation* TweenRotation::Begin(engine::GameObject* go, float duration, engine::Quaternion rot) {
  auto* t = Tweener::Begin<TweenRotation>(go, duration);
  if (!t) return nullptr;
  // Both rotations become Euler angles here, the form from and to are kept in; OnUpdate turns the
  // mix back into a quaternion.
  t->from = t->value().eulerAngles();
  t->to = rot.eulerAngles();
  return EndAtOnceIfEmpty(t, duration);
}

// ---- alpha

RectBase* TweenAlpha::Target() const {
  // A rectangle on this object wins over one in its children. The search runs again once the kept
  // one has died, and on each call while none is found.
  if (!rect_.Live()) {
    rect_ = GetComponent<RectBase>();
    if (!rect_) rect_ = gameObject()->GetComponentInChildren<RectBase>(true);
  }
  return rect_.Get();
}

float TweenAlpha::value() const {
  RectBase* r = Target();
  // With no rectangle the alpha reads as 1 and writes do nothing.
  return r ? r->alpha() : 1.0f;
}

void TweenAlpha::set_value(float v) {
  // The mix may overshoot but the alpha written may not: from 0 to 1 at f = 1.1 gives 1.1, written
  // as 1.
  if (RectBase* r = Target()) r->set_alpha(engine::Mathf::Clamp01(v));
}

void TweenAlpha::OnUpdate(float f, bool) { set_value(engine::Mathf::LerpUnclamped(from, to, f)); }

TweenAlpha* TweenAlpha::Begin(engine::GameObject* go, float duration, float alpha) {
  auto* t = Tweener::Begin<TweenAlpha>(go, duration);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = alpha;
  return EndAtOnceIfEmpty(t, duration);
}

// ---- colour

Widget* TweenColor::Target() const {
  // Same search as TweenAlpha's, but for a Widget, since a plain RectBase won't do for a colour.
  if (!widget_.Live()) {
    widget_ = GetComponent<Widget>();
    if (!widget_) widget_ = gameObject()->GetComponentInChildren<Widget>(true);
  }
  return widget_.Get();
}

engine::Color TweenColor::value() const {
  Widget* w = Target();
  return w ? w->color() : engine::Color::white;
}

void TweenColor::set_value(engine::Color c) {
  if (Widget* w = Target()) w->set_color(c);
}

// Unlike alpha and volume, an overshooting colour is passed to the widget without clamping here.
void TweenColor::OnUpdate(float f, bool) { set_value(engine::Color::LerpUnclamped(from, to, f)); }

TweenColor* TweenColor::Begin(engine::GameObject* go, float duration, engine::Color color) {
  auto* t = Tweener::Begin<TweenColor>(go, duration);
  if (!t) return nullptr;
  t->from = t->value();
  t->to = color;
  return EndAtOnceIfEmpty(t, duration);
}

// ---- volume

engine::AudioSource* TweenVolume::Target() const {
  // Looked for on this object alone, not in its children.
  if (!source_.Live()) source_ = GetComponent<engine::AudioSource>();
  return source_.Get();
}

float TweenVolume::value() const {
  engine::AudioSource* s = Target();
  // Without a source the volume reads as 0, so Begin would take from as 0.
  return s ? s->volume() : 0.0f;
}

void TweenVolume::set_value(float v) {
  if (engine::AudioSource* s = Target()) s->set_volume(engine::Mathf::Clamp01(v));
}

void TweenVolume::OnUpdate(float f, bool) { set_value(engine::Mathf::LerpUnclamped(from, to, f)); }

TweenVolume* TweenVolume::Begin(engine::GameObject* go, float duration, float volume) {
  auto* t = Tweener::Begin<TweenVolume>(go, duration);
  if (!t) return nullptr;
  // Taken from the source as it sounds now, so a new fade begun halfway through another goes on
  // from the volume reached.
  t->from = t->value();
  t->to = volume;
  return EndAtOnceIfEmpty(t, duration);
}

}  // namespace toolkit
