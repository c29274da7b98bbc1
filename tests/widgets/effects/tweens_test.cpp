// The fade, move and uv-rectangle tweeners over stepped frames: the starts on
// active and inactive objects, the ends that switch objects off, the fade's
// target lookup, and a fresh uv-rectangle tweener landing on its end.

#include "widgets/effects/tweens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects_fixture.h"
#include "platform/engine/light.h"
#include "platform/engine/renderer.h"
#include "widgets/effects/sprite_widgets.h"

namespace orlith::testing {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// The tests start a tweener through its Begin, then step the player; a few call Sample or
// set_value directly to check one value without running any frames.
class Tweens : public EffectsFixture {
 protected:
  toolkit::testing::QuadWidget* Quad() { return MakeWidget(panel->transform(), {0, 0}, 8, 8); }
  // A quarter second is exact in binary, so four steps add up to a one-second run without
  // rounding: two steps are its middle, and three more end a quarter second past it.
  void Steps(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) player.Step(dt);
  }
  // A curve that runs to 1.5 at the middle: eased factors overshoot.
  static engine::AnimationCurve Overshoot() {
    return engine::AnimationCurve{engine::Keyframe(0, 0), engine::Keyframe(0.5f, 1.5f), engine::Keyframe(1, 1)};
  }
};

TEST_F(Tweens, HidingFromAPartialAlphaEndsSwitchedOff) {
  auto* w = Quad();
  w->set_alpha(0.4f);
  TweenFade* t = TweenFade::Begin(w->gameObject(), false, 1, 0);
  ASSERT_NE(t, nullptr);
  // The fade starts from the alpha the widget has now, not from 1, so hiding a half-faded widget
  // does not make it jump.
  EXPECT_FLOAT_EQ(t->from, 0.4f);
  EXPECT_FLOAT_EQ(t->to, 0);
  player.Step(0);  // the run's start
  Steps(2);
  // Halfway from 0.4 to 0 is 0.2. The object must stay active until the end, as switching it off
  // earlier would cut the fade short.
  EXPECT_NEAR(w->alpha(), 0.2f, 1e-4);
  EXPECT_TRUE(w->gameObject()->activeSelf());
  // These steps pass the end of the run: alpha stops at exactly 0, then both the object and the
  // tweener are off.
  Steps(3);
  EXPECT_EQ(w->alpha(), 0);
  EXPECT_FALSE(w->gameObject()->activeSelf());
  EXPECT_FALSE(t->enabled());
}

TEST_F(Tweens, ShowingAnInactiveObjectStartsFromZero) {
  auto* w = Quad();
  w->gameObject()->SetActive(false);
  TweenFade* t = TweenFade::Begin(w->gameObject(), true, 1, 0);
  // Begin itself switches the object on and sets alpha 0, before any frame has run, so the widget
  // cannot flash up at its old alpha.
  EXPECT_TRUE(w->gameObject()->activeSelf());
  EXPECT_EQ(w->alpha(), 0);
  EXPECT_EQ(t->from, 0);
  player.Step(0);
  Steps(2);
  EXPECT_NEAR(w->alpha(), 0.5f, 1e-4);
  Steps(3);
  EXPECT_EQ(w->alpha(), 1);
  EXPECT_TRUE(w->gameObject()->activeSelf());
}

TEST_F(Tweens, ADurationOfZeroLandsAtOnce) {
  auto* w = Quad();
  TweenFade* t = TweenFade::Begin(w->gameObject(), false, 0, 0);
  // With no duration the end value, the switched-off tweener and the inactive object are all in
  // place when Begin returns; no step is needed.
  EXPECT_EQ(w->alpha(), 0);
  EXPECT_FALSE(t->enabled());
  EXPECT_FALSE(w->gameObject()->activeSelf());
  // Hiding an inactive object leaves it off, at alpha 0, also with a duration.
  t = TweenFade::Begin(w->gameObject(), false, 1, 0);
  EXPECT_FALSE(w->gameObject()->activeSelf());
  EXPECT_FALSE(t->enabled());
}

