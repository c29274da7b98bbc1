// NUIParticle: settings and clamps, the shape's one-draw form, emission and the
// step over stepped frames (the widget's own rules against the canvas emitter's),
// children, spaces, seeded runs, and the fill (uv table, flips, meshes, bounds).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/random.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/ui_geometry.h"
#include "tests/support/png_frame.h"
#include "ui/graphics/ui_particle.h"
#include "widgets/effects/particle.h"

namespace orlith::testing {
namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using Flip = UIEffectFlip;

// Shared base for the emitter tests. Make gives a textured emitter without a shape, and Steps
// advances the player, which steps the live emitters in the scene and not just the one under test.
class ParticleTest : public EffectsFixture {
 protected:
  // An emitter on the panel, long-lived particles, no shape unless given.
  NUIParticle* Make(const std::string& name = "emitter", engine::Transform* parent = nullptr) {
    NUIParticle* e = MakeWidget<NUIParticle>(parent ? parent : panel->transform(), {0, 0}, 4, 4, 0, name);
    // 100 s outlasts the stepping in the tests that keep this life, so there particleCount()
    // equals the number emitted so far.
    e->startLifetime() = particle::VarFloat(100);
    e->hasShape = false;
    e->set_mainTexture(Ref<engine::Texture>(texture.Get()));
    return e;
  }
  void Steps(int n, float dt) {
    for (int i = 0; i < n; ++i) player.Step(dt);
  }
};

TEST_F(ParticleTest, PropertiesClampAndSheetChangesDropTheUvTable) {
  NUIParticle* e = Make();
  e->set_duration(0);
  e->set_startDelay(-1);
  e->set_maxParticles(-5);
  e->set_emissionRateConst(-5);
  e->set_limitVelocityDampen(3);
  e->set_tilesX(0);
  e->set_cycles(-2);
  EXPECT_FLOAT_EQ(e->duration(), 0.1f);
  EXPECT_EQ(e->startDelay(), 0);
  EXPECT_EQ(e->maxParticles(), 0);
  EXPECT_EQ(e->emissionRateConst(), 0);
  EXPECT_EQ(e->limitVelocityDampen(), 1);
  EXPECT_EQ(e->tilesX(), 1);
  EXPECT_EQ(e->cycles(), 1);
  // A 1 x 1 sheet, left by the clamps above, gives a table of one cell. A length of -1 after
  // set_tilesY means that no table is built, and it stays so until the next GenUV.
  e->GenUV();
  EXPECT_EQ(e->uvLength(), 1);
  e->set_tilesY(3);
  EXPECT_EQ(e->uvLength(), -1);
  // The limits belong to the setters. Tests further down write mRadius, mAngle and mThickness
  // directly and so pass them by.
  particle::EmitShape shape;
  shape.set_radius(0);
  shape.set_angle(120);
  EXPECT_FLOAT_EQ(shape.radius(), 0.01f);
  EXPECT_EQ(shape.angle(), 90);
  EXPECT_FALSE(e->canBeAnchored());
}

TEST_F(ParticleTest, ACurveStyleWithoutItsCurveTurnsConstForGood) {
  particle::VarFloat v(3);
  v.style = particle::ValueStyle::Curve;
  engine::Xorshift128 rng(1);
  // Evaluate changes the source it is called on: it returns the constant 3 and rewrites the style
  // in place, so later calls no longer look for the curve.
  EXPECT_EQ(v.Evaluate(0.5f, rng), 3);
  EXPECT_EQ(v.style, particle::ValueStyle::Const);
  v.style = particle::ValueStyle::RandomTwoConstants;
  v.min = 2;
  v.max = 1;
  // With the bounds reversed the first one comes back.
  EXPECT_EQ(NUIParticle::RandomFloat(2, 1), 2);
}

// The widget's shape form draws one U wherever U or the radial factor appears,
// whatever the thickness, and the cone's volume height reuses it.
TEST_F(ParticleTest, TheShapeDrawsOneUForRadiusAndHeight) {
  using S = particle::ShapeStyle;
  // One shape setting with the number of random draws expected from Emit: widgetDraws with the
  // shared U, canvasDraws without it. from is the emitFrom value.
  struct Case {
    S style;
    uint8_t from;
    float thickness;
    int widgetDraws, canvasDraws;
  };
  // The rows where the two counts differ show the rule. A sphere with emitFrom 3 and thickness 0
  // takes 3 draws in the widget form, which draws U even when it has no effect, and 2 in the
  // canvas form. A cone with emitFrom 3 and thickness 0.5 takes 2 against 3, since the widget form
  // uses one U for both height and radius.
  const Case cases[] = {
      {S::Sphere, 3, 0, 3, 2},     {S::Sphere, 3, 0.5f, 3, 3}, {S::Sphere, 4, 0.5f, 2, 2},
      {S::Sphere, 0, 1, 2, 2},     {S::Cone, 3, 0.5f, 2, 3},   {S::Cone, 3, 0, 2, 2},
      {S::Cone, 4, 1, 2, 2},       {S::Cone, 0, 1, 2, 2},      {S::Cone, 2, 1, 1, 1},
      {S::Circle, 0, 0, 2, 1},     {S::Circle, 0, 1, 2, 2},    {S::Ellipsoid, 3, 1, 3, 3},
      {S::Box, 0, 1, 3, 3},
  };
  // Counts draws without hooking the generator: a second one with the same seed is advanced one
  // draw at a time until its state equals the one Emit left behind. The state is compared before
  // each draw, so a shape that draws nothing counts 0. More than 15 draws give -1, which matches
  // no row.
  auto drawsOf = [](const particle::EmitShape& shape, bool shared) {
    engine::Xorshift128 rng(7);
    particle::Particle p;
    shape.Emit(p, rng, shared);
    engine::Xorshift128 count(7);
    for (int n = 0; n < 16; ++n) {
      if (count.state() == rng.state()) return n;
      count.Range(0.0f, 1.0f);
    }
    return -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style) * 10 + c.from);
    particle::EmitShape shape;
    shape.style = c.style;
    shape.emitFrom = c.from;
    shape.mThickness = c.thickness;
    shape.mRadius = 2;
    shape.mLength = 3;
    shape.mAngle = 30;
    shape.box = {1, 2, 3};
    EXPECT_EQ(drawsOf(shape, true), c.widgetDraws);
    EXPECT_EQ(drawsOf(shape, false), c.canvasDraws);
  }
  // Cone volume: one U is the height fraction and the radial factor's U.
  particle::EmitShape cone;
  cone.style = S::Cone;
  cone.emitFrom = 3;
  cone.mThickness = 1;
  cone.mRadius = 1;
  cone.mLength = 4;
  cone.mAngle = 30;
  engine::Xorshift128 rng(3);
  // The same seed as rng, so it yields the very numbers that Emit used, in the same order. The
  // angle has to be taken first to reach U.
  engine::Xorshift128 replay(3);
  particle::Particle p;
  cone.Emit(p, rng, true);
  replay.Range(0.0f, 1.0f);  // the angle
  const float u = replay.Range(0.0f, 1.0f);
  EXPECT_FLOAT_EQ(p.position.y, u * 4);
  // The full radius at a height is the base radius 1 plus height times tan(30 degrees), and with
  // thickness 1 the radial factor is sqrt(u). For u = 0.25 the height is 1, the full radius about
  // 1.577 and the distance from the axis about 0.789. The tolerance covers float rounding in the
  // square roots and the tangent.
  EXPECT_NEAR(std::hypot(p.position.x, p.position.z), u * 4 * std::tan(30 * 0.017453292f) * std::sqrt(u) + std::sqrt(u), 1e-4);
}

