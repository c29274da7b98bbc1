/*
 * Starts tweens on real game objects and checks the values they write to transforms, widgets and
 * an audio source. Begin takes the current value as the start, then the fixture's player steps
 * frames and the tests read the target back at known factors. Values in the middle of a run are
 * checked with a known curve, swapped in before stepping. Zero durations land inside Begin, and
 * one test only compares the fields of a template's copy.
 */
#include "platform/toolkit/tweeners/tween_kinds.h"

#include <gtest/gtest.h>

#include "../toolkit_fixture.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/template.h"
#include "platform/engine/transform.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Vector3;
using testing::QuadWidget;

class TweenKindsTest : public testing::ToolkitFixture {
 protected:
  // A quarter-second frame: a 1 s tween is half way after the start frame and two more.
  void Frames(int n) {
    // The first step only starts a new tween and leaves it at factor 0, so n steps move a 1 s
    // tween by (n - 1) / 4: three give 0.5, five give 1.
    for (int i = 0; i < n; ++i) player.Step(0.25f);
  }
  // A default-built curve passes the factor through, so expected values are plain interpolation
  // between from and to.
  static void Linear(Tweener* t) { t->animationCurve = engine::AnimationCurve(); }
};

TEST_F(TweenKindsTest, EachKindMovesItsValueFromTheCurrentOneToTheTarget) {
  Panel* panel = MakePanel();
  QuadWidget* w = MakeWidget(panel->transform(), {10, 20}, 8, 8);
  engine::GameObject* go = w->gameObject();
  // Set before Begin, which reads 0.2 as the starting alpha.
  w->set_alpha(0.2f);
  auto* source = go->AddComponent<engine::AudioSource>().Get();
  source->set_volume(1.0f);

  auto* pos = TweenPosition::Begin(go, 1, {30, 40, 0});
  auto* scale = TweenScale::Begin(go, 1, {3, 3, 3});
  auto* rot = TweenRotation::Begin(go, 1, engine::Quaternion::Euler({0, 0, 90}));
  auto* alpha = TweenAlpha::Begin(go, 1, 1.0f);
  auto* colour = TweenColor::Begin(go, 1, Color(0, 0, 1, 1));
  auto* volume = TweenVolume::Begin(go, 1, 0.0f);
  // The list type is spelled out because the pointers have different classes and deduction would
  // fail.
  for (Tweener* t : std::initializer_list<Tweener*>{pos, scale, rot, alpha, colour, volume}) Linear(t);
  EXPECT_EQ(pos->from, Vector3(10, 20, 0));
  EXPECT_EQ(alpha->from, 0.2f);
  EXPECT_EQ(volume->from, 1.0f);

  Frames(3);  // half way
  engine::Transform* tr = go->transform();
  EXPECT_EQ(tr->localPosition(), Vector3(20, 30, 0));
  EXPECT_EQ(tr->localScale(), Vector3(2, 2, 2));
  EXPECT_NEAR(tr->localEulerAngles().z, 45, 1e-3);
  // Half way from 0.2 to 1 is 0.2 + 0.8 * 0.5 = 0.6.
  EXPECT_NEAR(w->alpha(), 0.6f, 1e-6);  // the widget's colour alpha is the tweened one
  EXPECT_NEAR(w->color().r, 0.5f, 1e-6);
  EXPECT_NEAR(source->volume(), 0.5f, 1e-6);

  Frames(2);  // the end: every value lands exactly
  EXPECT_EQ(tr->localPosition(), Vector3(30, 40, 0));
  EXPECT_EQ(tr->localScale(), Vector3(3, 3, 3));
  EXPECT_NEAR(tr->localEulerAngles().z, 90, 1e-3);
  EXPECT_EQ(w->color(), Color(0, 0, 1, 1));
  EXPECT_EQ(source->volume(), 0.0f);
  for (Tweener* t : std::initializer_list<Tweener*>{pos, scale, rot, alpha, colour, volume}) {
    EXPECT_FALSE(t->enabled());
  }
}

