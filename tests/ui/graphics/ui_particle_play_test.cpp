// The canvas emitter's playback on stepped frames: emission by rate and bursts,
// the start delay, the controls and their children, birth and update, the
// relative space and the end of a non-looping emitter.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math/random.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "ui/graphics/ui_particle.h"

namespace orlith::test {
namespace {

using engine::Ref;
using engine::Vector3;

// Steps UIParticle emitters through frames of chosen length and checks what that does to their
// clock, their particle count and the particles themselves. Emitters start out quiet, with no rate
// and long lives, and are made directly, as a child, or from a template text where burst lists
// have to be stored. A test then turns on what it needs, advances with player.Step(), often
// through Added(), and reads Particles() back. The shared random generator and the time scale are
// global, so emitters and tests can affect one another through them.
class UIParticlePlayTest : public GraphicsFixture {
 protected:
  void TearDown() override {
    // The time scale outlives the test that set it; left at 0 or 0.5 it would change the steps of
    // whatever runs next.
    engine::Time::set_timeScale(1);
    GraphicsFixture::TearDown();
  }

  // A long-lived emitter that emits only when told to.
  UIParticle* MakeEmitter(const std::string& name = "emitter") {
    UIParticle* e = Make<UIParticle>({0, 0}, {8, 8}, name);
    Quiet(e);
    return e;
  }
  static void Quiet(UIParticle* e) {
    e->startLifetime() = UIParticle::VarFloat(100);
    e->set_emissionRateConst(0);
  }
  UIParticle* AddChild(UIParticle* parent, const std::string& name) {
    canvas::RectTransform* rt = MakeRect(name, parent->transform());
    UIParticle* e = rt->gameObject()->AddComponent<UIParticle>().Get();
    Quiet(e);
    return e;
  }
  // An emitter copied from a template whose emitter has these stored fields (JSON
  // members), under the canvas.
  UIParticle* Load(const std::string& fields) {
    const std::string text =
        R"({"objects": [{"name": "root", "transform": {"type": "Engine.RectTransform"}, "components": [)"
        R"({"type": "Orlith.UIParticle", "fields": {)" + fields + "}}]}]}";
    std::vector<Ref<engine::GameObject>> roots;
    EXPECT_TRUE(engine::LoadTemplateText(text, "emitter.prefab", roots)) << text;
    // A failed EXPECT_TRUE does not end the function. With an empty list at() throws, where an
    // index would read past the end.
    Ref<engine::GameObject> copy = engine::Instantiate(roots.at(0).Get(), canvas_->transform());
    UIParticle* e = copy->GetComponent<UIParticle>().Get();
    // Runs after the stored fields are in place, so a lifetime or a constant rate given in them is
    // overwritten. Tests set those on the returned emitter.
    Quiet(e);
    return e;
  }
  template <class T>
  static std::string Json(const std::vector<T>& values) {
    std::string out = "[";
    // Times {0, 0.25} become "[0.000000, 0.250000]" and an empty list becomes "[]".
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
  }
  // The particles each of `steps` frames added.
  std::vector<int32_t> Added(UIParticle* e, float dt, int steps) {
    std::vector<int32_t> added;
    for (int i = 0; i < steps; ++i) {
      const int32_t before = e->particleCount();
      player.Step(dt);
      // This is the net change of the step: a particle that dies counts against the new ones, so
      // the number can be negative.
      added.push_back(e->particleCount() - before);
    }
    return added;
  }
  static bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
  static bool Finite(const UIParticle::Particle& p) {
    return Finite(p.position) && Finite(p.velocity) && Finite(p.animatedVelocity) && Finite(p.animatedOrbital) &&
           std::isfinite(p.mRotation) && std::isfinite(p.dampen);
  }
};

TEST_F(UIParticlePlayTest, TheRateEmitsByRoundingHalvesToEven) {
  struct Case {
    const char* name;
    int32_t rate;
    float dt;
    std::vector<int32_t> added;
  };
  // The amount due is rounded, and the difference carries over even when it is negative. At 3 a
  // second and 0.25 s: 0.75 gives 1 and leaves -0.25, then 0.5 gives 0, then 1.25 gives 1 and
  // leaves 0.25, then 1.0 gives 1.
  const Case cases[] = {
      {"10 a second at 0.1 s", 10, 0.1f, {1, 1, 1, 1}},
      {"10 a second at 0.05 s: round(0.5) is 0", 10, 0.05f, {0, 1, 0, 1}},
      {"3 a second at 0.25 s: 0.75, then 0.5 rounds to 0", 3, 0.25f, {1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    UIParticle* e = MakeEmitter(c.name);
    e->set_emissionRateConst(c.rate);
    EXPECT_EQ(Added(e, c.dt, 4), c.added) << c.name;
    e->set_enabled(false);
  }
}

TEST_F(UIParticlePlayTest, RateTimeAccruesOnlyWhileTheRateIsAboveZero) {
  UIParticle* e = MakeEmitter();
  // A whole second passes at rate 0. Had it been saved up, the first step at rate 10 would add
  // about ten particles more than the one expected.
  Added(e, 0.1f, 10);
  e->set_emissionRateConst(10);
  EXPECT_EQ(Added(e, 0.1f, 2), (std::vector<int32_t>{1, 1})) << "no gush for the seconds at rate 0";

  // A negative rate (a curve, or a template's stored value) emits nothing.
  e->isEmitCurveRate = true;
  // Both keys hold -10, so the curve is negative at whatever time it is read.
  e->set_emissionRate(engine::AnimationCurve({{0, -10, 0, 0}, {1, -10, 0, 0}}));
  EXPECT_EQ(Added(e, 0.1f, 3), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(UIParticlePlayTest, BurstsFireOnePerStepAndReArmWhenTheCycleWraps) {
  struct Case {
    const char* name;
    std::vector<float> times;
    std::vector<int32_t> counts;
    float dt;
    std::vector<int32_t> added;
  };
  // The cycle lasts one second here. Steps of 0.125 s start at 0, 0.125 and so on, so the ninth is
  // the first of the next cycle and fires the burst at 0 again. With steps of 0.25 s that is the
  // fifth. Two bursts due together give 2 and then 3, not 5 at once.
  const Case cases[] = {
      {"at 0: the first step, again after the wrap", {0}, {5}, 0.125f, {5, 0, 0, 0, 0, 0, 0, 0, 5, 0}},
      {"two due at once: consecutive steps", {0, 0}, {2, 3}, 0.25f, {2, 3, 0, 0, 2, 3}},
      {"a count missing: 0", {0, 0.25f}, {4}, 0.25f, {4, 0, 0, 0, 4, 0}},
      {"a negative count adds nothing", {0}, {-5}, 0.25f, {0, 0, 0, 0, 0}},
      {"counts without times: none", {}, {7}, 0.25f, {0, 0}},
  };
  for (const Case& c : cases) {
    UIParticle* e = Load("\"mBurstsTime\": " + Json(c.times) + ", \"mBurstsParticles\": " + Json(c.counts));
    EXPECT_EQ(Added(e, c.dt, static_cast<int>(c.added.size())), c.added) << c.name;
    e->set_enabled(false);
  }
}

TEST_F(UIParticlePlayTest, StartValuesFollowTheSecondsSinceTheDelayNotTheDuration) {
  UIParticle* e = MakeEmitter();
  e->set_duration(3);
  e->startSize().style = UIParticle::ValueStyle::Curve;
  // The curve is the line from 0 to 1, so the size a particle is born with shows the time at which
  // the curve was read. After 1.25 s that is 0.25; a share of the duration would give about 0.417.
  e->startSize().minCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
  Added(e, 0.25f, 5);
  EXPECT_EQ(e->time(), 1.25f);
  e->Emit(1, false);
  ASSERT_EQ(e->particleCount(), 1);
  EXPECT_FLOAT_EQ(e->Particles()[0].mSize, 0.25f) << "frac(1.25), not 1.25 / 3";
}

TEST_F(UIParticlePlayTest, DuringTheStartDelayOnlyTheTimeGrows) {
  UIParticle* e = MakeEmitter();
  e->set_startDelay(0.5f);
  e->set_emissionRateConst(10);
  e->startSpeed() = UIParticle::VarFloat(3);
  player.Step(0.125f);
  e->Emit(1, false);
  // A copy, not a reference: the steps below work on the emitter's own list, and the old values
  // are needed for comparison.
  const UIParticle::Particle born = e->Particles()[0];
  // Taken after Emit(), so that a change found later can come from the delayed steps alone.
  const auto seeds = engine::Random::state();
  EXPECT_EQ(Added(e, 0.125f, 2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(e->time(), 0.375f);
  const UIParticle::Particle now = e->Particles()[0];
  EXPECT_EQ(now.mLifetime, born.mLifetime);
  EXPECT_EQ(now.position.x, born.position.x);
  EXPECT_EQ(now.position.y, born.position.y);
  EXPECT_EQ(engine::Random::state(), seeds) << "not reseeded during the delay";
  // The fourth step starts at 0.375 s and still belongs to the delay. The fifth starts at 0.5 s
  // and emits round(10 x 0.125) = 1; rate time saved during the delay would have added about five
  // more.
  EXPECT_EQ(Added(e, 0.125f, 2), (std::vector<int32_t>{0, 1})) << "the rate starts with the delay's end";
  EXPECT_LT(e->Particles()[0].mLifetime, born.mLifetime);
}

TEST_F(UIParticlePlayTest, AnEmitterStepsAtMostOncePerFrameAndNeverOutsideOne) {
  UIParticle* e = MakeEmitter();
  e->Play(false);
  e->Simulate(0.5f, false);
  EXPECT_EQ(e->time(), 0) << "frame 0: no step";
  player.Step(0.125f);
  EXPECT_EQ(e->time(), 0.125f);
  // The frame's step has already run, so the clock stays at 0.125 instead of going to 0.625.
  e->Simulate(0.5f, false);
  EXPECT_EQ(e->time(), 0.125f) << "the second call in the frame does nothing";
}

TEST_F(UIParticlePlayTest, EmitIsLimitedToTheRoomLeftAndAsksTheChildrenForTheSame) {
  struct Case {
    const char* name;
    int32_t alive, max, ask, parentAfter, childAfter;
  };
  // With 80 of 100 alive there is room for 20, so the parent takes 20 of the 50 and passes on 20,
  // not 50, to a child that has room for more. A count already above a lowered limit is kept: 20
  // stay alive at a limit of 10, and nothing is passed on.
  const Case cases[] = {
      {"50 at 80 of 100", 80, 100, 50, 100, 20},
      {"a negative count", 3, 100, -5, 3, 0},
      {"max lowered below the count", 20, 10, 5, 20, 0},
      {"max 0", 0, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    UIParticle* e = MakeEmitter(c.name);
    UIParticle* child = AddChild(e, "child");
    e->Emit(c.alive, false);
    // The limit is set after the first Emit(), otherwise the count could not lie above it.
    e->set_maxParticles(c.max);
    e->Emit(c.ask, true);
    EXPECT_EQ(e->particleCount(), c.parentAfter) << c.name;
    EXPECT_EQ(child->particleCount(), c.childAfter) << c.name;
    // At this rate one step is due 125 particles, more than any limit in the table, so the limit
    // decides the count.
    e->set_emissionRateConst(1000);
    player.Step(0.125f);
    EXPECT_EQ(e->particleCount(), std::max(c.parentAfter, c.max)) << c.name << ": the step keeps to max";
    e->set_enabled(false);
  }
}

TEST_F(UIParticlePlayTest, ControlsReachChildrenUntilABranchHasNoEmitter) {
  UIParticle* e = MakeEmitter();
  UIParticle* child = AddChild(e, "child");
  UIParticle* grandchild = AddChild(child, "grandchild");
  // Controls pass from an emitter to the emitters on its direct children. This object has none, so
  // its branch ends here and the emitter further down is not reached.
  canvas::RectTransform* plain = MakeRect("plain", e->transform());
  canvas::RectTransform* below = MakeRect("below", plain);
  UIParticle* cut = below->gameObject()->AddComponent<UIParticle>().Get();
  player.Step(0.125f);  // all play on awake
  e->Pause(true);
  EXPECT_TRUE(child->isPaused());
  EXPECT_TRUE(grandchild->isPaused());
  EXPECT_FALSE(cut->isPaused()) << "below an object without an emitter";
  e->Stop(true);
  EXPECT_TRUE(grandchild->isStopped());
  // Stopping replaces the paused state; the two do not hold together.
  EXPECT_FALSE(grandchild->isPaused());
  e->Play(true);
  EXPECT_TRUE(grandchild->isPlaying());
  grandchild->Emit(2, false);
  e->Clear(true);
  EXPECT_EQ(grandchild->particleCount(), 0);
}

TEST_F(UIParticlePlayTest, APausedEmitterFreezesAndAStoppedOneLetsItsParticlesDie) {
  UIParticle* e = MakeEmitter();
  e->startLifetime() = UIParticle::VarFloat(0.25f);
  e->startSpeed() = UIParticle::VarFloat(1);
  // 8 a second at 0.125 s is exactly one particle per step.
  e->set_emissionRateConst(8);
  player.Step(0.125f);
  ASSERT_EQ(e->particleCount(), 1);
  const UIParticle::Particle p = e->Particles()[0];
  e->Pause(false);
  EXPECT_EQ(Added(e, 0.125f, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(e->Particles()[0].mLifetime, p.mLifetime);
  EXPECT_EQ(e->time(), 0.125f);
  e->Stop(false);
  player.Step(0.125f);
  EXPECT_EQ(e->particleCount(), 1) << "stopped: no emission, the particle ages";
  // Of the 0.25 s of life the birth step took 0.125, the paused steps nothing and this step the
  // rest. A step removes what it finds already at 0, so the particle is still counted now and goes
  // with the next one.
  EXPECT_EQ(e->Particles()[0].mLifetime, 0.0f);
  EXPECT_EQ(Added(e, 0.125f, 1), (std::vector<int32_t>{-1})) << "drawn once at life 0, then gone";
}

TEST_F(UIParticlePlayTest, AParticleBornWithANegativeLifetimeIsNeverDrawn) {
  UIParticle* e = Load(R"("mBurstsTime": [0], "mBurstsParticles": [3])");
  // An emitter without a texture draws nothing in any case, so the empty mesh at the end would
  // prove nothing.
  e->set_texture(Pattern(2, 2));
  e->startLifetime() = UIParticle::VarFloat(-1);
  player.Step(0.125f);
  EXPECT_EQ(e->particleCount(), 0) << "removed by the step that made them";
  // Outside a step nothing removes the dead particle, so its clamped values can be looked at here.
  e->Emit(1, false);
  ASSERT_EQ(e->particleCount(), 1);
  EXPECT_EQ(e->Particles()[0].mLifetime, 0.0f);
  // Life and start life have different floors. The one at 0.05 keeps a division by the start life
  // finite even for a particle that was never alive.
  EXPECT_EQ(e->Particles()[0].mStartLifetime, 0.05f);
  player.Step(0.125f);
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_TRUE(MeshOf(*e).positions.empty());
}

TEST_F(UIParticlePlayTest, OrbitAddsOncePerStepAndIsResetWithoutTheModule) {
  UIParticle* e = MakeEmitter();
  e->hasVelocityByLife = true;
  e->orbitalByLife()[2] = UIParticle::VarFloat(10);
  e->velocityByLife()[0] = UIParticle::VarFloat(4);
  e->Emit(1, false);
  player.Step(0.125f);
  // The second step is twice as long on purpose. Adding 10 a step gives 20, while scaling by time
  // would give 10 x 0.375 = 3.75. The velocity is replaced and not summed, so it stays 4.
  player.Step(0.25f);
  EXPECT_EQ(e->Particles()[0].animatedOrbital.z, 20.0f) << "not scaled by the step";
  EXPECT_EQ(e->Particles()[0].animatedVelocity.x, 4.0f);
  e->hasVelocityByLife = false;
  player.Step(0.125f);
  EXPECT_EQ(e->Particles()[0].animatedOrbital.z, 0.0f);
  EXPECT_EQ(e->Particles()[0].animatedVelocity.x, 0.0f);
}

TEST_F(UIParticlePlayTest, RandomSourcesGiveAParticleTheSameValueEveryStep) {
  UIParticle* e = MakeEmitter();
  e->hasSizeByLife = true;
  e->sizeByLife() = UIParticle::VarFloat(0);
  e->sizeByLife()->style = UIParticle::ValueStyle::RandomTwoConstants;
  e->sizeByLife()->max = 1;
  e->Emit(2, false);
  player.Step(0.125f);
  const float a = e->Particles()[0].mAnimatedSize, b = e->Particles()[1].mAnimatedSize;
  EXPECT_NE(a, b);
  // The source is evaluated again in this step. A new draw would make the particle change size
  // from frame to frame, so it has to arrive at its earlier value.
  player.Step(0.125f);
  EXPECT_EQ(e->Particles()[0].mAnimatedSize, a);
  EXPECT_EQ(e->Particles()[1].mAnimatedSize, b);
}

TEST_F(UIParticlePlayTest, AfterAStepTheSharedGeneratorIsSeededFromTheOwnStream) {
  UIParticle* e = MakeEmitter();
  e->Emit(1, false);
  player.Step(0.125f);
  particle::SeedOwnRandom(7);
  engine::SystemRandom replay(7);
  player.Step(0.125f);
  // The first number the step takes from the own stream becomes the seed of the shared generator,
  // so a replay from seed 7 predicts the whole state.
  EXPECT_EQ(engine::Random::state(), engine::Xorshift128(replay.Next()).state());
}

TEST_F(UIParticlePlayTest, ANonLoopingEmitterEndsAfterItsLastParticleAndMayDestroyItsObject) {
  for (bool autoDestroy : {false, true}) {
    UIParticle* e = Load(R"("mBurstsTime": [0], "mBurstsParticles": [1])");
    e->loop = false;
    e->set_duration(0.125f);
    e->set_autoDestroy(autoDestroy);
    // Longer than the duration, so the emitter has finished emitting while its particle is still
    // alive, and has to go on playing until that is gone.
    e->startLifetime() = UIParticle::VarFloat(0.5f);
    const Ref<engine::GameObject> object(e->gameObject());
    int lastWithParticles = 0, gone = 0;
    for (int frame = 1; frame <= 12 && !gone; ++frame) {
      player.Step(0.125f);
      // This has to be asked before anything else: once the object is destroyed, the raw pointer
      // to its emitter must not be used.
      if (!object.Live()) {
        gone = frame;
      } else if (e->particleCount() > 0) {
        lastWithParticles = frame;
        EXPECT_TRUE(e->isPlaying()) << frame;
      }
    }
    if (autoDestroy) {
      // The frame after the last one with particles is the step that removes the particle. The
      // emitter notices that it is empty one frame later, hence plus 2.
      EXPECT_EQ(gone, lastWithParticles + 2) << "the frame after the one that removed it";
    } else {
      EXPECT_EQ(gone, 0);
      EXPECT_TRUE(e->isStopped());
      e->set_enabled(false);
    }
  }
}

TEST_F(UIParticlePlayTest, IgnoringTheTimeScaleStepsByTheUnscaledDelta) {
  // At half speed a frame of 0.25 s counts as 0.125 s, so the two clocks differ; at scale 1 both
  // emitters would give the same result.
  engine::Time::set_timeScale(0.5f);
  for (bool unscaled : {false, true}) {
    UIParticle* e = MakeEmitter(unscaled ? "unscaled" : "scaled");
    e->ignoreTimeScale = unscaled;
    player.Step(0.25f);
    EXPECT_EQ(e->time(), unscaled ? 0.25f : 0.125f) << e->name();
    e->set_enabled(false);
  }
}

TEST_F(UIParticlePlayTest, AZeroStepKeepsEveryValueFinite) {
  UIParticle* e = MakeEmitter();
  e->set_inheritVelocity(1);
  e->hasSwirl = true;
  e->swirlRadius = 100;
  e->Emit(2, false);  // before the first frame: a step of 0
  engine::Time::set_timeScale(0);
  for (int frame = 1; frame <= 10; ++frame) {
    // The emitter moves while no time passes. A velocity taken as distance over time would be
    // infinite here, and NaN where the distance is 0 too.
    e->transform()->set_position({static_cast<float>(frame), 0, 0});
    e->Emit(1, false);
    player.Step(0.125f);
  }
  // Two from before the first frame and one from each of the ten frames; with no time passing none
  // of them ages.
  ASSERT_EQ(e->particleCount(), 12);
  for (const UIParticle::Particle& p : e->Particles()) EXPECT_TRUE(Finite(p));
}

TEST_F(UIParticlePlayTest, ANegativeSwirlDampenHasNoInfiniteWeightAtTheCentre) {
  UIParticle* e = MakeEmitter();
  e->startSpeed() = UIParticle::VarFloat(0);
  e->hasSwirl = true;
  // A weight that raises the distance to a negative power becomes infinite at distance 0, so a
  // particle exactly on the centre is the hardest case. Speed 0 keeps it from flying off by
  // itself.
  e->swirlDampen = -1;
  player.Step(0.125f);
  // The birth point is taken through the emitter's own matrix, after a step in which the canvas
  // placed the rectangle, so that centre and particle coincide.
  e->swirlCenter = e->relativeToLocal().MultiplyPoint3x4(Vector3());
  e->Emit(1, false);  // born at the local origin, the swirl's centre
  for (int i = 0; i < 3; ++i) player.Step(0.125f);
  EXPECT_TRUE(Finite(e->Particles()[0]));
}

TEST_F(UIParticlePlayTest, AllModulesTogetherStayFiniteAndMoveTheParticle) {
  UIParticle* e = MakeEmitter();
  e->set_gravityModifier(2);
  e->hasForceByLife = true;
  e->forceByLife()[0] = UIParticle::VarFloat(1);
  e->hasLimitVelocityByLife = true;
  e->set_limitVelocityDampen(0.5f);
  e->hasRotationByLife = true;
  e->rotationByLife() = UIParticle::VarFloat(90);
  e->hasSwirl = true;
  e->swirlRadius = 1000;
  e->hasColorByLife = true;
  e->colorByLife() = UIParticle::VarColor(engine::Color(1, 0, 0, 1));
  e->Emit(1, false);
  const Vector3 start = e->Particles()[0].position;
  for (int i = 0; i < 4; ++i) player.Step(0.125f);
  const UIParticle::Particle& p = e->Particles()[0];
  EXPECT_TRUE(Finite(p));
  EXPECT_NE(p.position.x, start.x);
  // 90 degrees a second over 4 x 0.125 s. These steps are exact in binary, so the sum can be
  // compared without a tolerance.
  EXPECT_EQ(p.mRotation, 45.0f);
  EXPECT_EQ(p.animatedColor, engine::Color(1, 0, 0, 1));
  EXPECT_GT(p.dampen, 0.0f);
}

TEST_F(UIParticlePlayTest, ChangingTheRelativeSpaceKeepsEveryParticleInPlace) {
  UIParticle* e = MakeEmitter();
  e->startSpeed() = UIParticle::VarFloat(2);
  player.Step(0.125f);  // the canvas places the rectangle
  e->Emit(3, false);
  player.Step(0.125f);
  std::vector<Vector3> world;
  // No relative space is set yet, so the stored positions are world positions.
  for (const UIParticle::Particle& p : e->Particles()) world.push_back(p.position);
  canvas::RectTransform* space = MakeRect("space");
  space->set_position({5, -3, 0});
  // Shifted as well as turned, so that a conversion which handles just one of the two is noticed.
  space->set_eulerAngles({0, 0, 30});
  e->set_Relative(space);
  for (size_t i = 0; i < world.size(); ++i) {
    const Vector3 back = space->localToWorldMatrix().MultiplyPoint3x4(e->Particles()[i].position);
    EXPECT_NEAR(back.x, world[i].x, 1e-4) << i;
    EXPECT_NEAR(back.y, world[i].y, 1e-4) << i;
  }
  // Read in the emitter's own frame after the switch and before the next step, so the difference
  // checked at the end is the particle's movement at speed 2.
  const Vector3 local = e->relativeToLocal().MultiplyPoint3x4(e->Particles()[0].position);
  player.Step(0.125f);
  e->set_Relative(space);  // the current one: nothing
  EXPECT_NE(e->relativeToLocal().MultiplyPoint3x4(e->Particles()[0].position).x, local.x) << "it moved on";
}

TEST_F(UIParticlePlayTest, ARelativeSpaceSetBeforeTheFirstEnableDoesNotCollapseParticles) {
  canvas::RectTransform* rt = Place(MakeRect("late", canvas_->transform()), {0, 0}, {8, 8});
  // The object is switched off before the emitter is added, so the emitter is never enabled and
  // its matrices stay zero.
  rt->gameObject()->SetActive(false);
  UIParticle* e = rt->gameObject()->AddComponent<UIParticle>().Get();
  Quiet(e);
  EXPECT_EQ(e->localToRelative(), engine::Matrix4x4::zero) << "zero until first enabled";
  rt->set_position({4, 0, 0});
  e->Emit(1, false);  // kept in world space until the relative one is set
  canvas::RectTransform* space = MakeRect("space");
  space->set_position({10, 0, 0});
  e->set_Relative(space);
  // The rectangle is at 4, yet the particle is expected at world 0, which is where a zero matrix
  // sends any point. Seen from a space at 10 that is 0 - 10 = -10; converting through the zero
  // matrix once more would lose the shift.
  EXPECT_NEAR(e->Particles()[0].position.x, -10, 1e-4) << "the world origin seen from the space";
  // Setting the space fills the matrix in, even though the emitter has still not been enabled.
  EXPECT_NE(e->localToRelative(), engine::Matrix4x4::zero);
}

}  // namespace
}  // namespace orlith::test