TEST_F(ParticleTest, RateTenEmitsTenASecondAtEitherStep) {
  for (float dt : {1.0f / 60, 0.05f}) {
    SCOPED_TRACE(dt);
    NUIParticle* e = Make();
    e->set_emissionRateConst(10);
    // Rounded and not cut off, because 1 / dt in floats may land just under the whole number and
    // lose a step. It gives 60 steps of 1/60 and 20 steps of 0.05, one second either way.
    const int steps = static_cast<int>(std::lround(1 / dt));
    Steps(steps, dt);
    EXPECT_EQ(e->particleCount(), 10);
    engine::DestroyImmediate(e->gameObject());
  }
}

TEST_F(ParticleTest, ABurstAtTheCyclesEndFiresInEveryCycle) {
  // Steps of 0.125: the burst at 0.875 fires in the step whose next one wraps,
  // so the widget re-arms it then; the canvas emitter re-arms a step later and
  // misses every other cycle.
  NUIParticle* e = Make();
  // With the rate at 0, the particles counted can come only from bursts.
  e->set_emissionRateConst(0);
  // The two burst arrays are read by the same index: entry i fires mBurstsParticles[i] particles
  // at mBurstsTime[i].
  e->mBurstsTime = {0.875f};
  e->mBurstsParticles = {1};
  // 40 steps of 0.125 are 5 s, so five particles mean one burst in each 1 s cycle. 0.125 is exact
  // in binary, so the times add up without drift and the burst at 0.875 meets its step exactly.
  Steps(40, 0.125f);
  EXPECT_EQ(e->particleCount(), 5);

  engine::Ref<engine::GameObject> go = engine::GameObject::Create("canvas");
  // The canvas emitter gets the same settings and steps. The test asks only that it falls short of
  // five, not for an exact count.
  UIParticle* c = go->AddComponent<UIParticle>().Get();
  c->startLifetime() = particle::VarFloat(100);
  c->hasShape = false;
  c->set_emissionRateConst(0);
  c->mBurstsTime = {0.875f};
  c->mBurstsParticles = {1};
  Steps(40, 0.125f);
  EXPECT_LT(c->particleCount(), 5);
}

