// The timed, shaking and touch effects stepped frame by frame: when a self
// controller closes its object and from what its tween starts, a shake's draws and
// its return, and a press effect under injected touches; the scripts' view of them.
#include <gtest/gtest.h>

#include <string>

#include "game/effects/effect_self_controller.h"
#include "game/effects/press_effect.h"
#include "game/effects/shake_position.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/math/random.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/toolkit/input/event_camera.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "tests/game/game_fixture.h"
#include "widgets/effects/particle.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

constexpr float kDt = 0.125f;  // exact in binary, so the times below are exact too

class TimedEffectsTest : public test::GameTest {
 protected:
  // Time scale, input and screen are static and outlive the fixture, so a test that fails halfway
  // still leaves them reset for the next one.
  void TearDown() override {
    engine::Time::set_timeScale(1);
    engine::Input::Reset();
    engine::Screen::Reset();
    GameTest::TearDown();
  }

  // Steps until `done` holds; the game time it took, or -1 within `limit` frames.
  template <class F>
  float TimeUntil(F done, int limit = 64) {
    // The condition is tested after each step, so the smallest result is 0.125 even if it held
    // before the call. The default limit of 64 frames covers 8 s, and -1 cannot be mistaken for a
    // time.
    for (int frame = 1; frame <= limit; ++frame) {
      player_.Step(kDt);
      if (done()) return frame * kDt;
    }
    return -1;
  }
};

// ---- EffectSelfController ---------------------------------------------------

TEST_F(TimedEffectsTest, SelfControllerDestroysAfterItsDelayAndTheClosingTween) {
  struct Case {
    const char* tween;  // "", "alpha" or "scale"
    float end;
  };
  // Without a tween the object goes at the 2 s delay; with one, its 0.5 s duration is added,
  // giving 2.5 s.
  const Case cases[] = {{"", 2.0f}, {"alpha", 2.5f}, {"scale", 2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tween);
    Ref<GameObject> go = GameObject::Create("fx");
    toolkit::Panel* panel = go->AddComponent<toolkit::Panel>().Get();
    panel->set_alpha(0.8f);
    go->transform()->set_localScale({2, 2, 2});
    toolkit::Tweener* tween = nullptr;
    if (std::string(c.tween) == "alpha") tween = go->AddComponent<toolkit::TweenAlpha>().Get();
    if (std::string(c.tween) == "scale") tween = go->AddComponent<toolkit::TweenScale>().Get();
    if (tween) {
      tween->duration = 0.5f;
      tween->set_enabled(false);  // waiting to close the effect
    }
    Ref<EffectSelfController> self = go->AddComponent<EffectSelfController>();
    self->delayDestroyTime = 2;
    // AddComponent has already enabled the component, before the delay was set, so it is switched
    // off and on to start a countdown with the new value.
    self->set_enabled(false);
    self->set_enabled(true);  // enabling starts the countdown
    float gone = -1;
    for (int frame = 1; frame <= 32 && gone < 0; ++frame) {
      player_.Step(kDt);
      if (!go.Live()) gone = frame * kDt;
      // 2.375 s: halfway through the tween, which takes its first step the frame
      // after the fade began.
      if (frame != 19 || !go.Live()) continue;
      // Frame 19 is 2.375 s. The tween's first step, at 2.125 s, only marks its start, so 0.25 of
      // its 0.5 s has passed: alpha is halfway from 0.8 to 0, and scale halfway from 2 to 0.
      const std::string kind = c.tween;
      if (kind == "alpha") {
        EXPECT_NEAR(panel->alpha(), 0.4f, 1e-4) << "from the alpha shown at 2 s";
      } else if (kind == "scale") {
        EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-4) << "from the scale then";
      }
    }
    // Frame counts times 0.125 carry no rounding, so the end time is compared exactly; a miss by
    // one frame fails.
    EXPECT_EQ(gone, c.end);
    // Only reached with a live object when the check above failed; it keeps that object out of the
    // next case.
    if (go.Live()) engine::DestroyImmediate(go.Get());
  }
}

