// Hit words, pop-up tips and pulsing widgets over stepped frames: the label a hit
// word makes and its timeline, a unit without a parent, the tip stack (sizes,
// pushing, clicks, relinking), the pulse's sizes and its copy, and Begin from Lua.

#include "game/effects/hit_words.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/tween/tween.h"
#include "tests/game/game_fixture.h"
#include "widgets/layout/mouse_event_forward.h"

namespace orlith {
namespace {

using engine::Ref;
using engine::Vector3;

// Checks hit words, pop-up tips and pulsing widgets by stepping a player with chosen time steps
// and reading labels, transforms, sizes and tweens. Types must be registered before a component is
// added, so the fixtures here call this in their set-up. Tips are chained through mPrev and mNext
// from a static newest tip, which their fixture clears before and after each test. The last test
// creates words through the script binding and follows them to their end.
void EnsureTypes() {
  toolkit::EnsureToolkitTypes();
  engine::EnsureRegistered<HitWordEffect, PopItemTip, TipEffect, MouseEventForward, tween::Tween>();
}

// A unit at (10, 20) under a map object. The word becomes a child of the map, beside the unit, so
// the parent is needed for a word to appear at all.
class HitWords : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTypes();
    map = engine::GameObject::Create("map");
    unit = engine::GameObject::Create("unit");
    unit->transform()->SetParent(map->transform(), false);
    unit->transform()->set_localPosition(Vector3(10, 20, 0));
  }
  Ref<HitWordEffect> Word(int32_t depth = 100) {
    return HitWordEffect::Begin(unit->transform(), "-25", engine::Color(1, 0, 0, 1), engine::Color(1, 1, 0, 1),
                                depth);
  }

  engine::Player player;
  Ref<engine::GameObject> map, unit;
};

TEST_F(HitWords, BeginMakesAnOutlinedGradientLabelBesideTheUnit) {
  Ref<HitWordEffect> word = Word();
  ASSERT_TRUE(word);
  Ref<toolkit::Label> label = word->GetComponent<toolkit::Label>();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->gameObject()->name(), "HitWord");
  EXPECT_EQ(label->transform()->parent(), map->transform());
  // The label lies 20 above the depth passed in: 100 gives 120.
  EXPECT_EQ(label->depth(), 120);
  EXPECT_EQ(label->text(), "-25");
  EXPECT_EQ(label->fontSize(), 40);
  EXPECT_EQ(label->overflowMethod(), toolkit::Label::Overflow::ResizeFreely);
  EXPECT_TRUE(label->supportEncoding());
  EXPECT_TRUE(label->applyGradient());
  // The first colour argument is the bottom of the gradient and the second is the top.
  EXPECT_EQ(label->gradientBottom(), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(label->gradientTop(), engine::Color(1, 1, 0, 1));
  EXPECT_EQ(label->maxLineCount(), 1);
  EXPECT_EQ(label->effectStyle(), toolkit::Label::Effect::Outline);
  EXPECT_EQ(label->effectColor(), engine::Color(0, 0, 0, 1));
  EXPECT_EQ(label->effectDistance(), engine::Vector2(0.5f, 0.5f));
  // The height measured before the text: an empty label's.
  Ref<toolkit::Label> empty = engine::GameObject::Create("e")->AddComponent<toolkit::Label>();
  empty->set_fontSize(40);
  // Begin measures the label before it sets the text, so the expected offset comes from an empty
  // label of the same font size and not from the printed "-25".
  const float h = empty->printedSize().y;
  EXPECT_EQ(label->transform()->localPosition(), Vector3(10, 20 + h + 70, 0));
}

