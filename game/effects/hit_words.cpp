/*
 * Three separate components that animate widgets, plus their script registration. A hit word is
 * built completely by Begin, and the routine of the component added last plays it and ends it.
 * Pop-up tips link themselves into a list in Awake, and each then watches its newer neighbour in
 * LateUpdate to keep its distance. TipEffect has no end of its own: Update switches between a rest
 * and a growth phase.
 */
#include "game/effects/hit_words.h"

#include "assets/core/asset_manager.h"
#include "core/ui_math.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/bind.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "platform/tween/tween.h"
#include "widgets/layout/mouse_event_forward.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(HitWordEffect, "Orlith.HitWordEffect", "Orlith.Game")
ENGINE_DEFINE_TYPE(PopItemTip, "Orlith.PopItemTip", "Orlith.Game")
ENGINE_DEFINE_TYPE(TipEffect, "Orlith.TipEffect", "Orlith.Game")

ENGINE_REFLECT(HitWordEffect) {}

ENGINE_REFLECT(PopItemTip) {
  r.Field("mBg", &PopItemTip::mBg);
  r.Field("mLbl", &PopItemTip::mLbl);
  r.Field("showTime", &PopItemTip::showTime);
  r.Field("fadeTime", &PopItemTip::fadeTime);
  r.Field("mPrev", &PopItemTip::mPrev);
  r.Field("mNext", &PopItemTip::mNext);
  r.Property("cacheTranform", &PopItemTip::cacheTranform);
  // The delayed dismissal calls it by name.
  r.Method("OnClick", &PopItemTip::OnClick);
}

ENGINE_REFLECT(TipEffect) {
  r.Field("strength", &TipEffect::strength);
  r.Field("scale", &TipEffect::scale);
  r.Field("mWidget", &TipEffect::mWidget);
  r.Field("iw", &TipEffect::iw);
  r.Field("ih", &TipEffect::ih);
  r.Field("time", &TipEffect::time);
}

// ---- hit words

Ref<HitWordEffect> HitWordEffect::Begin(engine::Transform* unit, const std::string& text, engine::Color bottom,
                                        engine::Color top, int32_t headDepth, int32_t size) {
  if (!unit || unit->destroyed()) return {};
  engine::Transform* parent = unit->parent();
  Ref<toolkit::Label> label =
      parent ? ToolkitExtend::AddWidget<toolkit::Label>(parent->gameObject(), "HitWord") : Ref<toolkit::Label>();
  if (!label) {
    engine::Log::Warning("HitWordEffect.Begin: the unit has no parent to hold the word");
    return {};
  }
  label->set_overflowMethod(toolkit::Label::Overflow::ResizeFreely);
  label->set_trueTypeFont(AssetManager::mainFont());
  label->set_fontSize(size);
  label->set_supportEncoding(true);
  label->set_applyGradient(true);
  label->set_gradientBottom(bottom);
  label->set_gradientTop(top);
  label->set_depth(headDepth + 20);
  label->set_maxLineCount(1);
  // Measured before the text is set: the empty label's height.
  const float h = label->printedSize().y;
  // With h at 40, a unit at y 100 gets its word at y 210.
  label->transform()->set_localPosition(unit->localPosition() + Vector3(0, h + 70, 0));
  label->set_text(text);
  label->MakePixelPerfect();
  label->set_effectStyle(toolkit::Label::Effect::Outline);
  label->set_effectColor(engine::Color(0, 0, 0, 1));
  label->set_effectDistance(engine::Vector2(0.5f, 0.5f));
  // Added last, so its routine finds the label with its text, size and place already set.
  return label->gameObject()->AddComponent<HitWordEffect>();
}

engine::Routine HitWordEffect::StartRoutine() {
  engine::GameObject* go = gameObject();
  engine::Transform* t = transform();
  tween::Spec pop;
  pop.kind = tween::Kind::Scale;
  // In From mode the value is where the tween starts, and it ends at the present scale: a word of
  // scale 1 starts at 1.5 and settles at 1.
  pop.mode = tween::Mode::From;
  pop.value = t->localScale() * 1.5f;
  pop.duration = 0.3f;
  tween::Tween::Begin(go, pop);
  // Scheduled up front, so the end does not depend on the routine getting there. The wait of 0.5 s
  // and the tweens of 0.7 s finish at about 1.2 s, just before it.
  engine::Destroy(go, 1.3f);
  co_await engine::WaitForSeconds(0.5f);
  toolkit::TweenPosition::Begin(go, 0.7f, t->localPosition() + Vector3(0, 60, 0));
  toolkit::TweenAlpha::Begin(go, 0.7f, 0);
}

// A hit word is never kept hidden.
void HitWordEffect::OnDisable() { engine::Destroy(gameObject()); }

namespace {

// A function pointer carries no default arguments, so the five-argument form needs a function of
// its own; it leaves size at its default of 40.
Ref<HitWordEffect> Begin5(engine::Transform* unit, std::string text, engine::Color bottom, engine::Color top,
                          int32_t headDepth) {
  return HitWordEffect::Begin(unit, text, bottom, top, headDepth);
}
Ref<HitWordEffect> Begin6(engine::Transform* unit, std::string text, engine::Color bottom, engine::Color top,
                          int32_t headDepth, int32_t size) {
  return HitWordEffect::Begin(unit, text, bottom, top, headDepth, size);
}

}  // namespace

void HitWordEffect::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  r.Function<script::Overloads<&Begin5, &Begin6>>("Begin");
  r.EndClass();
  // The two tip classes get no function beyond what their reflected members provide, and so no
  // static Begin.
  for (const engine::Type* type : {&PopItemTip::StaticType(), &TipEffect::StaticType()}) {
    BeginReflectedClass(r, *type, &engine::Behaviour::StaticType());
    r.EndClass();
  }
}

