// TweenBegin: which tween of a kind it takes, what it sets and what it leaves.
#include "components/effects/tween_begin.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/player.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace orlith {
namespace {

using toolkit::TweenAlpha;
using toolkit::Tweener;

// Gives each test a fresh "item" under "root", the two-level path that the logged error must show.
class TweenBeginTest : public ::testing::Test {
 protected:
  // The toolkit's types are set up before any object exists, since the tests add toolkit
  // components to go_.
  void SetUp() override {
    toolkit::EnsureToolkitTypes();
    root_ = engine::GameObject::Create("root");
    go_ = engine::GameObject::Create("item");
    go_->transform()->SetParent(root_->transform(), false);
  }
  // Destroying the root takes its child along, so go_ needs no call of its own.
  void TearDown() override { root_->DestroyImmediate(); }

  // Declared first, so it is built before the two Refs and destroyed after them.
  engine::Player player_;
  engine::Ref<engine::GameObject> root_, go_;
};

// A tween with a group other than 0 is not taken over. TweenBegin adds a second one, so the object
// ends up with two TweenAlpha components.
TEST_F(TweenBeginTest, AGroupedTweenIsLeftAndASecondOneAdded) {
  TweenAlpha* grouped = go_->AddComponent<TweenAlpha>().Get();
  grouped->tweenGroup = 1;
  TweenAlpha* t = TweenBegin<TweenAlpha>(go_.Get(), 0.5f, 0.25f);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, grouped);
  std::vector<engine::Ref<TweenAlpha>> all;
  go_->GetComponents(all);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(t->duration, 0.5f);
  EXPECT_EQ(t->delay, 0.25f);
  EXPECT_EQ(t->style, Tweener::Style::Once);
  EXPECT_TRUE(t->enabled());
}

// Begins twice on the same tween: first with an empty curve and old finish settings, which are
// replaced or cleared, then with state that must survive.
TEST_F(TweenBeginTest, ASecondBeginReusesTheTweenAndKeepsItsCurveProgressAndFinishList) {
  TweenAlpha* t = go_->AddComponent<TweenAlpha>().Get();
  t->animationCurve = engine::AnimationCurve{};
  t->style = Tweener::Style::PingPong;
  t->eventReceiver = root_;
  t->callWhenFinished = "Done";
  ASSERT_EQ(TweenBegin<TweenAlpha>(go_.Get(), 1, 0), t);
  EXPECT_EQ(t->animationCurve.length(), 2) << "no curve: the default one";
  // Both tangents are 1, so the default curve is a straight line between its two keys.
  EXPECT_EQ(t->animationCurve[0].outTangent, 1.0f);
  EXPECT_EQ(t->animationCurve[1].inTangent, 1.0f);
  EXPECT_FALSE(t->eventReceiver.Live());
  EXPECT_TRUE(t->callWhenFinished.empty());
  // This curve falls from 1 to 0, so reading 1 at its first key shows that the default did not
  // replace it.
  t->animationCurve = engine::AnimationCurve{engine::Keyframe(0, 1, 0, 0), engine::Keyframe(1, 0, 0, 0)};
  t->set_tweenFactor(0.5f);
  t->AddOnFinished(Tweener::MakeCallback([] {}));
  ASSERT_EQ(TweenBegin<TweenAlpha>(go_.Get(), 2, 0), t);
  EXPECT_EQ(t->animationCurve[0].value, 1.0f) << "an authored curve stays";
  EXPECT_EQ(t->tweenFactor(), 0.5f);
  EXPECT_EQ(t->onFinishedCount(), 1u);
}

// An abstract kind gives null and an error with the object's full path; a null object simply gives
// null.
TEST_F(TweenBeginTest, ARefusedTweenIsLoggedWithThePath) {
  engine::LogCapture log;
  EXPECT_EQ(TweenBegin<Tweener>(go_.Get(), 1, 0), nullptr);  // an abstract kind cannot be added
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Unable to add Tweener to root/item"));
  EXPECT_EQ(TweenBegin<TweenAlpha>(nullptr, 1, 0), nullptr);
}

}  // namespace
}  // namespace orlith