TEST_F(TimedEffectsTest, ReenablingRestartsTheCountdownAndTheOldOneNeverFires) {
  // Switching the object off ends its routines; switching the component alone does
  // not, so there the stored routine must be stopped.
  for (const bool wholeObject : {true, false}) {
    SCOPED_TRACE(wholeObject ? "object" : "component");
    Ref<GameObject> go = GameObject::Create("fx");
    Ref<EffectSelfController> self = go->AddComponent<EffectSelfController>();
    self->delayDestroyTime = 1;
    self->set_enabled(false);
    self->set_enabled(true);
    // Stops at 0.75 s, short of the 1 s delay, so the restart happens while the first countdown is
    // still pending.
    for (int i = 0; i < 6; ++i) player_.Step(kDt);  // 0.75 s
    if (wholeObject) {
      go->SetActive(false);
      go->SetActive(true);
    } else {
      self->set_enabled(false);
      self->set_enabled(true);
    }
    for (int i = 0; i < 6; ++i) player_.Step(kDt);  // 1.5 s: the first countdown would have ended
    ASSERT_TRUE(go.Live());
    // The restart at 0.75 s moves the end to 1.75 s. The clock stands at 1.5 s here, which leaves
    // exactly two frames, 0.25 s.
    EXPECT_EQ(TimeUntil([&] { return !go.Live(); }), 0.25f);
  }
}

TEST_F(TimedEffectsTest, HideDeactivatesAndTheEarlierDelayWins) {
  Ref<GameObject> go = GameObject::Create("fx");
  toolkit::TweenScale* shrink = go->AddComponent<toolkit::TweenScale>().Get();
  shrink->duration = 0.25f;
  shrink->set_enabled(false);
  Ref<EffectSelfController> self = go->AddComponent<EffectSelfController>();
  self->delayHideTime = 1;
  self->delayDestroyTime = 3;
  self->set_enabled(false);
  self->set_enabled(true);
  // The 1 s hide delay plus the 0.25 s tween gives 1.25 s, well ahead of the destroy delay of 3 s.
  EXPECT_EQ(TimeUntil([&] { return !go->activeSelf(); }), 1.25f);
  // The wait is the duration alone while the tween starts at its first step, so
  // the object goes one step before the shrink ends.
  EXPECT_NEAR(go->transform()->localScale().x, 0.5f, 1e-5);
  // The destroy routine ended with the object's deactivation.
  for (int i = 0; i < 32; ++i) player_.Step(kDt);
  // The 32 steps add 4 s, taking the clock to 5.25 s, past the point where the destroy delay would
  // have removed the object.
  EXPECT_TRUE(go.Live());
  engine::DestroyImmediate(go.Get());
}

// ---- ShakePosition ----------------------------------------------------------

TEST_F(TimedEffectsTest, ShakeDrawsShrinkingJoltsThenReturnsAndGoes) {
  Ref<GameObject> parent = GameObject::Create("parent");
  // The parent's offset makes local and world positions differ, so a mix-up of the two spaces
  // shows in the checks.
  parent->transform()->set_position({10, 0, 0});
  Ref<GameObject> go = GameObject::Create("unit");
  go->transform()->SetParent(parent->transform(), false);
  go->transform()->set_localPosition({1, 2, 3});
  const Vector3 amount(4, 2, 1);

  engine::Random::InitState(11);
  // A second generator with the same seed predicts the engine's draws. It matches only while the
  // shake draws x, then y, then z once per frame and nothing else uses the engine's generator in
  // between; one extra draw would put all later values out of step.
  engine::Xorshift128 expected(11);
  Ref<ShakePosition> shake = ShakePosition::Begin(go, amount, 0.5f, true);
  ASSERT_TRUE(shake.Live());
  // The start is stored in world space, parent 10 plus local 1, even though this shake moves the
  // local position.
  EXPECT_EQ(shake->initPos, Vector3(11, 2, 3));
  Vector3 local(1, 2, 3);
  for (int frame = 0; frame < 4; ++frame) {  // curTime 0, 0.125, 0.25, 0.375
    SCOPED_TRACE(frame);
    player_.Step(kDt);
    // The strength fades linearly over the 0.5 s: f is 1, 0.75, 0.5 and 0.25, so the x jolt is
    // bounded by 4, 3, 2 and then 1.
    const float f = 1 - frame * kDt / 0.5f;
    const float x = expected.Range(-amount.x * f, amount.x * f);
    const float y = expected.Range(-amount.y * f, amount.y * f);
    const float z = expected.Range(-amount.z * f, amount.z * f);
    local = local + Vector3(x, y, z);  // the jolts add up
    EXPECT_EQ(go->transform()->localPosition(), local);
    EXPECT_LE(std::abs(x), amount.x * f);
  }
  player_.Step(kDt);  // curTime 0.5: done
  EXPECT_EQ(go->transform()->position(), Vector3(11, 2, 3)) << "back where it started";
  // The component outlasts the frame that restores the position and is gone one step later.
  player_.Step(kDt);
  EXPECT_FALSE(shake.Live());
  // An empty object gives back an empty reference instead of a shake.
  EXPECT_FALSE(ShakePosition::Begin(Ref<GameObject>(), amount, 1, true).Live());
}