// ---- pop-up tips

Ref<PopItemTip> PopItemTip::_Last;

// Fetched on first use and not in Start, because an older neighbour's LateUpdate may ask for it
// before this tip has started.
engine::Transform* PopItemTip::cacheTranform() {
  if (!mTrans) mTrans = transform();
  return mTrans;
}

void PopItemTip::Awake() {
  if (mBg) {
    if (Ref<MouseEventForward> forward = mBg->GetComponent<MouseEventForward>()) {
      forward->SetClick(MouseEventForward::Plain(this, &PopItemTip::OnClick));
    }
  }
  // Reads _Last before replacing it. If A is the newest when B wakes, B's mPrev becomes A, A's
  // mNext becomes B, and B is the newest.
  mPrev = _Last;
  if (_Last) _Last->mNext = Ref<PopItemTip>(this);
  _Last = Ref<PopItemTip>(this);
}

void PopItemTip::Start() {
  gameObject()->SetActive(true);
  if (!mBg || !mLbl) {
    engine::Log::Warning("PopItemTip: the tip has no background or no label");
    return;
  }
  // Set only when both parts are there; without it LateUpdate leaves the tip where it is.
  ready_ = true;
  const engine::Vector2 printed = mLbl->printedSize();
  // The background is padded around the printed text: a text of 200 by 30 gets a background of 424
  // by 45.
  mBg->set_width(static_cast<int32_t>(printed.x) + 224);
  mBg->set_height(static_cast<int32_t>(printed.y) + 15);
  cacheTranform()->set_localPosition(Vector3(0, -300, 0));
  toolkit::TweenAlpha::Begin(gameObject(), 0.1f, 1);
  tween::Spec rise;
  rise.kind = tween::Kind::Move;
  rise.local = true;
  // Only y is tweened, from the -300 set above to 0.
  rise.axes = tween::kAxisY;
  rise.value = engine::Vector4(0, 0);
  rise.duration = 0.7f;
  rise.ease = tween::Ease::OutElastic;
  tween::Tween::Begin(gameObject(), rise);
  // Found by name through reflection, so the name must match the one registered for the class.
  Invoke("OnClick", showTime);
}

void PopItemTip::LateUpdate() {
  if (!ready_ || !mNext || !mNext->mBg || !mBg) return;
  const int32_t heights = mNext->mBg->height() + mBg->height();
  // Half of both heights is the centre distance at which the backgrounds touch, and 3 more keeps
  // them apart. With heights 40 and 60 the gap is 53, so with the newer tip at y -300 this one is
  // moved up to -247 if it is lower than that.
  const float gap = static_cast<float>(heights) * 0.5f + 3;
  engine::Transform* own = cacheTranform();
  const Vector3 next = mNext->cacheTranform()->localPosition();
  if (own->localPosition().y - next.y >= gap) return;
  // The tip's own rise has to go first, or it would go on writing the position and undo the push.
  if (Ref<tween::Tween> move = tween::Tween::Find(gameObject(), tween::Kind::Move)) {
    move->Pause();
    move->set_enabled(false);
    engine::Destroy(move);
  }
  own->set_localPosition(next + Vector3(0, gap, 0));
}

void PopItemTip::OnDestroy() {
  // Closes the gap in the list: when B goes from A, B, C, A's mNext becomes C and C's mPrev
  // becomes A. A then keeps its distance from C.
  if (mPrev) mPrev->mNext = mNext;
  if (mNext) mNext->mPrev = mPrev;
}

void PopItemTip::OnClick() {
  // After a click the timed call is still waiting; left in place, it could start the fade a second
  // time.
  CancelInvoke("OnClick");
  toolkit::TweenAlpha::Begin(gameObject(), fadeTime, 0);
  engine::Destroy(gameObject(), fadeTime);
}

// ---- pulsing widgets

void TipEffect::Start() {
  mWidget = GetComponent<toolkit::Widget>();
  if (!mWidget) {
    engine::Log::Warning("TipEffect: no widget on the object");
    return;
  }
  mWidget->set_alpha(0);
  // The size at Start is the base for all later growth, so pulses do not add up.
  iw = mWidget->width();
  ih = mWidget->height();
}

void TipEffect::Update() {
  if (!mWidget) return;
  // While the rest lasts, alpha and size are left untouched. The frame that uses up the time still
  // returns, and growth begins on the next one.
  if (time > 0) {
    time -= engine::Time::deltaTime();
    return;
  }
  float alpha = UIMath::SpringLerp(mWidget->alpha(), 1, strength, engine::Time::deltaTime());
  mWidget->set_alpha(alpha);
  if (alpha > 0.99f) {
    // The copy keeps this frame's look: the size of the frame before.
    if (Ref<toolkit::Widget> clone = ToolkitExtend::CloneWidget(mWidget.Get(), nullptr)) {
      toolkit::TweenAlpha::Begin(clone->gameObject(), 0.5f, 0);
      engine::Destroy(clone->gameObject(), 0.5f);
    }
    // The local alpha is cleared too, so the size lines below bring the widget back to iw by ih in
    // this same frame.
    alpha = 0;
    mWidget->set_alpha(0);
    time = 0.3f;
  }
  // Growth follows alpha and is cut to whole units: with iw 100, scale 0.3 and alpha 0.5 the width
  // is 115.
  mWidget->set_width(iw + static_cast<int32_t>(scale * static_cast<float>(iw) * alpha));
  mWidget->set_height(ih + static_cast<int32_t>(scale * static_cast<float>(ih) * alpha));
}

}  // namespace orlith