TEST_F(ParticleTest, BurstsDueTogetherFireInConsecutiveSteps) {
  NUIParticle* e = Make();
  e->set_emissionRateConst(0);
  // Both are due at time 0, but a step fires one burst at most here: 3 particles after the first
  // step, then 3 + 4 = 7 after the second.
  e->mBurstsTime = {0, 0};
  e->mBurstsParticles = {3, 4};
  Steps(1, 0.1f);
  EXPECT_EQ(e->particleCount(), 3);
  Steps(1, 0.1f);
  EXPECT_EQ(e->particleCount(), 7);
}

TEST_F(ParticleTest, TimeAtRateZeroIsKeptAndReleasedWhenTheRateReturns) {
  NUIParticle* e = Make();
  e->set_emissionRateConst(0);
  Steps(10, 0.1f);
  EXPECT_EQ(e->particleCount(), 0);
  // What is kept is time, not a count. Ten steps at rate 0 store 1 s, which is worth 10 particles
  // once the rate is 10, and the next step's own 0.1 s adds one more, giving 11.
  e->set_emissionRateConst(10);
  Steps(1, 0.1f);
  EXPECT_EQ(e->particleCount(), 11);
}

TEST_F(ParticleTest, ANegativeCurveRateWithTheBacklogKeptEmitsNoneAndLeavesBurstsWhole) {
  NUIParticle* e = Make();
  e->isEmitCurveRate = true;
  // A flat curve of -10, so the rate is negative at whatever point of the cycle it is read.
  e->set_emissionRate(engine::AnimationCurve({{0, -10, 0, 0}, {1, -10, 0, 0}}));
  e->mBurstsTime = {0};
  e->mBurstsParticles = {5};
  Steps(1, 0.1f);
  EXPECT_EQ(e->particleCount(), 5) << "a negative count would have swallowed the burst";
  // Six steps in all reach 0.6 s, still inside the first cycle, so the burst is not due again and
  // the count has to stay at 5.
  Steps(5, 0.1f);
  EXPECT_EQ(e->particleCount(), 5);
}

TEST_F(ParticleTest, TheDelayFreezesParticlesAndOnlyTimeGrows) {
  NUIParticle* e = Make();
  e->set_emissionRateConst(0);
  Steps(1, 0.1f);
  e->Emit(2, false);
  const float life = e->Particles()[0].mLifetime;
  e->set_startDelay(1);
  // Replay(false) starts the delay again but leaves the particle in the list, so index 0 below is
  // still the one whose life was stored. The five steps cover 0.5 s of the 1 s delay.
  e->Replay(false);
  Steps(5, 0.1f);
  EXPECT_FLOAT_EQ(e->Particles()[0].mLifetime, life);
  EXPECT_NEAR(e->time(), 0.5f, 1e-5);
}

TEST_F(ParticleTest, PauseFreezesWhileStopLetsParticlesAge) {
  NUIParticle* e = Make();
  e->set_emissionRateConst(0);
  Steps(1, 0.1f);
  e->Emit(1, false);
  // The false argument leaves children out, here and in Play, Stop, Emit, Replay and Clear.
  e->Pause(false);
  EXPECT_TRUE(e->isPaused());
  const float life = e->Particles()[0].mLifetime;
  Steps(3, 0.1f);
  EXPECT_FLOAT_EQ(e->Particles()[0].mLifetime, life);
  e->Play(false);
  EXPECT_TRUE(e->isPlaying());
  e->Stop(false);
  EXPECT_TRUE(e->isStopped());
  Steps(3, 0.1f);
  // Stop ends the emitter's clock, which reads 0, while the particle goes on losing life: three
  // steps of 0.1 take 0.3. Under Pause the same three steps took nothing.
  EXPECT_NEAR(e->Particles()[0].mLifetime, life - 0.3f, 1e-4);
  EXPECT_EQ(e->time(), 0);
}

