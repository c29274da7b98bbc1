// The legacy animation component and playing an animator's states by name, stepped
// frame by frame.

#include <gtest/gtest.h>

#include "platform/engine/animation.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"

namespace engine {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  Player player;
  Ref<GameObject> go = GameObject::Create("anim");
};

TEST_F(AnimationTest, AClipPlaysToItsEndAloneAndStartsOverWhenPlayedAgain) {
  Animation* a = go->AddComponent<Animation>().Get();
  a->AddClip("open", 0.5f);
  a->AddClip("close", 1.0f);
  EXPECT_FALSE(a->Play("missing"));
  EXPECT_FALSE(a->isPlaying());

  ASSERT_TRUE(a->Play("close"));
  player.Step(0.25f);
  EXPECT_FLOAT_EQ(a->GetState("close")->time, 0.25f);
  ASSERT_TRUE(a->Play("open"));  // the other stops where it is
  EXPECT_FALSE(a->IsPlaying("close"));
  EXPECT_FLOAT_EQ(a->GetState("close")->time, 0.25f);
  player.Step(0.25f);
  EXPECT_TRUE(a->IsPlaying("open"));
  player.Step(0.3f);  // past the end: clamped there, over
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FLOAT_EQ(a->GetState("open")->time, 0.5f);
  ASSERT_TRUE(a->Play("open"));  // at its end: from the start again
  EXPECT_EQ(a->GetState("open")->time, 0.0f);

  // Backwards from the end down to 0.
  a->GetState("open")->speed = -1;
  a->GetState("open")->time = 0;
  ASSERT_TRUE(a->Play("open"));
  EXPECT_FLOAT_EQ(a->GetState("open")->time, 0.5f);
  player.Step(0.4f);
  EXPECT_TRUE(a->isPlaying());
  player.Step(0.4f);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(a->GetState("open")->time, 0.0f);

  a->Play("close");
  a->Stop();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(a->GetState("close")->time, 0.0f);
  a->AddClip("close", -3);  // a new length, never negative
  EXPECT_EQ(a->GetState("close")->length, 0.0f);
  EXPECT_EQ(a->clipCount(), 2);
}

TEST_F(AnimationTest, AnAnimatorPlaysAStateByNameOnItsNormalizedTime) {
  Animator* a = go->AddComponent<Animator>().Get();
  a->AddState("show", 2.0f);
  a->AddState("idle", 1.0f, true);
  EXPECT_FALSE(a->Play("missing"));
  EXPECT_FALSE(a->Play("show", -1));
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "");

  ASSERT_TRUE(a->Play("show", 0, 0.25f));
  AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(s.name, "show");
  EXPECT_EQ(s.length, 2.0f);
  EXPECT_EQ(s.normalizedTime, 0.25f);
  player.Step(0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
  player.Step(5.0f);  // a state that does not loop stops at its end
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);

  a->set_speed(-2);  // backwards, twice as fast
  player.Step(0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
  player.Step(1.0f);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

  // A looping state counts on past 1; a second layer plays by itself.
  a->set_speed(1);
  ASSERT_TRUE(a->Play("idle", 1, 7.0f));  // clamped
  EXPECT_EQ(a->layerCount(), 2);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.0f);
  player.Step(0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).loop);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
}

TEST_F(AnimationTest, NothingStepsWhileTheObjectIsInactive) {
  Animation* a = go->AddComponent<Animation>().Get();
  a->AddClip("open", 1.0f);
  a->Play("open");
  go->SetActive(false);
  player.Step(0.5f);
  EXPECT_EQ(a->GetState("open")->time, 0.0f);
  go->SetActive(true);
  player.Step(0.5f);
  EXPECT_FLOAT_EQ(a->GetState("open")->time, 0.5f);
}

}  // namespace
}  // namespace engine