TEST_F(HitWords, NoneForAGoneUnitOrOneWithoutParent) {
  Ref<engine::GameObject> root = engine::GameObject::Create("root");
  engine::LogCapture log;
  EXPECT_FALSE(HitWordEffect::Begin(root->transform(), "x", {}, {}, 0));
  // Read before the destroyed and null units are tried, so the one warning belongs to the unit
  // without a parent.
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  EXPECT_EQ(root->transform()->childCount(), 0);
  engine::DestroyImmediate(unit);
  EXPECT_FALSE(HitWordEffect::Begin(unit->transform(), "x", {}, {}, 0));
  EXPECT_FALSE(HitWordEffect::Begin(nullptr, "x", {}, {}, 0));
  EXPECT_EQ(map->transform()->childCount(), 0);
}

TEST_F(HitWords, PopsRisesFadesAndDies) {
  Ref<HitWordEffect> word = Word();
  // A reference to the object tests false once the object is destroyed, which is how the end of
  // the word is seen below.
  Ref<engine::GameObject> go(word->gameObject());
  const Vector3 start = go->transform()->localPosition();
  const float dt = 0.05f;
  float t = 0;
  const auto until = [&](float end) {
    // The half step absorbs rounding in the summed time. With steps of 0.05, until(0.15f) makes
    // exactly three steps, even if the sum lands slightly under 0.15.
    while (t + dt / 2 < end) {
      player.Step(dt);
      t += dt;
    }
  };
  until(0.15f);
  const float mid = go->transform()->localScale().x;
  EXPECT_GT(mid, 1.0f);
  EXPECT_LT(mid, 1.5f);
  until(0.45f);
  EXPECT_EQ(go->transform()->localScale(), Vector3::one);
  EXPECT_EQ(go->transform()->localPosition(), start);
  // The rise counts from the frame after the wait, so the word dies at 1.3 s
  // a step short of the end: 0.65 of the 0.7 s at this pace.
  until(1.25f);
  ASSERT_TRUE(go);
  // The rise covers 60 units in 0.7 s while alpha falls from 1 to 0. After 0.65 s that is about
  // 55.7 units up and an alpha of about 0.07.
  EXPECT_NEAR(go->transform()->localPosition().y, start.y + 60 * 0.65f / 0.7f, 1e-3f);
  EXPECT_NEAR(word->GetComponent<toolkit::Label>()->alpha(), 1 - 0.65f / 0.7f, 1e-3f);
  until(1.35f);
  EXPECT_FALSE(go);
}

// Disabling the component is enough to remove the whole object, so a word cannot stay on the map
// with its timeline stopped.
TEST_F(HitWords, ADisableDestroysTheWord) {
  Ref<HitWordEffect> word = Word();
  Ref<engine::GameObject> go(word->gameObject());
  player.Step(0.1f);
  word->set_enabled(false);
  player.Step(0.1f);
  EXPECT_FALSE(go);
}

// ---- tips

class Tips : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTypes();
    // The newest tip is static; one left from an earlier test would be linked as the older
    // neighbour of the first tip made here.
    PopItemTip::_Last = {};
    root = engine::GameObject::Create("tips");
  }
  void TearDown() override { PopItemTip::_Last = {}; }
  // A tip as the template holds it: inactive, a background with its click
  // forwarder, a label with its text.
  Ref<PopItemTip> Tip(const std::string& text = "Gold x100") {
    Ref<engine::GameObject> go = engine::GameObject::Create("tip");
    // Activation links the tip to the newest one, so the object is kept inactive while its parts
    // are built and assigned.
    go->SetActive(false);
    go->transform()->SetParent(root->transform(), false);
    Ref<engine::GameObject> bg = engine::GameObject::Create("bg");
    bg->transform()->SetParent(go->transform(), false);
    Ref<toolkit::Sprite> sprite = bg->AddComponent<toolkit::Sprite>();
    bg->AddComponent<MouseEventForward>();
    Ref<engine::GameObject> lbl = engine::GameObject::Create("lbl");
    lbl->transform()->SetParent(go->transform(), false);
    Ref<toolkit::Label> label = lbl->AddComponent<toolkit::Label>();
    label->set_overflowMethod(toolkit::Label::Overflow::ResizeFreely);
    label->set_text(text);
    Ref<PopItemTip> tip = go->AddComponent<PopItemTip>();
    tip->mBg = sprite;
    tip->mLbl = label;
    go->SetActive(true);
    return tip;
  }
  static float Y(const Ref<PopItemTip>& t) { return t->cacheTranform()->localPosition().y; }

  engine::Player player;
  Ref<engine::GameObject> root;
};