TEST_F(TweenKindsTest, ZeroDurationLandsAtOnceAndRangesHoldUnderOvershoot) {
  Panel* panel = MakePanel();
  QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 8, 8);
  engine::GameObject* go = w->gameObject();
  auto* pos = TweenPosition::Begin(go, 0, {5, 6, 0});
  // No frame has been stepped yet: Begin itself applied the target.
  EXPECT_EQ(go->transform()->localPosition(), Vector3(5, 6, 0));
  EXPECT_FALSE(pos->enabled());

  // A curve that overshoots to 1.5: positions follow it, alpha stays in range.
  const engine::AnimationCurve overshoot{engine::Keyframe(0, 0, 0, 0), engine::Keyframe(0.5f, 1.5f, 0, 0),
                                         engine::Keyframe(1, 1, 0, 0)};
  // Starts from the 5 the first tween left, so at the 1.5 peak x is 5 + 10 * 1.5 = 20, past the
  // target of 15.
  pos = TweenPosition::Begin(go, 1, {15, 6, 0});
  pos->animationCurve = overshoot;
  auto* alpha = TweenAlpha::Begin(go, 1, 1.0f);
  // Begin has already taken its start value, so from is set by hand to match. At the peak 0.5 +
  // 0.5 * 1.5 = 1.25, which is held to 1.
  w->set_alpha(0.5f);
  alpha->from = 0.5f;
  alpha->animationCurve = overshoot;
  Frames(3);
  EXPECT_NEAR(go->transform()->localPosition().x, 20, 1e-4);
  EXPECT_EQ(w->alpha(), 1.0f);
}

TEST_F(TweenKindsTest, AlphaFindsARectBelowAndAnchoredRectsStayAnchored) {
  Panel* panel = MakePanel();
  auto holder = engine::GameObject::Create("holder");
  holder->transform()->SetParent(panel->transform(), false);
  QuadWidget* child = MakeWidget(holder->transform(), {0, 0}, 8, 8);
  // The holder has no widget of its own, so the tween works on the one in its child.
  auto* alpha = TweenAlpha::Begin(holder.Get(), 0, 0.25f);
  EXPECT_EQ(child->alpha(), 0.25f);
  EXPECT_FALSE(alpha->enabled());

  // Anchored to the panel: the move shifts the anchors, so the next anchor pass
  // keeps the new place.
  QuadWidget* anchored = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  anchored->SetAnchor(panel->transform(), 0, 0, 0, 0);
  // Lets the anchors settle the position before it is read as the base of the move.
  Frames(1);
  const Vector3 before = anchored->transform()->localPosition();
  TweenPosition::Begin(anchored->gameObject(), 0, before + Vector3(7, 0, 0));
  Frames(2);
  EXPECT_TRUE(anchored->isAnchored());
  EXPECT_NEAR(anchored->transform()->localPosition().x, before.x + 7, 1e-4);
}

// A template's tweens keep their ends in copies (window templates carry their
// opening and closing tweens).
TEST_F(TweenKindsTest, CopiesKeepTheirEnds) {
  engine::Ref<engine::GameObject> t = engine::GameObject::CreateTemplate("tpl");
  auto* move = t->AddComponent<TweenPosition>().Get();
  move->from = Vector3(1, 2, 3);
  move->to = Vector3(4, 5, 6);
  move->worldSpace = true;
  auto* color = t->AddComponent<TweenColor>().Get();
  color->from = Color(1, 0, 0, 1);
  color->to = Color(0, 0, 1, 0.5f);
  engine::Ref<engine::GameObject> copy = engine::Instantiate(t.Get());
  auto* moveCopy = copy->GetComponent<TweenPosition>().Get();
  auto* colorCopy = copy->GetComponent<TweenColor>().Get();
  // An assert, since the checks below go through both pointers.
  ASSERT_TRUE(moveCopy && colorCopy);
  EXPECT_EQ(moveCopy->from, Vector3(1, 2, 3));
  EXPECT_EQ(moveCopy->to, Vector3(4, 5, 6));
  EXPECT_TRUE(moveCopy->worldSpace);
  EXPECT_EQ(colorCopy->from, Color(1, 0, 0, 1));
  EXPECT_EQ(colorCopy->to, Color(0, 0, 1, 0.5f));
}

}  // namespace
}  // namespace toolkit