TEST_F(TimedEffectsTest, WorldShakeAndARestartReturnToTheFirstStart) {
  Ref<GameObject> go = GameObject::Create("unit");
  go->transform()->set_position({5, 5, 0});
  Ref<ShakePosition> shake = ShakePosition::Begin(go, Vector3(1, 1, 0), 1, false);
  player_.Step(kDt);
  player_.Step(kDt);
  EXPECT_NE(go->transform()->position(), Vector3(5, 5, 0));
  // Beginning again on a shaking object reuses its component and puts the object back before
  // taking the start position. Otherwise the jolted position would become the new start and the
  // object would drift with every restart.
  EXPECT_EQ(ShakePosition::Begin(go, Vector3(1, 1, 0), 1, false), shake) << "the same component";
  // No step has run since Begin, so the return happens inside the call itself.
  EXPECT_EQ(go->transform()->position(), Vector3(5, 5, 0));
  EXPECT_EQ(shake->curTime, 0);
  // Disabling puts it back too and forgets the transform.
  player_.Step(kDt);
  shake->set_enabled(false);
  EXPECT_EQ(go->transform()->position(), Vector3(5, 5, 0));
  // With the transform dropped, a later disable has nothing to move.
  EXPECT_FALSE(shake->mTrans.Live());
  engine::DestroyImmediate(go.Get());
}

// ---- PressEffect ------------------------------------------------------------

class PressEffectTest : public TimedEffectsTest {
 protected:
  void SetUp() override {
    TimedEffectsTest::SetUp();
    engine::Screen::SetSize(64, 32);
    // One world unit a pixel: screen and world points agree.
    Ref<GameObject> eye = GameObject::Create("camera");
    // The camera sits at the middle of the 64 x 32 screen. An orthographic size of 16 is half the
    // visible height, so 32 units span 32 pixels and the touch at (10, 20) lands on world (10,
    // 20).
    eye->transform()->set_position({32, 16, -10});
    engine::Camera* camera = eye->AddComponent<engine::Camera>().Get();
    camera->set_orthographic(true);
    camera->set_orthographicSize(16);
    eye->AddComponent<toolkit::EventCamera>();
    eye_ = eye;
  }
  void TearDown() override {
    // A test may already have destroyed the camera itself, so it is checked before being destroyed
    // here.
    if (eye_.Live()) engine::DestroyImmediate(eye_.Get());
    TimedEffectsTest::TearDown();
  }

  Ref<GameObject> eye_;
};