TEST_F(ParticleTest, AFinishedOneShotStopsOnceEmptyAndDestroysItself) {
  NUIParticle* e = Make();
  e->startLifetime() = particle::VarFloat(0.3f);
  e->loop = false;
  e->set_autoDestroy(true);
  // Held separately because e dangles once the emitter destroys itself. After the last steps only
  // go may be asked.
  Ref<engine::GameObject> go(e->gameObject());
  // At 1.2 s emission is over, but the last particles, born near 1 s with a life of 0.3 s, are
  // still there, so the emitter must be alive and playing. Six more steps reach 1.8 s, well after
  // the last death.
  Steps(12, 0.1f);  // emits through 1 s
  EXPECT_TRUE(go.Live());
  EXPECT_TRUE(e->isPlaying());
  Steps(6, 0.1f);
  EXPECT_FALSE(go.Live());
}

TEST_F(ParticleTest, EmitAtTheLimitAsksChildrenForNothing) {
  NUIParticle* parent = Make("parent");
  NUIParticle* child = Make("child", parent->transform());
  parent->set_emissionRateConst(0);
  child->set_emissionRateConst(0);
  parent->set_maxParticles(3);
  // The parent has room for 3 of the 50 and hands that reduced number on. No limit is set on the
  // child, so its 3 shows what it was asked for. On the second call the parent has no room left,
  // and the child is asked for nothing.
  parent->Emit(50, true);
  EXPECT_EQ(parent->particleCount(), 3);
  EXPECT_EQ(child->particleCount(), 3);
  parent->Emit(50, true);
  EXPECT_EQ(parent->particleCount(), 3);
  EXPECT_EQ(child->particleCount(), 3);
}

TEST_F(ParticleTest, ChildrenAreSteppedOnceAFrameAndPlayReachesGrandchildren) {
  NUIParticle* parent = Make("parent");
  NUIParticle* child = Make("child", parent->transform());
  NUIParticle* grand = Make("grand", child->transform());
  // With no play on awake and no rate, playing can come only from the explicit Play(true), and
  // particles only from the explicit Emit.
  for (NUIParticle* e : {parent, child, grand}) {
    e->set_playOnAwake(false);
    e->set_emissionRateConst(0);
  }
  Steps(1, 0.1f);
  parent->Play(true);
  // Checked two levels down, so a Play that reached just the direct children would fail.
  EXPECT_TRUE(grand->isPlaying());
  child->Emit(1, false);
  const float life = child->Particles()[0].mLifetime;
  // The parent's own step with children steps the child first; the child's own
  // late step in that frame is then skipped.
  parent->set_playOnAwake(false);
  Steps(1, 0.1f);
  // A child stepped both by its parent and by itself would have lost 0.2 in this frame.
  EXPECT_NEAR(child->Particles()[0].mLifetime, life - 0.1f, 1e-5);
  Steps(1, 0.1f);
  EXPECT_NEAR(child->Particles()[0].mLifetime, life - 0.2f, 1e-5);
}

TEST_F(ParticleTest, ANegativeStepRunsBackwardsAndKeepsTheLimitFinite) {
  NUIParticle* e = Make();
  e->set_emissionRateConst(0);
  e->hasLimitVelocityByLife = true;
  e->limitVelocityByLife();
  // A dampen of 1 is the edge case: it leaves 0 as the base that is raised to a power of the step
  // length, and a negative step makes that power negative.
  e->set_limitVelocityDampen(1);
  Steps(1, 0.1f);
  e->Emit(1, false);
  const float life = e->Particles()[0].mLifetime;
  player.Step(0.1f);
  // The life stays 0.1 lower. Had this second step in the frame run, it would have given the 0.1
  // back and the life would equal the stored one.
  e->Simulate(-0.1f, false);  // same frame: refused as a second step
  EXPECT_NEAR(e->Particles()[0].mLifetime, life - 0.1f, 1e-5);
  player.Step(0.0f);
  const float before = e->Particles()[0].mLifetime;
  // While paused, the player's step does not age the particle and does not use up the frame's one
  // step. The explicit Simulate therefore runs, and its -0.1 adds 0.1 to the life.
  e->Pause(false);
  player.Step(0.1f);
  e->Simulate(-0.1f, false);
  EXPECT_NEAR(e->Particles()[0].mLifetime, before + 0.1f, 1e-5);
  EXPECT_TRUE(std::isfinite(e->Particles()[0].dampen)) << "0 to a negative power would be infinite";
}