TEST_F(Tips, BackgroundFitsTheLabelAndTheTipRisesFromBelow) {
  Ref<PopItemTip> tip = Tip();
  // A step of zero time runs the first frame without advancing the rise, so the start position can
  // be read exactly.
  player.Step(0.0f);
  const engine::Vector2 printed = tip->mLbl->printedSize();
  // The printed size is cut to whole units before the margins are added: a text of 100.7 x 40.2
  // would give a background of 324 x 55.
  EXPECT_EQ(tip->mBg->width(), static_cast<int32_t>(printed.x) + 224);
  EXPECT_EQ(tip->mBg->height(), static_cast<int32_t>(printed.y) + 15);
  EXPECT_EQ(Y(tip), -300);
  EXPECT_TRUE(tween::Tween::Find(tip->gameObject(), tween::Kind::Move));
  for (int i = 0; i < 20; ++i) player.Step(0.05f);
  EXPECT_NEAR(Y(tip), 0, 1e-3f);
}

TEST_F(Tips, AnOlderTipIsPushedAboveTheNewerOneAndLosesItsRise) {
  Ref<PopItemTip> older = Tip();
  Ref<PopItemTip> newer = Tip();
  EXPECT_EQ(older->mNext, newer);
  EXPECT_EQ(newer->mPrev, older);
  EXPECT_EQ(PopItemTip::_Last, newer);
  player.Step(0.0f);
  // The first step has already fitted the backgrounds to their labels, so heights set now are
  // kept. With both at 35 the expected distance is 38, which leaves a gap of 3.
  older->mBg->set_height(35);
  newer->mBg->set_height(35);
  player.Step(0.02f);
  EXPECT_FLOAT_EQ(Y(older) - Y(newer), 38);
  // A pushed tip must lose its own move tween, which would otherwise pull it back towards 0 and
  // into the newer tip.
  EXPECT_FALSE(tween::Tween::Find(older->gameObject(), tween::Kind::Move));
  ASSERT_TRUE(tween::Tween::Find(newer->gameObject(), tween::Kind::Move));
  for (int i = 0; i < 20; ++i) player.Step(0.05f);
  // The newer one overshoots and settles; the older keeps the highest push.
  EXPECT_NEAR(Y(newer), 0, 1e-3f);
  // Pushing works upwards only. The newer tip overshoots 0 and comes back, while the older one
  // stays where the overshoot put it, above the resting distance of 38.
  EXPECT_GT(Y(older), 38);
}

TEST_F(Tips, DismissedAfterShowTimeOrByAClick) {
  Ref<PopItemTip> tip = Tip();
  // Set before the first step. The fade then runs from 1 s to 1.5 s: the tip still exists at 1.4 s
  // and is gone at 1.6 s.
  tip->showTime = 1;
  tip->fadeTime = 0.5f;
  Ref<engine::GameObject> go(tip->gameObject());
  player.Step(0.0f);
  for (int i = 0; i < 14; ++i) player.Step(0.1f);  // 1.4 s: fading since 1 s
  ASSERT_TRUE(go);
  for (int i = 0; i < 2; ++i) player.Step(0.1f);
  EXPECT_FALSE(go);

  Ref<PopItemTip> clicked = Tip();
  Ref<engine::GameObject> cgo(clicked->gameObject());
  clicked->showTime = 1;
  clicked->fadeTime = 2;
  player.Step(0.0f);
  player.Step(0.5f);
  // The click at 0.5 s starts a fade of 2 s, which ends at 2.5 s. The checks at 2.4 s and 2.6 s
  // enclose that moment; a dismissal still pending at 1 s would restart the fade and keep the tip
  // until 3 s.
  clicked->mBg->GetComponent<MouseEventForward>()->OnClick();
  // The pending dismissal is cancelled: at 1 s nothing starts over the fade.
  for (int i = 0; i < 19; ++i) player.Step(0.1f);
  ASSERT_TRUE(cgo);
  for (int i = 0; i < 2; ++i) player.Step(0.1f);
  EXPECT_FALSE(cgo);
}