TEST_F(PressEffectTest, FollowsTheFirstTouchAndPlaysOnlyWhileTouched) {
  Ref<GameObject> go = GameObject::Create("press");
  go->transform()->set_position({0, 0, 7});
  NUIParticle* sparks = go->AddComponent<NUIParticle>().Get();
  // Without play on awake, any playing seen below comes from the touch.
  sparks->set_playOnAwake(false);
  Ref<PressEffect> press = go->AddComponent<PressEffect>();
  press->pressPartical = Ref<NUIParticle>(sparks);
  player_.Step(kDt);
  EXPECT_TRUE(press->cam.Live()) << "the camera that draws the object's layer";
  EXPECT_TRUE(sparks->isStopped());

  engine::Input::AddTouch(1, {10, 20}, engine::TouchPhase::Began);
  player_.Step(kDt);
  EXPECT_EQ(go->transform()->position(), Vector3(10, 20, 7)) << "its own z kept";
  EXPECT_TRUE(sparks->isPlaying());
  engine::Input::AddTouch(1, {40, 4}, engine::TouchPhase::Moved);
  // The second finger is placed far from the first, so following the wrong one would show as (1,
  // 1).
  engine::Input::AddTouch(2, {1, 1}, engine::TouchPhase::Began);
  player_.Step(kDt);
  EXPECT_EQ(go->transform()->position(), Vector3(40, 4, 7)) << "the first touch";
  EXPECT_TRUE(sparks->isPlaying());

  engine::Input::AddTouch(1, {40, 4}, engine::TouchPhase::Ended);
  engine::Input::AddTouch(2, {1, 1}, engine::TouchPhase::Ended);
  player_.Step(kDt);
  player_.Step(kDt);
  EXPECT_TRUE(sparks->isStopped());
  // Started by hand with no touch present, the particles must still stop: the effect checks for
  // touches as it runs and does not rely on seeing a release.
  sparks->Play(false);
  player_.Step(kDt);
  EXPECT_TRUE(sparks->isStopped()) << "untouched, a playing effect stops";

  engine::Input::AddTouch(3, {5, 5}, engine::TouchPhase::Began);
  player_.Step(kDt);
  // The particles must be playing here, or the stop check after disabling would pass without
  // proving anything.
  ASSERT_TRUE(sparks->isPlaying());
  press->set_enabled(false);
  EXPECT_TRUE(sparks->isStopped()) << "disabling stops it";
  engine::DestroyImmediate(go.Get());
}

TEST_F(PressEffectTest, MissingPartsAreLoggedOnceAndSkipped) {
  engine::LogCapture log;
  engine::DestroyImmediate(eye_.Get());  // no camera draws the layer
  Ref<GameObject> go = GameObject::Create("press");
  // The object starts away from the touch point, so an unchanged position shows that the touch was
  // ignored for lack of a camera.
  go->transform()->set_position({3, 4, 5});
  go->AddComponent<PressEffect>();
  engine::Input::AddTouch(1, {10, 20}, engine::TouchPhase::Began);
  for (int i = 0; i < 3; ++i) player_.Step(kDt);
  EXPECT_EQ(go->transform()->position(), Vector3(3, 4, 5));
  // Three steps with a touch held would give six warnings if each part were reported every frame.
  EXPECT_EQ(log.Count(engine::LogType::Warning), 2) << "the emitter and the camera, once each";
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no particle effect"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no camera"));
  engine::DestroyImmediate(go.Get());
}

// ---- scripts ----------------------------------------------------------------

TEST_F(TimedEffectsTest, ScriptsBeginAShakeAndSetTheEffects) {
  StartWithEntry("");
  Ref<GameObject> go = GameObject::Create("unit");
  SetGlobal("go", go.Get());
  // The script joins its readings into one string: shake time 0.25, isLocal true, amount.x 1, the
  // delay 0.25 and an unset emitter as nil. That is why the expected text contains 10.25, a 1
  // followed by 0.25.
  Run("local s = ShakePosition.Begin(go, Vector3.New(1, 0, 0), 0.25, true) "
      "probe = tostring(s.time) .. tostring(s.isLocal) .. tostring(s.amount.x) "
      "s:Init() "
      "local c = go:AddComponent('EffectSelfController') c.delayDestroyTime = 0.25 c.enabled = false c.enabled = true "
      "probe = probe .. c.delayDestroyTime "
      "local p = go:AddComponent('PressEffect') probe = probe .. tostring(p.pressPartical)");
  EXPECT_EQ(Global("probe"), "0.25true10.25nil");
  EXPECT_EQ(Eval("ShakePosition.Begin(nil, Vector3.New(1, 0, 0), 1, true)"), "nil");
  engine::Input::AddTouch(1, {1, 1}, engine::TouchPhase::Began);  // the press effect has no emitter
  // Four steps make 0.5 s, twice the 0.25 s delay set by the script, so the object must be gone by
  // the end.
  for (int i = 0; i < 4; ++i) player_.Step(kDt);
  EXPECT_FALSE(go.Live());
}

}  // namespace
}  // namespace orlith