TEST_F(ParticleTest, RelativeChangeKeepsWorldPositions) {
  NUIParticle* e = Make();
  e->set_emissionRateConst(0);
  e->transform()->set_localPosition({5, 3, 0});
  Steps(1, 0.1f);
  e->Emit(1, false);
  Ref<engine::GameObject> map = engine::GameObject::Create("map");
  // The map is both moved and scaled, so keeping the world position takes a conversion of the
  // stored position through the whole transform, not just a shift.
  map->transform()->set_position({-7, 2, 0});
  map->transform()->set_localScale({2, 2, 2});
  // Takes the particle from the relative space to the widget's local space and then to the world.
  // It reads the emitter anew on each call, so the same lambda serves before and after a change of
  // space.
  auto world = [&] { return e->transform()->TransformPoint(e->relativeToLocal().MultiplyPoint3x4(e->Particles()[0].position)); };
  const Vector3 before = world();
  e->set_Relative(map->transform());
  ExpectNear(world(), before);
  e->set_Relative(e->transform());
  ExpectNear(world(), before);
  // When the emitter is relative to its own transform, the two spaces are one and the matrix has
  // to be exactly the identity, without rounding left over.
  EXPECT_EQ(e->localToRelative(), engine::Matrix4x4::identity);
}

TEST_F(ParticleTest, OneSeedGivesBitIdenticalRuns) {
  auto run = [&] {
    // Both generators are seeded before the emitter is made, as draws from either one can reach
    // the particles.
    engine::Random::InitState(42);
    NUIParticle::SeedRandom(9);
    NUIParticle* e = Make("seeded");
    e->hasShape = true;
    e->shape().emplace();
    e->shape()->style = particle::ShapeStyle::Cone;
    e->shape()->emitFrom = 3;
    e->shape()->mRadius = 1;
    e->shape()->mLength = 2;
    e->startSpeed().style = particle::ValueStyle::RandomTwoConstants;
    e->startSpeed().max = 5;
    e->set_emissionRateConst(30);
    Steps(20, 1.0f / 30);
    // Copied out before the emitter is destroyed, since its own list goes with it. Destroying it
    // keeps the first run's emitter from being stepped during the second.
    std::vector<particle::Particle> out = e->ParticlesCopy();
    engine::DestroyImmediate(e->gameObject());
    return out;
  };
  const std::vector<particle::Particle> a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  // Without this, two empty runs would pass the loop below with nothing compared.
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].velocity, b[i].velocity);
    EXPECT_EQ(a[i].mRandomSeed, b[i].mRandomSeed);
  }
}

TEST_F(ParticleTest, SteadyStepsDoNotReallocateTheList) {
  NUIParticle* e = Make();
  e->startLifetime() = particle::VarFloat(1);
  e->set_emissionRateConst(60);
  e->set_maxParticles(1000);
  // Four seconds against a life of 1 s: by then about 60 particles are alive, and each step brings
  // about two births and two deaths. The limit of 1000 is far off and does not hold emission back.
  Steps(120, 1.0f / 30);  // births and deaths balance after a life
  const particle::Particle* data = e->Particles().data();
  const size_t capacity = e->Particles().capacity();
  ASSERT_GT(e->particleCount(), 50);
  for (int i = 0; i < 100; ++i) {
    player.Step(1.0f / 30);
    // Compared after each step, since a list that moved and later came back to the same capacity
    // would pass the last check alone.
    ASSERT_EQ(e->Particles().data(), data) << "step " << i;
  }
  EXPECT_EQ(e->Particles().capacity(), capacity);
}

