// The animation player on a legacy animation and on an animator: directions, the
// enable and disable conditions, and when it stops playing.

#include "platform/toolkit/tweeners/animation_player.h"

#include <gtest/gtest.h>

#include "../toolkit_fixture.h"
#include "platform/engine/animation.h"
#include "platform/engine/animator.h"

namespace toolkit {
namespace {

using Enable = AnimationPlayer::EnableCondition;
using Disable = AnimationPlayer::DisableCondition;
using Direction = AnimationPlayer::Direction;

class AnimationPlayerTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    anim = go->AddComponent<engine::Animation>().Get();
    // The order counts: "open" is the first clip, the one an empty name plays. At 0.2 s a frame it
    // ends within three frames, "close" after five.
    anim->AddClip("open", 0.5f);
    anim->AddClip("close", 1.0f);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step(0.2f);
  }
  // Member initializers run after the base class is built, so the player exists before this object
  // and the object before SetUp adds a component to it.
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("window");
  engine::Animation* anim = nullptr;
};

TEST_F(AnimationPlayerTest, PlaysForwardThenBackwardsAndTogglesBetween) {
  AnimationPlayer* p = AnimationPlayer::Play(anim, "open", Direction::Forward, Enable::PlayIfActive, Disable::Keep);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->gameObject(), go.Get());
  EXPECT_TRUE(p->isPlaying());
  Frames(2);
  EXPECT_TRUE(p->isPlaying());
  Frames(1);  // 0.6 s: the end
  EXPECT_FALSE(p->isPlaying());
  // At the end the player disables itself but stays on the object, which is why the next Play
  // returns the same pointer.
  EXPECT_FALSE(p->enabled());
  EXPECT_TRUE(go->activeSelf());

  // Reverse from the end; the same player comes back.
  EXPECT_EQ(AnimationPlayer::Play(anim, "open", Direction::Reverse, Enable::PlayIfActive, Disable::Keep), p);
  // A reverse play of a finished clip starts at its full length. Three frames would take it to 0.5
  // - 0.6, and it stops at exactly 0.
  EXPECT_FLOAT_EQ(anim->GetState("open")->time, 0.5f);
  EXPECT_EQ(p->direction(), Direction::Reverse);
  Frames(3);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(anim->GetState("open")->time, 0.0f);

  // Toggle: the other way than the last play.
  AnimationPlayer::Play(anim, "open", Direction::Toggle, Enable::PlayIfActive, Disable::Keep);
  // The last play was in reverse, so the toggle turns forward.
  EXPECT_EQ(p->direction(), Direction::Forward);
  EXPECT_GT(anim->GetState("open")->speed, 0);
  // An empty name plays the first clip; an unknown one plays nothing.
  EXPECT_EQ(AnimationPlayer::Play(anim, "", Direction::Forward, Enable::PlayIfActive, Disable::Keep)->clip(), "open");
  EXPECT_EQ(AnimationPlayer::Play(anim, "missing", Direction::Forward, Enable::PlayIfActive, Disable::Keep), nullptr);
  // The cast picks the overload for a legacy animation; there is another for animators, and a bare
  // nullptr would not choose between them.
  EXPECT_EQ(AnimationPlayer::Play(static_cast<engine::Animation*>(nullptr), "open", Direction::Forward,
                                  Enable::PlayIfActive, Disable::Keep),
            nullptr);
}

TEST_F(AnimationPlayerTest, TheFirstToggleOfAFreshPlayerPlaysForward) {
  AnimationPlayer* p = AnimationPlayer::Play(anim, "close", Direction::Toggle, Enable::PlayIfActive, Disable::Keep);
  ASSERT_NE(p, nullptr);
  // With no earlier play to turn around, a toggle counts as forward.
  EXPECT_EQ(p->direction(), Direction::Forward);
}

