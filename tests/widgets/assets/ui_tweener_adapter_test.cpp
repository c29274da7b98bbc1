// The tweener adapter on stepped frames of 1/32 s (real time): an inactive object
// ending the play at once, a direction not allowed, a second Play, turning round,
// reverseInactive, the time-out that ends only isPlaying, Stop on an idle adapter,
// pausing, the index and name forms, Reset; and the drop-down companion.

#include "widgets/assets/ui_tweener_adapter.h"

#include <gtest/gtest.h>

#include "platform/engine/transform.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith::testing {
namespace {

using engine::Ref;
// A power of two, so adding frames up is exact in binary: 0.5 s is 16 frames and 1 s is 32.
constexpr float kDt = 1.0f / 32.0f;

class UITweenerAdapterTest : public WidgetsFixture {
 protected:
  // An object "win" with a move of 0.5 s and a scale of 1 s, both idle, and the
  // adapter counting its finishes.
  UITweenerAdapter* Make(bool active = true) {
    go_ = engine::GameObject::Create("win");
    move_ = go_->AddComponent<toolkit::TweenPosition>().Get();
    move_->to = {10, 0, 0};
    move_->duration = 0.5f;
    scale_ = go_->AddComponent<toolkit::TweenScale>().Get();
    scale_->from = {1, 1, 1};
    scale_->to = {2, 2, 2};
    scale_->duration = 1;
    // The casts give the braced list one element type; two different pointer types would not
    // deduce one.
    for (toolkit::Tweener* t : {static_cast<toolkit::Tweener*>(move_), static_cast<toolkit::Tweener*>(scale_)}) {
      t->set_enabled(false);
    }
    // Added last, when both tweeners are on the object; on an object without any, the adapter
    // turns itself off at once.
    UITweenerAdapter* a = go_->AddComponent<UITweenerAdapter>().Get();
    a->onFinished = Callback<void(AnimationAdapter*)>(a, [this](AnimationAdapter*) { ++finished_; });
    go_->SetActive(active);
    // One frame passes with everything idle, so it takes nothing from the play a test starts
    // afterwards.
    Frames(1);
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step(kDt);
  }
  float X() const { return go_->transform()->localPosition().x; }

