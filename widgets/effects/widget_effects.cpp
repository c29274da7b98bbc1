/*
 * Moves a progress bar towards a goal, leaves fading copies behind a moving widget and keeps an
 * animated widget redrawn. Begin finds or adds a spring and fills it in; Update then steps value,
 * shows it on the bar found by Start, and switches the component off on arrival. Cast adds a
 * shadow whose Start notes the transform's change count; LateUpdate compares that count at
 * intervals and hands a moved widget to Leave. The per-frame methods test the bar or widget
 * reference before using it.
 */
#include "widgets/effects/widget_effects.h"

#include <algorithm>

#include "core/engine_extend.h"
#include "core/motion.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/tweeners/motion_pass.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/effects/copy_widgets.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(SpringProgress, "Orlith.SpringProgress", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(WidgetShadow, "Orlith.WidgetShadow", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(WidgetAnimationChange, "Orlith.WidgetAnimationChange", "Orlith.Widgets")

ENGINE_REFLECT(SpringProgress) {
  r.Field("target", &SpringProgress::target);
  r.Field("strength", &SpringProgress::strength);
  r.Field("ignoreTimeScale", &SpringProgress::ignoreTimeScale);
  r.Field("value", &SpringProgress::value, engine::Visibility::Private);
  r.Field("mThreshold", &SpringProgress::mThreshold, engine::Visibility::Private);
  r.Property("Value", &SpringProgress::Value);
}
ENGINE_REFLECT(WidgetShadow) {
  r.Field("interval", &WidgetShadow::interval);
  r.Field("lifeTime", &WidgetShadow::lifeTime);
  r.Field("widget", &WidgetShadow::widget);
  r.Field("delta", &WidgetShadow::delta);
  r.StaticMethod("Cast", &WidgetShadow::Cast);
}
ENGINE_REFLECT(WidgetAnimationChange) { r.Field("target", &WidgetAnimationChange::target); }

// ---- spring progress

Ref<SpringProgress> SpringProgress::Begin(engine::GameObject* go, float target, float strength, Handler onUpdate,
                                          Handler onFinished) {
  if (!go || go->destroyed()) {
    engine::Log::Warning("SpringProgress.Begin: the scene object is missing");
    return {};
  }
  // Begin leaves value alone, so a reused component springs on from where it last stood; only
  // Start reads the bar.
  Ref<SpringProgress> spring = go->GetComponent<SpringProgress>();
  if (!spring) spring = go->AddComponent<SpringProgress>();
  if (!spring) return {};
  spring->onUpdate = std::move(onUpdate);
  spring->target = std::clamp(target, 0.0f, 1.0f);
  spring->strength = strength;
  spring->onFinished = std::move(onFinished);
  if (!spring->enabled()) {
    spring->mThreshold = 0;
    spring->set_enabled(true);
  }
  return spring;
}

void SpringProgress::Start() {
  mProgress = GetComponent<toolkit::ProgressBar>();
  if (mProgress) value = mProgress->value();
}

void SpringProgress::Show(float v) {
  if (toolkit::ProgressBar* bar = mProgress.Get()) bar->set_value(v);
}

void SpringProgress::Update() {
  const float dt = ignoreTimeScale ? toolkit::RealTime::deltaTime() : engine::Time::deltaTime();
  // Handlers run from copies: a Begin from inside one replaces the fields.
  const bool arrived = SpringArrivalStep(value, target, strength, dt, mThreshold, [this] {
    Show(value);
    if (onUpdate) {
      Handler call = onUpdate;
      call(this);
    }
  });
  if (!arrived) return;
  // The bar is set once more here so that it ends on the value the arrival left, before onFinished
  // can look at it.
  Show(value);
  // Off before the handler, so a Begin from inside it starts a new run.
  set_enabled(false);
  if (onFinished) {
    Handler call = onFinished;
    call(this);
  }
}

// ---- afterimage

Ref<WidgetShadow> WidgetShadow::Cast(toolkit::Widget* widget, float interval, float lifeTime) {
  if (!widget || widget->destroyed()) return {};
  Ref<WidgetShadow> shadow = widget->gameObject()->AddComponent<WidgetShadow>();
  if (!shadow) return {};
  shadow->interval = interval;
  shadow->lifeTime = lifeTime;
  shadow->widget = Ref<toolkit::Widget>(widget);
  return shadow;
}

void WidgetShadow::Start() {
  // Only an empty reference is filled, so the widget given to Cast is kept.
  if (!widget) widget = GetComponent<toolkit::Widget>();
  // Moves before the shadow started leave no afterimage.
  if (toolkit::Widget* w = widget.Get()) seenChange_ = w->transform()->changeCount();
}

void WidgetShadow::Leave(toolkit::Widget& w) {
  engine::Transform* from = w.transform();
  engine::Transform* parent = from->parent();
  // Without a parent there is nowhere to put it over the widget.
  if (!parent) return;
  // The clone becomes a sibling of the widget, so the local position, scale and angles copied
  // below put it in the same place.
  Ref<engine::GameObject> go = EngineExtend::AddChild(parent->gameObject(), "WidgetClone", false);
  if (!go) return;
  Ref<NUIClone> clone = go->AddComponent<NUIClone>();
  if (!clone) return;
  clone->set_depth(w.depth());
  clone->set_width(w.width());
  clone->set_height(w.height());
  engine::Transform* t = go->transform();
  t->set_localPosition(from->localPosition());
  t->set_localScale(from->localScale());
  t->set_localEulerAngles(from->localEulerAngles());
  clone->set_Widget(&w);
  toolkit::TweenAlpha::Begin(go.Get(), kFadeTime, 0);
  // The same time as the fade, so the clone goes when its alpha reaches 0.
  EngineExtend::Destruct(go.Get(), kFadeTime);
}

void WidgetShadow::LateUpdate() {
  toolkit::Widget* w = widget.Get();
  if (!w) return;
  const float dt = engine::Time::deltaTime();
  // The frame that finds the interval passed adds no time. With interval 0.1 and frames of 0.04,
  // delta goes 0.04, 0.08, 0.12 and the fourth frame checks for a move. A widget that stood still
  // also resets delta, so the next check is a full interval away.
  if (delta > interval) {
    delta = 0;
    const std::uint64_t now = w->transform()->changeCount();
    if (now != seenChange_) {
      seenChange_ = now;
      Leave(*w);
    }
  } else {
    delta += dt;
  }
  // A limit that starts at 0 never enters this branch. One that counts down to 0 or below asks for
  // removal once, because the outer test fails from then on.
  if (lifeTime > 0) {
    lifeTime -= dt;
    if (lifeTime <= 0) EngineExtend::Destruct(this);
  }
}

// ---- change marker

void WidgetAnimationChange::Start() { target = GetComponent<toolkit::Widget>(); }

void WidgetAnimationChange::Update() {
  if (toolkit::Widget* w = target.Get()) w->MarkAsChanged();
}

}  // namespace orlith