TEST_F(Tweens, AnOvershootingCurveClampsTheFadeNotTheMove) {
  auto* w = Quad();
  w->set_alpha(0.4f);
  TweenFade* fade = TweenFade::Begin(w->gameObject(), true, 1, 0);
  fade->animationCurve = Overshoot();
  fade->Sample(0.5f, false);
  // At the middle the curve gives 1.5, so the unclamped fade would be 0.4 + 0.6 * 1.5 = 1.3. Alpha
  // has to stop at 1.
  EXPECT_FLOAT_EQ(w->alpha(), 1.0f);

  auto* m = Quad();
  // The positions are set on the component before Begin, which uses the TweenMove already on the
  // object.
  m->gameObject()->AddComponent<TweenMove>()->inPos = {10, 0, 0};
  TweenMove* move = TweenMove::Begin(m->gameObject(), true, 1, 0);
  move->animationCurve = Overshoot();
  move->Sample(0.5f, false);
  // The move keeps the overshoot: 1.5 times the way from 0 to 10 is 15, beyond inPos.
  EXPECT_NEAR(m->transform()->localPosition().x, 15.0f, 1e-4);
}

TEST_F(Tweens, MovingOutAnInactiveObjectPlacesItHidden) {
  auto* w = Quad();
  TweenMove* t = w->gameObject()->AddComponent<TweenMove>().Get();
  t->inPos = {0, 0, 0};
  t->outPos = {0, -20, 0};
  w->gameObject()->SetActive(false);
  // Moving out something already hidden needs no run: Begin puts it at outPos at once and leaves
  // it inactive, so a later move in starts from the right place.
  TweenMove::Begin(w->gameObject(), false, 0.5f, 0);
  ExpectNear(w->transform()->localPosition(), {0, -20, 0});
  EXPECT_FALSE(w->gameObject()->activeSelf());
  // Moving in from there switches it on and runs to inPos.
  TweenMove::Begin(w->gameObject(), true, 0.5f, 0);
  EXPECT_TRUE(w->gameObject()->activeSelf());
  player.Step(0);
  Steps(1);
  // One step of 0.25 is half of the 0.5 second run, so y is halfway from -20 to 0.
  ExpectNear(w->transform()->localPosition(), {0, -10, 0});
  Steps(1);
  ExpectNear(w->transform()->localPosition(), {0, 0, 0});
  EXPECT_TRUE(w->gameObject()->activeSelf());
}

TEST_F(Tweens, AMoveInToTheHiddenPositionEndsSwitchedOff) {
  auto* w = Quad();
  TweenMove* t = w->gameObject()->AddComponent<TweenMove>().Get();
  t->inPos = t->outPos = {3, 4, 0};
  TweenMove::Begin(w->gameObject(), true, 0, 0);
  ExpectNear(w->transform()->localPosition(), {3, 4, 0});
  // Ending at outPos switches the object off even when the move was started as a move in. With
  // both positions equal, the hidden one wins.
  EXPECT_FALSE(w->gameObject()->activeSelf());
}

TEST_F(Tweens, AFreshRectTweenReadsItsStartAndLandsOnItsEnd) {
  auto* tex = MakeWidget<toolkit::TextureWidget>(panel->transform(), {0, 0}, 8, 8);
  tex->set_uvRect({0.25f, 0, 0.5f, 1});
  TweenRect* t = TweenRect::Begin(tex->gameObject(), 0, {0, 0.5f, 1, 0.5f});
  // The start is read from the widget's current rectangle, here x = 0.25, before the end is
  // written over it.
  EXPECT_EQ(t->from.x, 0.25f);
  EXPECT_EQ(tex->uvRect().y, 0.5f);
  EXPECT_EQ(tex->uvRect().height, 0.5f);
  EXPECT_FALSE(t->enabled());

  NUISpriteUV* uv = MakeSprite<NUISpriteUV>({0, 0}, 8, 8);
  uv->set_uvRect({0, 0, 1, 1});
  TweenRect* s = TweenRect::Begin(uv->gameObject(), 1, {1, 1, 2, 2});
  player.Step(0);
  Steps(2);
  // Each component is eased by itself: x runs from 0 to 1 and is 0.5 halfway, the width runs from
  // 1 to 2 and is 1.5.
  EXPECT_NEAR(uv->uvRect().x, 0.5f, 1e-4);
  EXPECT_NEAR(uv->uvRect().width, 1.5f, 1e-4);
  EXPECT_EQ(s->from.width, 1.0f);

  // Nothing to animate: the zero rectangle, nothing written.
  auto* quad = Quad();
  TweenRect* none = TweenRect::Begin(quad->gameObject(), 0, {1, 1, 1, 1});
  EXPECT_EQ(none->value().width, 0);
  EXPECT_FALSE(none->utex);
  EXPECT_FALSE(none->sprite);
}