// The fuzz seeds of bad emitter fields (huge and NaN-making keys, unequal burst
// arrays, huge sheets, records given as null or out of range) load, step and draw
// without a fault.
TEST_F(ParticleTest, BadSceneFieldsStepAndDrawSafely) {
  // Beyond the checks that the file opens and holds one root, nothing is asserted. The test passes
  // by getting through load, 30 steps and destruction without a fault.
  for (const char* name : {"template/widget_particle.prefab", "scene_file/emitter_records.json"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path seed =
        std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "../../../fuzz/corpus" / name;
    std::ifstream in(seed);
    ASSERT_TRUE(in) << seed;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Ref<engine::GameObject>> roots;
    engine::LoadTemplateText(text, "seed", roots);
    ASSERT_EQ(roots.size(), 1u);
    // The template and an instance of it, which wakes and plays its copied records.
    const Ref<engine::GameObject> copy = engine::Instantiate(roots[0].Get());
    for (int i = 0; i < 30; ++i) {
      player.Step(0.1f);
      for (const Ref<engine::GameObject>& root : {roots[0], copy}) {
        // The loaded records can make an object destroy itself while stepping, so each root is
        // tested again on each pass before it is used.
        if (!root.Live()) continue;
        engine::Transform* top = root->transform();
        for (int c = 0; c < top->childCount(); ++c) {
          if (NUIParticle* e = top->GetChild(c)->gameObject()->GetComponent<NUIParticle>().Get()) {
            // An emitter without a texture writes no vertices, so without this line the fill would
            // not be put to work by the bad fields.
            e->set_mainTexture(Ref<engine::Texture>(texture.Get()));
          }
        }
      }
    }
    if (copy.Live()) engine::DestroyImmediate(copy.Get());
    engine::DestroyImmediate(roots[0].Get());
  }
}

// ---- drawing

class ParticleFillTest : public ParticleTest {
 protected:
  // One particle at the origin, filled into a fresh buffer.
  std::vector<Vector2> FillUVs(NUIParticle* e) {
    toolkit::UIGeometry g;
    // Calls the fill directly, without a frame, so only what the emitter writes ends up in the
    // buffer.
    e->OnFill(g);
    return g.uvs();
  }
  // The particle is born after the step, so its over-life values have not been worked out yet.
  // Tests that need its frame or size step once more before they fill.
  NUIParticle* One() {
    NUIParticle* e = Make();
    e->set_emissionRateConst(0);
    e->set_playOnAwake(false);
    Steps(1, 0.1f);
    e->Emit(1, false);
    return e;
  }
};

TEST_F(ParticleFillTest, FlipsLayTheCornersAndOutOfRangeValuesActAsNothing) {
  struct Case {
    int32_t flip;
    std::vector<Vector2> uv;
  };
  const Vector2 lb{0, 0}, lt{0, 1}, rt{1, 1}, rb{1, 0};
  // The corners are written as bottom left, top left, top right, bottom right, and each row lists
  // the uv that each corner samples. Row 1 turns the picture a quarter: the bottom left corner
  // samples rb. The value 9 names no flip and gives the same row as 0.
  const Case cases[] = {
      {0, {lb, lt, rt, rb}}, {1, {rb, lb, lt, rt}}, {2, {lt, rt, rb, lb}}, {3, {rb, rt, lt, lb}},
      {4, {lt, lb, rb, rt}}, {5, {rt, rb, lb, lt}}, {9, {lb, lt, rt, rb}},
  };
  NUIParticle* e = One();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flip);
    e->set_flip(static_cast<Flip>(c.flip));
    EXPECT_EQ(FillUVs(e), c.uv);
  }
  // FlipHorizontal keeps the table until it is rebuilt; twice gives back the value.
  e->set_flip(Flip::Left);
  FillUVs(e);
  e->FlipHorizontal(false);
  EXPECT_EQ(e->flip(), Flip::Right);
  // This is row 1 of the table above, so the horizontal counterpart of Left is Right, both in the
  // value and in the corners drawn.
  EXPECT_EQ(FillUVs(e), (std::vector<Vector2>{rb, lb, lt, rt}));
  e->FlipHorizontal(false);
  EXPECT_EQ(e->flip(), Flip::Left);
}