  Ref<engine::GameObject> go_;
  // Both point at components of the object in go_; another Make moves them to the new object's.
  toolkit::TweenPosition* move_ = nullptr;
  toolkit::TweenScale* scale_ = nullptr;
  // Shared by all objects from Make, so a test that makes several sets it back to 0 itself.
  int finished_ = 0;
};

TEST_F(UITweenerAdapterTest, PlayRunsEveryTweenerThenStopsWhenNoneRuns) {
  UITweenerAdapter* a = Make();
  ASSERT_EQ(a->mTweeners.size(), 2u);
  EXPECT_FALSE(a->enabled()) << "idle adapters are off";
  a->Play();
  EXPECT_TRUE(a->enabled());
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(a->isForward());
  // An index outside the two tweeners, above or below, answers false here and null from the
  // operator below; tweeners are numbered in the order they were added.
  EXPECT_TRUE(a->IsPlaying(0));
  EXPECT_FALSE(a->IsPlaying(2));
  EXPECT_FALSE(a->IsPlaying(-1));
  EXPECT_EQ((*a)[1], scale_);
  EXPECT_EQ((*a)[2], nullptr);
  EXPECT_EQ((*a)[-1], nullptr);
  // 20 frames are 0.625 s: the 0.5 s move is over, the 1 s scale is not, and the play lasts as
  // long as its longest tweener. The next 20 reach 1.25 s, past both.
  Frames(20);
  EXPECT_FALSE(move_->enabled());
  EXPECT_TRUE(a->isPlaying());
  EXPECT_EQ(finished_, 0);
  Frames(20);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(a->enabled());
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(X(), 10);
  a->Stop();  // idle: no callback
  EXPECT_EQ(finished_, 1);
}

TEST_F(UITweenerAdapterTest, PlayOnAnInactiveObjectEndsAtOnceUnlessPlayActive) {
  for (bool playActive : {false, true}) {
    SCOPED_TRACE(playActive);
    finished_ = 0;
    UITweenerAdapter* a = Make();
    go_->SetActive(false);
    a->set_playActive(playActive);
    // With playActive the call switches the object on and really plays; without it the object
    // stays off, the tweeners jump to their end and the callback comes within the call.
    a->Play();
    EXPECT_EQ(a->isPlaying(), playActive);
    EXPECT_EQ(finished_, playActive ? 0 : 1);
    EXPECT_EQ(go_->activeSelf(), playActive);
    if (!playActive) {
      EXPECT_EQ(X(), 10) << "resting at the forward end";
    }
  }
}

TEST_F(UITweenerAdapterTest, DirectionsNotAllowedStopAtOnce) {
  UITweenerAdapter* a = Make();
  a->set_canForward(false);
  // A refused play still counts as finished: the callback comes once, though no tweener ever ran.
  a->Play();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(move_->enabled());
  EXPECT_EQ(finished_, 1);
  a->Play(0, true);
  EXPECT_FALSE(move_->enabled()) << "the index form asks the same flag";
  a->PlayReverse();
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(a->isForward());
  EXPECT_EQ(move_->direction(), toolkit::Tweener::Direction::Reverse);
  // Still 1 from the refused forward play, since the reverse one is only under way.
  EXPECT_EQ(finished_, 1);
}

TEST_F(UITweenerAdapterTest, SecondPlayDoesNothingAndReverseTurnsRoundWithANewEnd) {
  UITweenerAdapter* a = Make();
  a->Play();
  Frames(8);
  const float end = a->mEndTime;
  const float x = X();
  // Were this to restart the play, the end time would move on by the 8 frames already run.
  a->Play();
  EXPECT_EQ(a->mEndTime, end);
  Frames(4);
  a->PlayReverse();
  EXPECT_GT(a->mEndTime, end);
  for (toolkit::Tweener* t : {static_cast<toolkit::Tweener*>(move_), static_cast<toolkit::Tweener*>(scale_)}) {
    EXPECT_EQ(t->direction(), toolkit::Tweener::Direction::Reverse);
  }
  Frames(2);
  // x was taken 4 frames before the turn. The move covers 10 units in 0.5 s, so those frames add
  // 10 * 4 * 2 / 32 = 2.5; after two frames back the object must be below that turning point.
  EXPECT_LT(X(), x + 10 * 4 * 2 * kDt);
  EXPECT_EQ(finished_, 0);
}

TEST_F(UITweenerAdapterTest, StopInReverseWithReverseInactiveRestsAtTheStartAndHides) {
  UITweenerAdapter* a = Make();
  a->set_reverseInactive(true);
  a->Play();
  Frames(40);
  // The forward play has to be over here, so that the second finish counted below can only come
  // from Stop.
  ASSERT_EQ(finished_, 1);
  a->PlayReverse();
  Frames(4);
  a->Stop();
  EXPECT_FALSE(go_->activeSelf());
  EXPECT_EQ(move_->tweenFactor(), 0);
  EXPECT_EQ(scale_->tweenFactor(), 0);
  EXPECT_EQ(X(), 0);
  EXPECT_FALSE(move_->enabled() || scale_->enabled());
  EXPECT_EQ(finished_, 2);
}

TEST_F(UITweenerAdapterTest, TimeOutEndsOnlyIsPlaying) {
  UITweenerAdapter* a = Make();
  scale_->duration = 3;
  a->set_timeout(1);
  a->Play();
  // 31 frames are 0.97 s, just short of the 1 s time-out; two more make 1.03 s, just past it.
  Frames(31);
  EXPECT_TRUE(a->isPlaying());
  Frames(2);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(a->IsPlaying(1));
  EXPECT_TRUE(scale_->enabled()) << "the tweener runs on";
  EXPECT_EQ(finished_, 0);
  // 103 frames in all, or 3.2 s, outlast the 3 s scale. Only then does the callback come and the
  // adapter go off, so a time-out must not be taken for a finish.
  Frames(70);
  EXPECT_EQ(finished_, 1);
  EXPECT_FALSE(a->enabled());
}

TEST_F(UITweenerAdapterTest, PauseHoldsTheTweenersAndPlayResumes) {
  UITweenerAdapter* a = Make();
  a->Play();
  Frames(4);
  a->Pause();
  EXPECT_TRUE(a->isPause());
  // Pausing holds the whole adapter: even an index with no tweener behind it reports paused.
  EXPECT_TRUE(a->IsPause(5));
  // A paused play still counts as playing although adapter and tweeners are off, so enabled()
  // alone cannot tell paused from idle.
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(move_->enabled() || scale_->enabled());
  const float x = X();
  a->Stop(0);
  a->Stop("win");
  a->Play(0, true);
  Frames(10);
  EXPECT_EQ(X(), x) << "held, and the index and name forms ignored";
  a->Play();
  EXPECT_FALSE(a->isPause());
  Frames(2);
  EXPECT_GT(X(), x);
  EXPECT_EQ(finished_, 0);
}

TEST_F(UITweenerAdapterTest, IndexAndNameFormsAndReset) {
  UITweenerAdapter* a = Make();
  // The index form starts one tweener without beginning a play of the whole adapter: IsPlaying(0)
  // is true while mPlay stays false.
  a->Play(0, true);
  EXPECT_TRUE(move_->enabled());
  EXPECT_FALSE(scale_->enabled());
  EXPECT_FALSE(a->mPlay);
  EXPECT_TRUE(a->IsPlaying(0));
  Frames(4);
  // Puts the tweener back at factor 0 but leaves it enabled, unlike the name form below, which
  // switches its tweeners off.
  a->Stop(0);
  EXPECT_EQ(move_->tweenFactor(), 0);
  EXPECT_TRUE(move_->enabled());

  // The name is the object's: every running tweener has it.
  a->Play();
  Frames(4);
  a->Stop("other");
  EXPECT_TRUE(move_->enabled() && scale_->enabled());
  a->Stop("win");
  EXPECT_FALSE(move_->enabled() || scale_->enabled());
  EXPECT_EQ(X(), 0);
  // The end of the play is looked for after a frame has run, not straight after Stop.
  Frames(1);
  EXPECT_FALSE(a->mPlay) << "nothing runs: the play ends";

  // Reset puts each tweener where the current direction begins.
  a->Play();
  Frames(4);
  a->PlayReverse();
  Frames(2);
  // The direction is reverse by now, so the beginning is factor 1 and x goes to 10, not 0. The end
  // time is cleared, yet the play itself goes on.
  a->Reset();
  EXPECT_EQ(a->mEndTime, 0);
  EXPECT_EQ(move_->tweenFactor(), 1);
  EXPECT_EQ(X(), 10);
  EXPECT_TRUE(a->mPlay);
}

TEST_F(UITweenerAdapterTest, AnObjectWithoutTweenersTurnsTheAdapterOff) {
  Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  UITweenerAdapter* a = bare->AddComponent<UITweenerAdapter>().Get();
  // No frame has been stepped: the adapter went off while it was being added.
  EXPECT_FALSE(a->enabled());
  int calls = 0;
  a->onFinished = Callback<void(AnimationAdapter*)>(a, [&calls](AnimationAdapter*) { ++calls; });
  a->Play();
  EXPECT_FALSE(a->isPlaying());
  // With nothing to run, Play ends within the call and still reports its finish, so a caller
  // waiting for the callback is not left hanging.
  EXPECT_EQ(calls, 1);
}

// ---- the drop-down companion

TEST_F(UITweenerAdapterTest, PopupListAnimPlaysForwardWhileItsListIsOpen) {
  Ref<engine::GameObject> go = engine::GameObject::Create("list");
  auto* list = go->AddComponent<toolkit::PopupList>().Get();
  auto* other = engine::GameObject::Create("other")->AddComponent<toolkit::PopupList>().Get();
  auto* move = go->AddComponent<toolkit::TweenPosition>().Get();
  move->to = {10, 0, 0};
  move->duration = 0.25f;
  move->set_enabled(false);
  auto* anim = go->AddComponent<NUIPopupListAnim>().Get();
  EXPECT_EQ(anim->mPopupList.Get(), list);
  // The empty second entry must be passed over when the animation plays its tweeners.
  anim->mTweeners = {Ref<toolkit::Tweener>(move), Ref<toolkit::Tweener>()};

  struct Step {
    toolkit::PopupList* current;
    bool open;
    bool animOpen;
    float x;  // after 16 frames
  } steps[] = {
      {other, true, false, 0},
      {list, true, true, 10},
      {list, false, false, 0},
      {list, true, true, 10},
      {other, true, false, 0},
  };
  // The rows build on each other: each starts from the position the one before left. 16 frames are
  // 0.5 s, twice the move's 0.25 s, so x is exactly at an end. In the last row isOpen stays true
  // but current is another list, which must close this one as well.
  for (const Step& s : steps) {
    toolkit::PopupList::current = s.current;
    toolkit::PopupList::isOpen = s.open;
    Frames(16);
    EXPECT_EQ(anim->mIsOpen, s.animOpen);
    EXPECT_EQ(go->transform()->localPosition().x, s.x);
  }
  // Both are static and outlive this test; left set, they would show later tests an open list.
  toolkit::PopupList::current = nullptr;
  toolkit::PopupList::isOpen = false;

  // Without a list of its own it turns off.
  auto* lone = engine::GameObject::Create("lone")->AddComponent<NUIPopupListAnim>().Get();
  EXPECT_FALSE(lone->enabled());
}

}  // namespace
}  // namespace orlith::testing