// Which target a fade writes, by what the object carries.
TEST_F(Tweens, TheFadeLooksItsTargetUpInOrder) {
  struct Case {
    const char* name;
    std::function<void(GameObject*)> dress;
    std::function<float(GameObject*)> read;
  };
  // The search has to include inactive children, as the last case puts its widget on a child that
  // is switched off.
  const auto widgetAlpha = [](GameObject* go) { return go->GetComponentInChildren<toolkit::Widget>(true)->alpha(); };
  const auto srAlpha = [](GameObject* go) { return go->GetComponent<engine::SpriteRenderer>()->color().a; };
  const Case cases[] = {
      {"widget", [](GameObject* go) { go->AddComponent<toolkit::testing::QuadWidget>(); }, widgetAlpha},
      {"sprite renderer before a light",
       [](GameObject* go) {
         go->AddComponent<engine::SpriteRenderer>();
         // Both components are present and the renderer's alpha is the one read back, so the case
         // fails if the light is found first.
         go->AddComponent<engine::Light>();
       },
       srAlpha},
      {"light",
       [](GameObject* go) { go->AddComponent<engine::Light>()->set_intensity(2); },
       [](GameObject* go) { return go->GetComponent<engine::Light>()->intensity() / 2; }},
      {"renderer's own material",
       [](GameObject* go) {
         go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(engine::Material::Create());
         auto child = GameObject::Create("child");
         child->transform()->SetParent(go->transform(), false);
         // The child widget is a decoy: the object's own material has to be chosen before anything
         // below it.
         child->AddComponent<toolkit::testing::QuadWidget>();
       },
       [](GameObject* go) { return go->GetComponent<engine::MeshRenderer>()->material()->color().a; }},
      {"a widget below",
       [](GameObject* go) {
         auto child = GameObject::Create("child");
         child->transform()->SetParent(go->transform(), false);
         child->SetActive(false);
         child->AddComponent<toolkit::testing::QuadWidget>();
       },
       widgetAlpha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> go = GameObject::Create(c.name);
    go->transform()->SetParent(panel->transform(), false);
    // The target must be on the object before set_value, because the lookup happens there once and
    // mCached then marks it as done.
    c.dress(go.Get());
    TweenFade* t = go->AddComponent<TweenFade>().Get();
    t->set_value(0.25f);
    // The light case starts at intensity 2, so a value of 0.25 gives 0.5, and its reader divides
    // by 2 again to get the same 0.25.
    EXPECT_FLOAT_EQ(c.read(go.Get()), 0.25f);
    EXPECT_TRUE(t->mCached);
  }
}

TEST_F(Tweens, ALightFadesByItsIntensityAndStaysOn) {
  Ref<GameObject> go = GameObject::Create("light");
  go->AddComponent<engine::Light>()->set_intensity(3);
  TweenFade* t = TweenFade::Begin(go.Get(), false, 0, 0);
  // A light has no alpha, so its starting intensity is kept as the base and the fade is a share of
  // it: share 1 is 3, share 0 is 0. Unlike a hidden widget, its object stays active.
  EXPECT_FLOAT_EQ(t->mBaseIntensity, 3);
  EXPECT_FLOAT_EQ(t->from, 1);  // a light reads as 1
  EXPECT_EQ(go->GetComponent<engine::Light>()->intensity(), 0);
  EXPECT_TRUE(go->activeSelf());
}

}  // namespace
}  // namespace orlith::testing