TEST_F(Tips, DestroyingTheMiddleTipLinksTheOuterTwo) {
  Ref<PopItemTip> a = Tip("a"), b = Tip("b"), c = Tip("c");
  engine::DestroyImmediate(b->gameObject());
  EXPECT_EQ(a->mNext, c);
  EXPECT_EQ(c->mPrev, a);
  engine::DestroyImmediate(c->gameObject());
  EXPECT_FALSE(a->mNext);
  // The newest gone: the next tip starts a fresh stack.
  Ref<PopItemTip> d = Tip("d");
  // The first tip is still alive, yet the new one does not link to it: removing the newest tip
  // does not hand its place back to the one before.
  EXPECT_FALSE(d->mPrev);
}

TEST_F(Tips, ATipWithoutBackgroundOrLabelDoesNothing) {
  Ref<engine::GameObject> go = engine::GameObject::Create("bare");
  go->transform()->SetParent(root->transform(), false);
  // The object is already active, so the component starts without its two parts. It warns once
  // over five steps, and the position stays at zero instead of the usual start of -300.
  Ref<PopItemTip> tip = go->AddComponent<PopItemTip>();
  engine::LogCapture log;
  for (int i = 0; i < 5; ++i) player.Step(0.1f);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  EXPECT_EQ(go->transform()->localPosition(), Vector3::zero);
  EXPECT_FALSE(tween::Tween::Find(go.Get(), tween::Kind::Move));
}

// ---- pulse

class Pulse : public ::testing::Test {
 protected:
  void SetUp() override { EnsureTypes(); }
  engine::Player player;
};

// The widget starts at alpha 0 with its size stored as the base, then grows by up to 30 percent as
// alpha rises. At full it leaves a copy at the grown size and returns to the base for a short
// rest.
TEST_F(Pulse, GrowsWithItsAlphaAndLeavesACopyAtFull) {
  Ref<engine::GameObject> parent = engine::GameObject::Create("panel");
  Ref<engine::GameObject> go = engine::GameObject::Create("hint");
  go->transform()->SetParent(parent->transform(), false);
  Ref<toolkit::Sprite> w = go->AddComponent<toolkit::Sprite>();
  w->set_width(100);
  w->set_height(40);
  Ref<TipEffect> fx = go->AddComponent<TipEffect>();
  player.Step(0.0f);
  EXPECT_EQ(w->alpha(), 0);
  EXPECT_EQ(fx->iw, 100);
  EXPECT_EQ(fx->ih, 40);
  // One step of 0.5 at strength 8: alpha 1 - (1 - 0.008)^ms; pick the ms that give 0.5.
  w->set_alpha(0.5f);
  // Strength 0 makes the step 1 - 1^ms = 0, so alpha stays at 0.5 and the size can be checked
  // exactly: 100 x 1.15 = 115 and 40 x 1.15 = 46.
  fx->strength = 0;  // the value stays
  player.Step(0.01f);
  EXPECT_EQ(w->width(), 115);
  EXPECT_EQ(w->height(), 46);
  fx->strength = 8;
  int frames = 0;
  int lastWidth = 0, lastHeight = 0;
  while (fx->time <= 0 && frames < 200) {
    // The size is saved before each step because the step that ends the growth also resets the
    // widget. The saved pair is therefore the size the copy must have. The limit of 200 frames
    // ends the loop if the pulse never completes.
    lastWidth = w->width();
    lastHeight = w->height();
    player.Step(1.0f / 60);
    ++frames;
  }
  ASSERT_GT(fx->time, 0);
  EXPECT_EQ(w->alpha(), 0);
  EXPECT_EQ(w->width(), 100);
  EXPECT_EQ(w->height(), 40);
  ASSERT_EQ(parent->transform()->childCount(), 2);
  Ref<engine::GameObject> copy(parent->transform()->GetChild(1)->gameObject());
  Ref<toolkit::Widget> cw = copy->GetComponent<toolkit::Widget>();
  ASSERT_TRUE(cw);
  EXPECT_EQ(cw->width(), lastWidth);
  EXPECT_EQ(cw->height(), lastHeight);
  // Full size would be 130 x 52; the bounds allow for a last frame just short of full alpha.
  EXPECT_GE(cw->width(), 128);
  EXPECT_GE(cw->height(), 51);
  // Rest 0.3 s with no growth, the copy gone at 0.5 s.
  for (int i = 0; i < 17; ++i) player.Step(1.0f / 60);
  EXPECT_EQ(w->width(), 100);
  for (int i = 0; i < 15; ++i) player.Step(1.0f / 60);
  EXPECT_FALSE(copy);
  EXPECT_GT(w->width(), 100);
}

