// The spring kick and the spin, on stepped frames.
#include "ui/effects/active_anima.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/player.h"

namespace orlith {
namespace {

using engine::Vector3;

// Steps an engine player in frames of chosen length over one object resting at (1, 2, 3), then
// reads the object's transform and the effect's state. The kick tests compare the position with
// that rest point; the spin tests compare the z angle with speed times elapsed time. Nothing moves
// between calls to Frame, so the number of frames times dt is the exact time an effect has seen.
class SpringSpinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<ActiveAnima, Whirling>();
    go_ = engine::GameObject::Create("target");
    go_->transform()->set_localPosition({1, 2, 3});
  }
  void TearDown() override {
    if (go_.Live()) go_->DestroyImmediate();
  }
  void Frame(float dt = 0.02f) { player_.Step(dt); }

  engine::Player player_;
  engine::Ref<engine::GameObject> go_;
};

TEST_F(SpringSpinTest, AMoveKickOscillatesShrinksAndSnapsBackToRest) {
  engine::Ref<ActiveAnima> a = ActiveAnima::Begin(go_.Get(), {0, 200, 0}, ActiveAnima::Style::Move, 0, 128, 0.99f);
  ASSERT_TRUE(a.Live());
  // The huge start value lets the first swing pass; later swings are held against the one before.
  float lastPeak = 1e9f, peak = 0;
  int crossings = 0;
  float previous = 0;
  int frames = 0;
  while (ActiveAnima::IsPlaying(go_.Get()) && frames < 2000) {
    Frame();
    ++frames;
    const float off = go_->transform()->localPosition().y - 2;
    peak = std::max(peak, std::fabs(off));
    // A change of sign ends a swing. The test on previous skips the first frame, which has no
    // earlier offset to compare with.
    if ((off < 0) != (previous < 0) && previous != 0) {
      ++crossings;
      EXPECT_LE(peak, lastPeak + 1e-3f) << "the amplitude shrinks";
      lastPeak = peak;
      peak = 0;
    }
    previous = off;
  }
  EXPECT_GE(crossings, 3) << "it oscillates";
  EXPECT_LT(frames, 2000);
  EXPECT_EQ(go_->transform()->localPosition(), (Vector3{1, 2, 3})) << "snapped back exactly";
  // IsPlaying is already false here, but the component is expected to be disabled after one
  // further frame.
  Frame();
  EXPECT_FALSE(a->enabled()) << "no loop: the component disables itself at rest";
}

TEST_F(SpringSpinTest, ALongFrameAdvancesTheSpringByAtMostFortyMilliseconds) {
  ActiveAnima::Begin(go_.Get(), {0, 200, 0}, ActiveAnima::Style::Move, 0, 128, 0.99f);
  Frame(0.1f);
  // The 0.1 s frame counts as 0.04 s: 200 * 0.04 = 8, so y is 10. Unlimited, it would reach 22.
  EXPECT_NEAR(go_->transform()->localPosition().y, 2 + 200 * 0.04f, 1e-4f);
}

TEST_F(SpringSpinTest, BeginOnABouncingObjectSnapsBackToTheFirstRestThenKicksAgain) {
  ActiveAnima::Begin(go_.Get(), {0, 200, 0}, ActiveAnima::Style::Move, 0, 128, 0.99f);
  Frame();
  Frame();
  // The object must be off its rest point here, or the snap back below would prove nothing.
  ASSERT_NE(go_->transform()->localPosition().y, 2.0f);
  engine::Ref<ActiveAnima> again = ActiveAnima::Begin(go_.Get(), {50, 0, 0}, ActiveAnima::Style::Move, 0, 128, 0.99f);
  EXPECT_EQ(go_->transform()->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(again->oPosition, (Vector3{1, 2, 3}));
  EXPECT_EQ(again->velocity, (Vector3{50, 0, 0}));
  std::vector<engine::Ref<ActiveAnima>> all;
  go_->GetComponents(all);
  EXPECT_EQ(all.size(), 1u);
}

TEST_F(SpringSpinTest, ALoopingKickRepeatsAfterItsPauseAndKeepsPlaying) {
  engine::Ref<ActiveAnima> a = ActiveAnima::Begin(go_.Get(), {0, 100, 0}, ActiveAnima::Style::Move, 1, 128, 0.99f);
  int restFrames = 0;
  bool kickedAgain = false;
  for (int i = 0; i < 400 && !kickedAgain; ++i) {
    Frame();
    EXPECT_TRUE(ActiveAnima::IsPlaying(go_.Get()));
    // Zero velocity marks the pause between kicks; the first nonzero value after it is the repeat.
    if (a->velocity.sqrMagnitude() == 0) {
      ++restFrames;
    } else if (restFrames > 0) {
      kickedAgain = true;
    }
  }
  EXPECT_TRUE(kickedAgain);
  // More than one second at rest, at 0.02 s a frame: a little over 50 frames.
  EXPECT_GE(restFrames, 50);
  EXPECT_LE(restFrames, 53);
  ActiveAnima::Remove(go_.Get());
  Frame();
  EXPECT_FALSE(ActiveAnima::IsPlaying(go_.Get()));
  EXPECT_EQ(go_->transform()->localPosition(), (Vector3{1, 2, 3}));
}

TEST_F(SpringSpinTest, WhirlingTurnsAfterItsDelayForItsTime) {
  Whirling::Begin(go_.Get(), {0, 0, 1}, 90, 2, 1);
  struct Step {
    int frames;      // of 0.25 s
    float degrees;   // z angle after them
  };
  // Rotation starts at 1 s and stops after 3 s: 180 degrees in all.
  const Step steps[] = {{4, 0}, {4, 90}, {4, 180}, {8, 180}};
  // The rows add up on one running effect: 1 s, 2 s, 3 s and 5 s have passed after them, and the
  // last shows the angle holding.
  for (const Step& s : steps) {
    for (int i = 0; i < s.frames; ++i) Frame(0.25f);
    EXPECT_NEAR(go_->transform()->localEulerAngles().z, s.degrees, 1e-2f);
  }
  EXPECT_THROW(Whirling::Begin(nullptr, {0, 0, 1}, 90, 0, 0), std::invalid_argument);
}

TEST_F(SpringSpinTest, WhirlingWithoutATimeTurnsForEver) {
  Whirling::Begin(go_.Get(), {0, 0, 1}, 10, 0, 0);
  for (int i = 0; i < 40; ++i) Frame(0.25f);
  // 40 frames of 0.25 s are 10 s, at 10 degrees a second.
  EXPECT_NEAR(go_->transform()->localEulerAngles().z, 100, 1e-2f);
}

}  // namespace
}  // namespace orlith
