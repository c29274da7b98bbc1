// The swirls and the enchant effect over stepped frames: a particle's pull, stop
// and turn; which systems the particle swirl takes and when it switches off; the
// transform records (duplicates, dead transforms, removal), their pull and turn and
// a pull through the centre; the enchant's timeline from its first frame to its
// destruction, and a frame of it drawn against a stored fixture.
#include "game/effects/swirl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "game/effects/en_effect.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/renderer.h"
#include "platform/engine/time.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "tests/game/game_fixture.h"
#include "tests/support/png_frame.h"
#include "tests/widgets/effects/effects_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using engine::Vector3;
using toolkit::testing::QuadWidget;

// The parent is attached before the position is set, so `at` counts from the parent when there is
// one and from the world origin otherwise.
Ref<engine::GameObject> Make(const char* name, Vector3 at = {}, engine::Transform* parent = nullptr) {
  Ref<engine::GameObject> go = engine::GameObject::Create(name);
  if (parent) go->transform()->SetParent(parent, false);
  go->transform()->set_localPosition(at);
  return go;
}

// Age is not stored in a particle; it is startLifetime minus remainingLifetime. With a lifetime of
// 5, an age of 2 is written as 3 s remaining.
engine::Particle At(Vector3 position, float age, Vector3 velocity = {}) {
  engine::Particle p;
  p.position = position;
  p.velocity = velocity;
  p.startLifetime = 5;
  p.remainingLifetime = 5 - age;
  return p;
}

// At coordinates near 10 neighbouring floats are already about 1e-6 apart, so there this tolerance
// allows hardly more than the last bit.
void ExpectNear(Vector3 got, Vector3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-6f);
  EXPECT_NEAR(got.y, want.y, 1e-6f);
  EXPECT_NEAR(got.z, want.z, 1e-6f);
}

class SwirlTest : public test::GameTest {};

// One step of 0.02 s covers four cases. The second particle sits 0.0001 from the centre, less than
// the 0.02 * 0.02 = 0.0004 it would travel in a step at the pulled speed, so its velocity becomes
// zero instead of overshooting. The third turns by age 2 * 0.02 = 0.04 rad.
TEST_F(SwirlTest, ParticlesInRangeArePulledStoppedAndTurnedByAge) {
  const Vector3 c(10, 0, 0);
  Ref<engine::GameObject> go = Make("swirl", c);
  Ref<engine::ParticleSystem> system = go->AddComponent<engine::ParticleSystem>();
  const std::vector<engine::Particle> before = {
      At(c + Vector3(0.5f, 0, 0), 0),     // pulled, not turned
      At(c + Vector3(0.0001f, 0, 0), 0),  // would cross the centre: stops
      At(c + Vector3(0.5f, 0, 0), 2),     // turned by 2 dt radians
      At(c + Vector3(1.5f, 0, 0), 2, Vector3(1, 2, 3)),  // outside: untouched
  };
  system->SetParticles(before);
  go->AddComponent<ParticleSwirl>();
  player_.Step(0.02f);

  std::vector<engine::Particle> after(4);
  ASSERT_EQ(system->GetParticles(after), 4);
  ExpectNear(after[0].velocity, Vector3(-0.02f, 0, 0));
  // The pull changes only the velocity within this step. It also shows that the age is read before
  // it grows: an age of 0.02 would turn the particle by 0.0004 rad and shift it by 0.0002, far
  // beyond the tolerance.
  ExpectNear(after[0].position, before[0].position);
  ExpectNear(after[1].velocity, Vector3::zero);
  // About +z the turn runs clockwise (from +x toward -y).
  ExpectNear(after[2].position, c + Vector3(0.5f * std::cos(0.04f), -0.5f * std::sin(0.04f), 0));
  ExpectNear(after[3].position, before[3].position);
  ExpectNear(after[3].velocity, Vector3(1, 2, 3));
}

