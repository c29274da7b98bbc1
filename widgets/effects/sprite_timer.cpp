/*
 * Runs a cooldown display by laying a second sprite over the target and shrinking or fading it
 * from the real time elapsed. Begin finds or adds the timer component and records the start; Start
 * then builds the overlay once, and Update redraws it until the time is up. The button's original
 * look is kept in the timer while it is borrowed, so the ways out after set-up go through
 * RestoreButton before the component is destroyed.
 */
#include "widgets/effects/sprite_timer.h"

#include <cmath>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/registrar.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Color;
using engine::Ref;
using Type = toolkit::BasicSprite::Type;

ENGINE_DEFINE_TYPE(NUISpriteTimer, "Orlith.NUISpriteTimer", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIWinButton, "Orlith.NUIWinButton", "Orlith.Widgets")

ENGINE_REFLECT(NUISpriteTimer) {
  // Scene files carry the settings; scripts see only the two statics.
  r.Field("target", &NUISpriteTimer::target, engine::Visibility::Private);
  r.Field("time", &NUISpriteTimer::time, engine::Visibility::Private);
  r.Field("intValue", &NUISpriteTimer::intValue, engine::Visibility::Private);
  r.StaticMethod("Begin", &NUISpriteTimer::Begin);
  // The cast picks the static overload; the member End() has the same name.
  r.StaticMethod("End", static_cast<void (*)(engine::Component*)>(&NUISpriteTimer::End));
}

ENGINE_REFLECT(NUIWinButton) {}

namespace {

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// Alpha is halved too, so callers that want only the colour dimmed set the alpha again afterwards.
Color Halved(Color c) { return {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f}; }

bool SameColor(Color a, Color b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

}  // namespace

void NUISpriteTimer::Begin(toolkit::Sprite* sprite, float time, float passTime) {
  // The negated comparison also turns away NaN times.
  if (!sprite || sprite->destroyed() || !(time > passTime)) return;
  Ref<NUISpriteTimer> t = sprite->GetComponent<NUISpriteTimer>();
  // A timer already on the object is reused: its start and length are replaced, while an overlay
  // already built stays.
  if (!t) t = sprite->gameObject()->AddComponent<NUISpriteTimer>();
  if (!t) return;
  t->target = Ref<toolkit::Sprite>(sprite);
  // With time 10 and passTime 4 the start lies 4 seconds back, so a full wipe opens at 0.6.
  t->beginTime = Now() - passTime;
  t->time = time;
  t->begun_ = true;
}

void NUISpriteTimer::End(engine::Component* component) {
  if (!component || component->destroyed()) return;
  if (Ref<NUISpriteTimer> t = component->GetComponent<NUISpriteTimer>()) t->End();
}

void NUISpriteTimer::RestoreButton() {
  // The reference doubles as the "button is borrowed" flag; clearing it below makes a second call
  // do nothing.
  if (!enabelBtn) return;
  enabelBtn->disabledSprite = btnDisabledSprite;
  enabelBtn->disabledColor = btnDisabledColor;
  enabelBtn->set_isEnabled(true);
  enabelBtn = {};
}

void NUISpriteTimer::End() {
  ended_ = true;  // an End before the set-up: the set-up does not run
  RestoreButton();
  if (timer) engine::Destroy(timer->gameObject());
  engine::Destroy(this);
}

void NUISpriteTimer::Start() {
  if (!ended_) SetUp();
}

void NUISpriteTimer::SetUp() {
  if (!target) target = GetComponent<toolkit::Sprite>();
  if (!target || !target->GetAtlasSprite()) {
    engine::Destroy(this);
    return;
  }
  toolkit::Sprite* t = target.Get();
  // Without a Begin call, as for a timer loaded from a scene, the countdown starts here.
  if (!begun_) beginTime = Now();
  timer = ToolkitExtend::AddWidget<toolkit::Sprite>(t->gameObject(), "sprite_timer");
  toolkit::Sprite* o = timer.Get();
  if (!o) {
    engine::Destroy(this);
    return;
  }
  o->set_atlas(t->atlas());
  o->set_depth(t->depth());
  o->set_width(t->width());
  o->set_height(t->height());
  o->set_pivot(t->pivot());
  o->transform()->set_localPosition({0, 0, 0});

  Ref<toolkit::Button> button = t->GetComponent<toolkit::Button>();
  // A button that is already disabled is not taken over, so the end of the cooldown does not
  // enable it.
  if (button && button->enabled() && button->isEnabled()) {
    enabelBtn = button;
    btnDisabledSprite = button->disabledSprite;
    btnDisabledColor = button->disabledColor;
    if (btnDisabledSprite.empty()) {
      o->set_spriteName(t->spriteName());
    } else {
      o->set_spriteName(btnDisabledSprite);
      button->disabledSprite = button->normalSprite();
    }
    // When the disabled tint matches the normal one the overlay would not stand out, so it gets
    // half the colour at the original alpha.
    if (SameColor(btnDisabledColor, button->defaultColor())) {
      o->set_color(Halved(btnDisabledColor));
      o->set_alpha(btnDisabledColor.a);
    } else {
      o->set_color(btnDisabledColor);
      button->disabledColor = button->defaultColor();
    }
    // Comes after the look has been swapped, so the button enters its disabled state with the
    // normal sprite and colour already in place.
    button->set_isEnabled(false);
  } else {
    enabelBtn = {};
    o->set_spriteName(t->spriteName());
    o->set_color(Halved(t->color()));
    o->set_alpha(t->alpha());
  }

  const Type type = t->type();
  if (type == Type::Sliced || type == Type::Tiled || type == Type::Advanced) {
    intValue = o->alpha();
    o->set_type(type);
  } else {
    // A sprite already filled to 0.5 starts its wipe there instead of jumping to a full circle.
    intValue = type == Type::Filled ? t->fillAmount() : 1.0f;
    o->set_type(Type::Filled);
    o->set_fillDirection(toolkit::BasicSprite::FillDirection::Radial360);
    o->set_fillAmount(intValue);
  }
}

void NUISpriteTimer::Update() {
  if (!timer) {
    // Also when a script destroyed the overlay: a live button comes back.
    RestoreButton();
    engine::Destroy(this);
    return;
  }
  const float elapsed = Now() - beginTime;
  // Leaving here first means the divisions below run with a time above the elapsed seconds, so a
  // zero time is not divided by.
  if (elapsed >= time) {
    End();
    return;
  }
  toolkit::Sprite* o = timer.Get();
  if (o->type() == Type::Filled) {
    o->set_fillAmount(intValue * (time - elapsed) / time);
  } else {
    // The fifth power holds the overlay back and then drops it: 97% of the alpha is left at half
    // time, 41% at nine tenths.
    o->set_alpha(intValue * (1.0f - std::pow(elapsed / time, 5.0f)));
  }
}

void NUISpriteTimer::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType(), "UISpriteTimer", "Engine.Behaviour");
  r.EndClass();
}

void NUIWinButton::OnRefreshCD() {
  const float cd = refreshCD();
  if (!(cd > 0)) return;
  if (Ref<toolkit::Sprite> sprite = GetComponent<toolkit::Sprite>()) NUISpriteTimer::Begin(sprite.Get(), cd, 0);
}

}  // namespace orlith