TEST_F(AnimationPlayerTest, EnableConditionsOnAnInactiveObject) {
  struct Case {
    Enable enable;
    bool plays;
    bool activeAfter;
  };
  const Case cases[] = {
      {Enable::PlayIfActive, false, false}, {Enable::ActivateFirst, true, true}, {Enable::PlayWhileInactive, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.enable));
    // Repeated for each case, because ActivateFirst leaves the object active.
    go->SetActive(false);
    AnimationPlayer* p = AnimationPlayer::Play(anim, "open", Direction::Forward, c.enable, Disable::Keep);
    EXPECT_EQ(p != nullptr, c.plays);
    EXPECT_EQ(go->activeSelf(), c.activeAfter);
    // Ends the clip just started, so the next case doesn't begin with one already playing.
    anim->Stop();
  }
  // Under an inactive parent activating the object itself is not enough.
  engine::Ref<engine::GameObject> parent = engine::GameObject::Create("parent");
  go->SetActive(false);
  go->transform()->SetParent(parent->transform(), false);
  parent->SetActive(false);
  EXPECT_EQ(AnimationPlayer::Play(anim, "open", Direction::Forward, Enable::ActivateFirst, Disable::Keep), nullptr);
  // The object's own flag was set before the play was refused, and the refusal doesn't take it
  // back.
  EXPECT_TRUE(go->activeSelf());
}

TEST_F(AnimationPlayerTest, DisableConditionsHideTheObjectAfterThatWayOnly) {
  struct Case {
    Direction direction;
    Disable disable;
    bool activeAfter;
  };
  // Hiding needs both the matching direction and the end of the clip. A forward play with
  // HideAfterReverse, for example, leaves the object active.
  const Case cases[] = {{Direction::Forward, Disable::HideAfterForward, false},
                        {Direction::Reverse, Disable::HideAfterForward, true},
                        {Direction::Reverse, Disable::HideAfterReverse, false},
                        {Direction::Forward, Disable::HideAfterReverse, true},
                        {Direction::Forward, Disable::Keep, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.disable) * 10 + static_cast<int>(c.direction));
    // An earlier case may have hidden the object, and PlayIfActive would then refuse to play.
    go->SetActive(true);
    ASSERT_NE(AnimationPlayer::Play(anim, "open", c.direction, Enable::PlayIfActive, c.disable), nullptr);
    // After 0.2 s of 0.5 the clip is still running, so nothing may be hidden yet. The three frames
    // below bring it to 0.8 s, past the end.
    Frames(1);
    EXPECT_TRUE(go->activeSelf());
    Frames(3);
    EXPECT_EQ(go->activeSelf(), c.activeAfter);
  }
}

TEST_F(AnimationPlayerTest, AnAnimatorStatePlaysBothWaysAndGoesOnFromPartWay) {
  engine::Animator* animator = go->AddComponent<engine::Animator>().Get();
  // One second long, so the normalized time equals the seconds played.
  animator->AddState("pop", 1.0f);
  animator->AddState("idle", 1.0f, true);
  EXPECT_EQ(AnimationPlayer::Play(animator, "missing", Direction::Forward, Enable::PlayIfActive, Disable::Keep),
            nullptr);
  AnimationPlayer* p =
      AnimationPlayer::Play(animator, "pop", Direction::Forward, Enable::PlayIfActive, Disable::HideAfterReverse);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  Frames(2);  // 0.4
  EXPECT_TRUE(p->isPlaying());
  // Reversed part-way: back from 0.4, then hidden at the start.
  AnimationPlayer::Play(animator, "pop", Direction::Reverse, Enable::PlayIfActive, Disable::HideAfterReverse);
  EXPECT_LT(animator->speed(), 0);
  // Turning round keeps the position instead of jumping to the end: from 0.4 one frame leads to
  // 0.2, and the two after it reach the start.
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f);
  Frames(1);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_TRUE(go->activeSelf());
  Frames(2);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_FALSE(go->activeSelf());

  // A looping state plays until another state takes the layer.
  go->SetActive(true);
  AnimationPlayer::Play(animator, "idle", Direction::Forward, Enable::PlayIfActive, Disable::Keep);
  // Two seconds, twice the length of the state, so a player that ignored looping would have
  // stopped.
  Frames(10);
  EXPECT_TRUE(p->isPlaying());
  animator->Play("pop");
  // No frame runs in between: isPlaying must notice by itself that the layer now holds another
  // state.
  EXPECT_FALSE(p->isPlaying());
}

}  // namespace
}  // namespace toolkit