TEST_F(SwirlTest, TheParticleSwirlTakesItsOwnSystemOrSwitchesOff) {
  Ref<engine::GameObject> bare = Make("bare");
  Ref<ParticleSwirl> swirl = bare->AddComponent<ParticleSwirl>();
  EXPECT_FALSE(swirl->enabled());
  swirl->AddParticle(nullptr);
  EXPECT_FALSE(swirl->enabled());
  const std::vector<Ref<engine::ParticleSystem>> first = {Make("a")->AddComponent<engine::ParticleSystem>()};
  const std::vector<Ref<engine::ParticleSystem>> second = {Make("b")->AddComponent<engine::ParticleSystem>()};
  // A non-null list both fills the swirl and switches it on; the null list above did neither. The
  // second call appends, so the earlier system stays and comes first.
  swirl->AddParticle(&first);
  EXPECT_TRUE(swirl->enabled());
  swirl->AddParticle(&second);
  EXPECT_EQ(swirl->partieles, (std::vector<Ref<engine::ParticleSystem>>{first[0], second[0]}));

  Ref<engine::GameObject> owner = Make("owner");
  Ref<engine::ParticleSystem> own = owner->AddComponent<engine::ParticleSystem>();
  Ref<ParticleSwirl> onOwner = owner->AddComponent<ParticleSwirl>();
  EXPECT_TRUE(onOwner->enabled());
  EXPECT_EQ(onOwner->partieles, (std::vector<Ref<engine::ParticleSystem>>{own}));
}

TEST_F(SwirlTest, TransformRecordsAreKeptOnceAndRemovedFirstFound) {
  Ref<engine::GameObject> go = Make("swirl");
  Ref<TranSwirl> swirl = go->AddComponent<TranSwirl>();
  EXPECT_FALSE(swirl->enabled());  // nothing to act on yet
  Ref<engine::Transform> a(Make("a")->transform()), b(Make("b")->transform()), gone(Make("gone")->transform());
  // The Ref outlives the object it names, which gives AddTransform a dead entry to drop below.
  engine::DestroyImmediate(gone->gameObject());
  swirl->AddTransform(nullptr);
  EXPECT_FALSE(swirl->trans);
  const std::vector<Ref<engine::Transform>> added = {a, a, gone, b};
  // Of a, a, gone, b only a and b become records: the repeat and the dead transform are skipped.
  // Adding b again in a later call must not create a second record either, so the size stays 2.
  swirl->AddTransform(&added);
  EXPECT_TRUE(swirl->enabled());
  const std::vector<Ref<engine::Transform>> again = {b};
  swirl->AddTransform(&again);
  ASSERT_TRUE(swirl->trans);
  ASSERT_EQ(swirl->trans->size(), 2u);
  EXPECT_EQ((*swirl->trans)[0].transform, a);
  EXPECT_EQ((*swirl->trans)[1].transform, b);

  const std::vector<Ref<engine::Transform>> other = {Ref<engine::Transform>(Make("c")->transform())};
  // Removing a transform that has no record leaves the list as it was.
  swirl->RemoveTransform(&other);
  EXPECT_EQ(swirl->trans->size(), 2u);
  swirl->RemoveTransform(&again);
  ASSERT_EQ(swirl->trans->size(), 1u);
  EXPECT_EQ((*swirl->trans)[0].transform, a);
}

TEST_F(SwirlTest, TransformsArePulledTurnedAndCarriedThroughTheCentre) {
  const Vector3 c(0, 5, 0);
  Ref<engine::GameObject> go = Make("swirl", c);
  Ref<engine::Transform> near(Make("near", c + Vector3(0.5f, 0, 0))->transform());
  Ref<engine::Transform> far(Make("far", c + Vector3(2, 0, 0))->transform());
  Ref<TranSwirl> swirl = go->AddComponent<TranSwirl>();
  // The list is filled before enabling because the component comes up switched off when it has
  // nothing to act on.
  swirl->transforms = {near, far};
  swirl->set_enabled(true);
  player_.Step(0.02f);
  // t = 0.02: turned by 0.02 * 0.02 rad and pulled in by 0.02 * 0.02.
  const float a = 0.02f * 0.02f;
  // With a = 0.0004 the transform ends at about x = 0.5 - 0.0004 = 0.4996 and y = -0.0002 from the
  // centre. Unlike a particle, a transform has no velocity, so the pull moves its position
  // directly.
  ExpectNear(near->position(), c + Vector3(0.5f * std::cos(a) - a, -0.5f * std::sin(a), 0));
  ExpectNear(far->position(), c + Vector3(2, 0, 0));
  EXPECT_FLOAT_EQ((*swirl->trans)[0].time, 0.02f);
  // A record's clock does not advance while its transform is out of range, so the swirl strength
  // starts from zero on entry.
  EXPECT_EQ((*swirl->trans)[1].time, 0);

  // A pull of 1 in one step from 0.001 away comes out on the far side.
  near->set_position(c + Vector3(0.001f, 0, 0));
  (*swirl->trans)[0].time = 0;
  // With no turn, only the pull is left: speed 100 * time 0.1 * step 0.1 = 1. The record's time
  // was set back to 0 first; the 0.02 from the earlier step would make it 100 * 0.12 * 0.1 = 1.2.
  swirl->angularSpeed = 0;
  swirl->suckSpeed = 100;
  player_.Step(0.1f);
  ExpectNear(near->position(), c + Vector3(0.001f - 1, 0, 0));
}

class EnchantTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    effect = Make("enchant");
    shared = engine::Material::Create();
    Ref<engine::GameObject> inner = Make("inner", {}, effect->transform());
    // The child is inactive on purpose: the sequence test expects its renderer to be changed too,
    // so a search limited to active objects would fail.
    inner->SetActive(false);
    for (engine::GameObject* go : {effect.Get(), inner.Get()}) {
      systems.push_back(go->AddComponent<engine::ParticleSystem>());
      Ref<engine::MeshRenderer> renderer = go->AddComponent<engine::MeshRenderer>();
      renderer->set_sharedMaterial(shared);
      renderers.push_back(renderer);
    }
    // At age 1 the particle is old enough to be turned as well as pulled, and its remaining 4 s
    // outlast the last read of it at 2.05 s.
    systems[0]->SetParticles(std::vector<engine::Particle>{At({0.3f, 0, 0}, 1)});
    swirl = effect->AddComponent<ParticleSwirl>();
    // A particle swirl beside a system switches itself on, so it is turned off here; otherwise it
    // would pull from the first frame and hide the moment the enchant starts it.
    swirl->set_enabled(false);
    tranSwirl = effect->AddComponent<TranSwirl>();
    tranSwirl->transforms = {Ref<engine::Transform>(Make("stone", {0.5f, 0, 0})->transform())};
    tranSwirl->set_enabled(false);
    exp = Make("explosion");
    exp->SetActive(false);
  }
  // Steps to an absolute time, carrying on from earlier calls, so times must rise within a test.
  // The half step of slack keeps float rounding from adding or losing a frame: for 0.05, 0 + 0.025
  // is below it and one step runs, then 0.05 + 0.025 is not.
  void StepTo(float t) {
    while (static_cast<float>(frames) * kDt + kDt / 2 < t) {
      player_.Step(kDt);
      ++frames;
    }
  }

  static constexpr float kDt = 0.05f;
  Ref<engine::GameObject> effect, exp;
  Ref<engine::Material> shared;
  std::vector<Ref<engine::ParticleSystem>> systems;
  std::vector<Ref<engine::MeshRenderer>> renderers;
  Ref<ParticleSwirl> swirl;
  Ref<TranSwirl> tranSwirl;
  int frames = 0;
};