TEST_F(Pulse, WithoutAWidgetNothingLoggedOnce) {
  Ref<engine::GameObject> go = engine::GameObject::Create("plain");
  // Capture begins before the component is added, so a warning given on adding would count as
  // well.
  engine::LogCapture log;
  go->AddComponent<TipEffect>();
  for (int i = 0; i < 5; ++i) player.Step(0.1f);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

// ---- script face

class HitWordsLua : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
  }
};

TEST_F(HitWordsLua, BeginWithFiveOrSixArguments) {
  Ref<engine::GameObject> map = engine::GameObject::Create("map");
  Ref<engine::GameObject> unit = engine::GameObject::Create("unit");
  unit->transform()->SetParent(map->transform(), false);
  SetGlobal("unit", unit->transform());
  Run("w = Orlith.HitWordEffect.Begin(unit, 'crit', Color(1, 0, 0, 1), Color(1, 1, 1, 1), 5)");
  Run("w6 = Orlith.HitWordEffect.Begin(unit, 'big', Color(1, 0, 0, 1), Color(1, 1, 1, 1), 5, 60)");
  // The unit is child 0, and the two words follow it in the order of the calls.
  ASSERT_EQ(map->transform()->childCount(), 3);
  Ref<toolkit::Label> five = map->transform()->GetChild(1)->gameObject()->GetComponent<toolkit::Label>();
  Ref<toolkit::Label> six = map->transform()->GetChild(2)->gameObject()->GetComponent<toolkit::Label>();
  // Without a sixth argument the font size is 40. The depth of 5 becomes 25, as it does from C++.
  EXPECT_EQ(five->fontSize(), 40);
  EXPECT_EQ(five->depth(), 25);
  EXPECT_EQ(six->fontSize(), 60);
  EXPECT_EQ(Eval("w.gameObject.name"), "HitWord");
  // 1.4 s is past the 1.3 s a word lives, so the unit alone remains under the map.
  for (int i = 0; i < 14; ++i) player_.Step(0.1f);
  EXPECT_EQ(map->transform()->childCount(), 1);
  // Too few arguments and a number in place of a colour are reported as script errors with
  // different texts.
  EXPECT_NE(ErrorOf("Orlith.HitWordEffect.Begin(unit, 'x')").find("arguments"), std::string::npos);
  EXPECT_NE(ErrorOf("Orlith.HitWordEffect.Begin(unit, 'x', 1, Color(1, 1, 1, 1), 5)").find("expected"),
            std::string::npos);
}

}  // namespace
}  // namespace orlith