TEST_F(ParticleFillTest, SheetFrameFiveOfFourByTwoAndHugeSheetsDrawTheWholeTexture) {
  NUIParticle* e = One();
  e->hasFrameAnimation = true;
  e->frameOverLifeTime() = particle::VarFloat(5);
  e->set_tilesX(4);
  e->set_tilesY(2);
  e->GenUV();
  EXPECT_EQ(e->uvLength(), 8);
  // The animated frame is worked out in the step, so the fill would not see frame 5 without it.
  player.Step(0.1f);
  ASSERT_EQ(e->ParticlesCopy()[0].mAnimatedFrame, 5);
  // Frame 5: column 1 of the lower row.
  EXPECT_EQ(FillUVs(e), (std::vector<Vector2>{{0.25f, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}));
  e->hasFrameAnimation = false;
  e->hasFrameAnimation = true;
  engine::LogCapture log;
  // 2^20 by 2^20 is 2^40 cells, more than a 32-bit count can hold. GenUV falls back to one cell
  // that covers the texture.
  e->set_tilesX(1 << 20);
  e->set_tilesY(1 << 20);
  e->GenUV();
  e->GenUV();
  EXPECT_EQ(e->uvLength(), 1);
  EXPECT_EQ(FillUVs(e), (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  int logged = 0;
  for (const engine::LogCapture::Entry& entry : log.Entries()) logged += entry.message.find("whole texture") != std::string::npos;
  // GenUV ran twice on the same sheet, but the message may appear just once, so a bad sheet does
  // not fill the log.
  EXPECT_EQ(logged, 1);
}

TEST_F(ParticleFillTest, MeshCopiesUpToTheVertexLimitAndBoundsAfterAnEmptyFill) {
  NUIParticle* e = One();
  // A second particle, so a filled mesh appears twice in the buffer.
  e->Emit(1, false);
  e->isActualBounds = true;
  player.Step(0.1f);  // sizes by life are 1 from the first step
  // With two particles, 6499 vertices make 12998 in the buffer, while 6500 would make 13000 and
  // are refused whole: nothing is written and the post-fill callback is not called. An empty mesh
  // writes nothing either, but it counts as a finished fill, so the callback runs.
  for (int32_t n : {6499, 6500, 0}) {
    SCOPED_TRACE(n);
    Ref<engine::Mesh> mesh = engine::Mesh::Create();
    mesh->set_vertices(std::vector<Vector3>(static_cast<size_t>(n), Vector3(1, 1, 0)));
    e->set_mesh(mesh);
    toolkit::UIGeometry g;
    int posts = 0;
    const int id = e->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { ++posts; });
    e->OnFill(g);
    // The callback holds a reference to posts, which ends with this pass of the loop, so it has to
    // be removed before then.
    e->RemovePostFill(id);
    EXPECT_EQ(g.currentVertCount(), n == 6499 ? 2 * 6499 : 0);
    EXPECT_EQ(posts, n == 6500 ? 0 : 1);
    // The bounds go back to zero and do not keep the extent of an earlier fill.
    if (n == 0) ExpectNear(e->posMax(), {});
  }
  e->set_mesh({});
  // Clears the two particles so that exactly one quad, 4 vertices, is left to measure. The step
  // after Emit gives it its size.
  e->Clear(false);
  e->Emit(1, false);
  player.Step(0.1f);
  toolkit::UIGeometry g;
  e->OnFill(g);
  EXPECT_EQ(g.currentVertCount(), 4);
  // A size of 1 times the widget's width of 4.
  EXPECT_NEAR(e->posMax().x - e->posMin().x, 4, 1e-3);
  // Corner 2 is the top right one, so it has to carry both maxima.
  EXPECT_EQ(e->localCorners()[2], Vector3(e->posMax().x, e->posMax().y, 0));
}

TEST_F(ParticleFillTest, PackedUvsLieInThePageAndAnUnpackedEmitterDrawsItsOwnTexture) {
  NUIParticle* e = One();
  e->set_packable(true);
  // The page and its matrix exist only after a frame has been run, so the matrix is read below
  // this.
  Frame();
  ASSERT_TRUE(e->hasPacked());
  const toolkit::PackMatrix m = e->mPackMatrix;
  e->Emit(1, false);
  Frame();
  // The matrix maps u to m[0] * x + m[1] * y + m[2] and v to m[3] * x + m[4] * y + m[5]. lo is
  // thus the image of (0, 0) and hi that of (1, 1).
  const engine::Vector2 lo{m[2], m[5]}, hi{m[0] + m[1] + m[2], m[3] + m[4] + m[5]};
  for (const Vector2& uv : e->geometry().uvs()) {
    // A turned or mirrored picture can put lo above hi on an axis, hence the min and max. The
    // small margin is for rounding.
    EXPECT_GE(uv.x, std::min(lo.x, hi.x) - 1e-6f);
    EXPECT_LE(uv.x, std::max(lo.x, hi.x) + 1e-6f);
    EXPECT_GE(uv.y, std::min(lo.y, hi.y) - 1e-6f);
    EXPECT_LE(uv.y, std::max(lo.y, hi.y) + 1e-6f);
  }
  ASSERT_NE(e->drawCall(), nullptr);
  EXPECT_NE(e->drawCall()->mainTexture(), Ref<engine::Texture>(texture.Get()));
  // Dropped from the pack: the look is read again, so its draw call samples its
  // own texture, not the page.
  e->set_packable(false);
  Frame();
  EXPECT_FALSE(e->hasPacked());
  ASSERT_NE(e->drawCall(), nullptr);
  EXPECT_EQ(e->drawCall()->mainTexture(), Ref<engine::Texture>(texture.Get()));
  // The uvs have to leave the page along with the texture: the first corner is back at (0, 0).
  EXPECT_EQ(e->geometry().uvs()[0], Vector2(0, 0));
}

TEST_F(ParticleFillTest, NoTextureWritesNothing) {
  // There is a live particle to draw, so the empty buffer is due to the missing texture and not to
  // an empty list.
  NUIParticle* e = One();
  e->set_mainTexture({});
  toolkit::UIGeometry g;
  e->OnFill(g);
  EXPECT_EQ(g.currentVertCount(), 0);
}

// ---- frames against fixtures

class ParticleRenderTest : public ParticleTest {
 protected:
  // An emitter whose one still particle sits at `at` (local) with sheet frame
  // `frame` of the 2 x 2 quadrant sheet; sizes in pixels.
  NUIParticle* Still(Vector3 at, int frame, int w, int h, engine::Transform* parent = nullptr) {
    NUIParticle* e = Make("still", parent);
    e->set_playOnAwake(false);
    e->set_width(w);
    e->set_height(h);
    // The particle is kept in the emitter's own space, so the tests can move or turn the widget
    // after this returns and the particle goes along.
    e->set_Relative(e->transform());
    e->hasShape = true;
    e->shape().emplace();
    e->shape()->style = particle::ShapeStyle::Box;
    e->shape()->center = at;
    e->startSpeed() = particle::VarFloat(0);
    e->hasFrameAnimation = true;
    e->set_tilesX(2);
    e->set_tilesY(2);
    e->frameOverLifeTime() = particle::VarFloat(static_cast<float>(frame));
    // Comes last because shape and start speed are read at birth. Changing them later does not
    // affect a particle that is already out.
    e->Emit(1, false);
    return e;
  }
};

const std::filesystem::path kFixtures = std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects";

TEST_F(ParticleRenderTest, FramesMatchTheFixtures) {
  // build makes its widgets on whatever panel is current when it is called, not on the one that
  // existed when the table was written.
  struct Case {
    const char* fixture;
    std::function<void()> build;
  };
  const Case cases[] = {
      // Sheet frames 0 (blue), 1 (white) and 3 (green) turned over by Both.
      {"particle_sheet_flip_both.png",
       [this] {
         // Three emitters at the same place, told apart by the particle's local x. Quads 12 wide
         // with centres 16 apart leave a gap of 4 between them.
         for (auto [x, f] : {std::pair{-16.0f, 0}, std::pair{0.0f, 1}, std::pair{16.0f, 3}}) {
           NUIParticle* e = Still({x, 0, 0}, f, 12, 12);
           e->transform()->set_localPosition({32, 32, 0});
           e->set_flip(Flip::Both);
         }
       }},
      // Moving right and up: quads from the particle along the motion, as wide as
      // the widget is high.
      {"particle_stretched.png",
       [this] {
         NUIParticle* e = Still({0, 0, 0}, 0, 8, 6);
         e->transform()->set_localPosition({16, 20, 0});
         e->hasFrameAnimation = false;
         e->startSpeed() = particle::VarFloat(1);
         e->shape()->style = particle::ShapeStyle::Box;
         e->shape()->rotation = engine::Quaternion::Euler(0, 0, -45);  // (0, 1, 0) turned to the right
         // Still has already emitted a particle with speed 0 and no rotation. It is replaced so
         // that the new one is born with the speed and direction set above.
         e->Clear(false);
         e->Emit(1, false);
         e->isStretched = true;
         e->lengthScale = 3;
       }},
      // The widget turned 45 degrees: facing keeps the quads upright on screen.
      {"particle_facing_turned.png",
       [this] {
         // The centres turn with the widget while the quads do not: at 45 degrees a local x of 12
         // lands about 8.5 to the right and 8.5 up.
         for (float x : {-12.0f, 12.0f}) {
           NUIParticle* e = Still({x, 0, 0}, 2, 14, 14);
           e->transform()->set_localPosition({32, 32, 0});
           e->transform()->set_localEulerAngles({0, 0, 45});
           e->hasFrameAnimation = false;
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    toolkit::Panel* before = panel;
    c.build();
    Frame();
    auto frame = Frame(true);
    ASSERT_TRUE(frame);
    orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / c.fixture);
    // Destroying the panel takes the case's emitters with it, and the new panel gives the next
    // build an empty canvas. Without this the next picture would also show the widgets of this
    // case.
    before->gameObject()->DestroyImmediate();
    panel = MakePanel();
  }
}

}  // namespace
}  // namespace orlith::testing