TEST_F(EnchantTest, TheSequenceRunsSixSecondsFromItsFirstFrame) {
  Ref<EnEffect> enchant = effect->AddComponent<EnEffect>();
  Ref<engine::GameObject> runeGo = Make("rune");
  runeGo->AddComponent<QuadWidget>();
  enchant->rune = runeGo->GetComponent<toolkit::Widget>();
  enchant->rune->set_color(engine::Color(1, 0.5f, 0, 0));
  enchant->exp = exp;

  // The enchant's clock starts at this frame, not at zero, so each stage is seen 0.05 s later than
  // its offset: 1.5 s in shows at 1.55, 3 s in at 3.05.
  StepTo(0.05f);  // its first frame
  for (const auto& renderer : renderers) EXPECT_EQ(renderer->material()->renderQueue(), 4000);
  // The queue is raised on each renderer's own material; writing to the shared one would affect
  // other users of it.
  EXPECT_EQ(shared->renderQueue(), 2000);
  StepTo(1.5f);
  EXPECT_FALSE(swirl->enabled());
  std::vector<engine::Particle> live(1);
  systems[0]->GetParticles(live);
  EXPECT_EQ(live[0].position, Vector3(0.3f, 0, 0));
  StepTo(1.55f);
  EXPECT_TRUE(swirl->enabled());
  StepTo(2.05f);  // ten frames into the ramp: t = 0.5
  EXPECT_NEAR(swirl->range, 0.6f, 1e-5);
  EXPECT_NEAR(swirl->angularSpeed, 0.75f, 1e-5);
  EXPECT_NEAR(swirl->suckSpeed, 1.5f, 1e-5);
  systems[0]->GetParticles(live);
  EXPECT_LT(live[0].velocity.x, 0);  // drawn in
  EXPECT_LT(live[0].position.y, 0);  // and turned
  StepTo(3.0f);
  // The ramp is held at its end: half of 1.2 was reached after 0.5 s, and unchecked growth would
  // give about 1.74 by now.
  EXPECT_NEAR(swirl->range, 1.2f, 1e-5);
  EXPECT_FALSE(tranSwirl->enabled());
  StepTo(3.05f);
  EXPECT_TRUE(tranSwirl->enabled());
  StepTo(4.0f);
  EXPECT_TRUE(systems[0]->isEmitting());
  StepTo(4.05f);
  EXPECT_FALSE(systems[0]->isEmitting());
  EXPECT_TRUE(systems[0]->isPlaying());  // its particles live on
  // The colour tween ran from the frame after its start, 3.1 s.
  StepTo(4.1f);
  EXPECT_NEAR(enchant->rune->alpha(), 1, 1e-5);
  // The tween lights the rune through alpha alone and must keep the colour it was given.
  EXPECT_EQ(enchant->rune->color().g, 0.5f);
  EXPECT_FALSE(exp->activeSelf());
  StepTo(5.05f);
  EXPECT_TRUE(exp->activeSelf());
  StepTo(5.6f);
  EXPECT_NEAR(enchant->rune->alpha(), 0, 1e-5);
  StepTo(6.0f);
  // Checking the frame before as well pins the destruction to a single step.
  EXPECT_TRUE(effect.Live());
  StepTo(6.05f);
  EXPECT_FALSE(effect.Live());  // 6 s after its first frame
}

// The particle swirl is destroyed before the enchant is added, and rune and exp are never
// assigned. All three are named in one message, and the second count proves that reaching their
// stages later logs nothing more, while the object is still destroyed on time.
TEST_F(EnchantTest, MissingPartsAreSkippedWithOneWarning) {
  engine::DestroyImmediate(swirl.Get());
  engine::LogCapture log;
  Ref<EnEffect> enchant = effect->AddComponent<EnEffect>();
  StepTo(0.05f);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no ParticleSwirl, rune, exp"));
  StepTo(6.05f);
  EXPECT_FALSE(effect.Live());
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

// The enchant drawn at 4.1 s: the rune (an orange 8 x 8 quad, lit from alpha 0) and
// a 4 x 4 white stone that the transform swirl has turned and drawn in toward the
// effect's centre.
class EnchantRender : public testing::EffectsFixture {};

TEST_F(EnchantRender, TheLitRuneAndTheSwirledStone) {
  engine::EnsureRegistered<EnEffect, ParticleSwirl, TranSwirl>();
  engine::EnsureRegistered<QuadWidget>();
  QuadWidget* rune = MakeWidget(panel->transform(), {28, 28}, 8, 8, 1, "rune");
  rune->set_color(engine::Color(1, 0.5f, 0, 0));
  QuadWidget* stone = MakeWidget(panel->transform(), {50, 30}, 4, 4, 2, "stone");
  Ref<engine::GameObject> effect = Make("enchant", {32, 32, 0}, panel->transform());
  Ref<TranSwirl> swirl = effect->AddComponent<TranSwirl>();
  // The stone starts nearly 20 units from the effect's centre, so the range is widened to include
  // it; the transform test above leaves an object only 2 units away untouched.
  swirl->range = 30;
  swirl->angularSpeed = 2;
  swirl->suckSpeed = 4;
  swirl->transforms = {Ref<engine::Transform>(stone->transform())};
  swirl->set_enabled(false);
  Ref<EnEffect> enchant = effect->AddComponent<EnEffect>();
  enchant->rune = Ref<toolkit::Widget>(rune);
  std::optional<engine::RenderTarget> frame;
  for (int i = 1; i <= 82; ++i) {
    // 82 steps of 0.05 s make 4.1 s, when the rune has just reached full alpha. The capture is
    // requested before the last step because that step draws the frame.
    if (i == 82) engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { frame = t; });
    player.Step(0.05f);
  }
  // Stops here if no capture arrived, since dereferencing an empty optional is undefined.
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, std::filesystem::path(ORLITH_GAME_TEST_DATA) / "enchant_swirl.png");
}

}  // namespace
}  // namespace orlith
