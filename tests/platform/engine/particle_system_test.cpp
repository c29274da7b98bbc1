/*
 * Checks the play state of a particle system and how it depends on the particles it holds. The
 * tests stand in for whatever moves the particles: they write them with SetParticles, call for a
 * change of state, then read back flags and count. A system that no longer emits goes on playing
 * while particles remain and stops when the last is gone. One test of light intensity sits at the
 * end.
 */
#include "platform/engine/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/light.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  // The parent is set before the system is added, so the system wakes already in its place in the
  // hierarchy.
  Ref<ParticleSystem> Make(const char* name, Transform* parent = nullptr) {
    Ref<GameObject> go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    return go->AddComponent<ParticleSystem>();
  }
  // Each entry is position, velocity, start lifetime and remaining lifetime, so these have 1.5 and
  // 0.5 left of 2 and both count as alive.
  static std::vector<Particle> Two() { return {{{0, 0, 0}, {1, 0, 0}, 2, 1.5f}, {{1, 1, 0}, {0, 1, 0}, 2, 0.5f}}; }
  Player player;
};

TEST_F(ParticleSystemTest, StopEmittingPlaysOnUntilTheLastParticleIsGone) {
  Ref<ParticleSystem> ps = Make("fx");
  EXPECT_TRUE(ps->isPlaying());  // plays on waking by default
  EXPECT_TRUE(ps->isEmitting());
  std::vector<Particle> two = Two();
  ps->SetParticles(two);
  ps->Stop(false);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 2);
  // Whoever moves the particles ends them.
  two[0].remainingLifetime = 0;
  // NaN is not above zero, so it ends a particle just as 0 does; otherwise the system would never
  // run empty.
  two[1].remainingLifetime = std::nanf("");
  ps->SetParticles(two);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, StateAfterEachCall) {
  struct Case {
    const char* name;
    void (*call)(ParticleSystem&);
    bool playing, emitting, paused;
    int particles;
  };
  // The order of the rows matters: one system runs through them all, and each starts from the
  // state the row before it left.
  const Case cases[] = {
      {"pause", [](ParticleSystem& p) { p.Pause(false); }, false, false, true, 2},
      {"play again", [](ParticleSystem& p) { p.Play(false); }, true, true, false, 2},
      {"clear while emitting", [](ParticleSystem& p) { p.Clear(false); }, true, true, false, 0},
      {"stop with nothing left", [](ParticleSystem& p) { p.Stop(false); }, false, false, false, 0},
      {"pause when stopped", [](ParticleSystem& p) { p.Pause(false); }, false, false, false, 0},
      {"stop and clear", [](ParticleSystem& p) {
         // The row before leaves the system stopped and empty, so it is started and filled again
         // to give the clearing something to remove.
         p.Play(false);
         std::vector<Particle> two = Two();
         p.SetParticles(two);
         p.Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
       }, false, false, false, 0},
  };
  Ref<ParticleSystem> ps = Make("fx");
  std::vector<Particle> two = Two();
  ps->SetParticles(two);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(*ps);
    EXPECT_EQ(ps->isPlaying(), c.playing);
    EXPECT_EQ(ps->isEmitting(), c.emitting);
    EXPECT_EQ(ps->isPaused(), c.paused);
    EXPECT_EQ(ps->particleCount(), c.particles);
  }
}

TEST_F(ParticleSystemTest, WithChildrenReachesEverySystemBelowInactiveOnesToo) {
  Ref<ParticleSystem> root = Make("root");
  Ref<ParticleSystem> child = Make("child", root->transform());
  Ref<ParticleSystem> grandchild = Make("grandchild", child->transform());
  Ref<ParticleSystem> beside = Make("beside");
  grandchild->gameObject()->SetActive(false);
  // It has to be emitting first, or the check after the stop would pass without the call ever
  // reaching it.
  grandchild->Play(false);  // inactive objects may still be told
  // The call goes down the hierarchy only, so the root above keeps emitting.
  child->Stop(true);
  EXPECT_TRUE(root->isEmitting());
  EXPECT_FALSE(child->isEmitting());
  EXPECT_FALSE(grandchild->isEmitting());
  root->Stop(false);
  EXPECT_FALSE(root->isEmitting());
  root->Play(true);
  for (const auto& ps : {root, child, grandchild}) EXPECT_TRUE(ps->isEmitting()) << ps->name();
  root->Stop(true);
  for (const auto& ps : {root, child, grandchild}) EXPECT_FALSE(ps->isEmitting()) << ps->name();
  EXPECT_TRUE(beside->isEmitting());
}

TEST_F(ParticleSystemTest, ParticlesCopyOutAndBackAsTheyAre) {
  Ref<ParticleSystem> ps = Make("fx");
  std::vector<Particle> two = Two();
  ps->SetParticles(two);
  std::vector<Particle> out(ps->particleCount());
  ASSERT_EQ(ps->GetParticles(out), 2);
  EXPECT_EQ(out[1].position, Vector3(1, 1, 0));
  // 2 - 1.5 is exact in binary, so plain equality works here.
  EXPECT_EQ(out[0].startLifetime - out[0].remainingLifetime, 0.5f);
  std::vector<Particle> one(1);
  // The return value is the number copied, the smaller of the particle count and the room.
  EXPECT_EQ(ps->GetParticles(one), 1);  // no further than the room given
  EXPECT_EQ(ps->GetParticles({}), 0);
  out[0].velocity = {0, 0, 5};
  ps->SetParticles(out);
  ASSERT_EQ(ps->GetParticles(one), 1);
  EXPECT_EQ(one[0].velocity, Vector3(0, 0, 5));
}

TEST_F(ParticleSystemTest, ASystemThatDoesNotPlayOnAwakeWaitsToBeStarted) {
  Ref<GameObject> go = GameObject::Create("later");
  // A system added to an active object starts at once, so the object is switched off until the
  // flag is cleared.
  go->SetActive(false);
  Ref<ParticleSystem> ps = go->AddComponent<ParticleSystem>();
  ps->set_playOnAwake(false);
  go->SetActive(true);
  EXPECT_TRUE(ps->isStopped());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, LightIntensityIsOneUntilSetAndNeverNegative) {
  Ref<Light> light = GameObject::Create("lamp")->AddComponent<Light>();
  EXPECT_EQ(light->intensity(), 1.0f);
  light->set_intensity(2.5f);
  EXPECT_EQ(light->intensity(), 2.5f);
  // A negative value is stored as 0; it is neither refused nor does it leave the old 2.5 in place.
  light->set_intensity(-1);
  EXPECT_EQ(light->intensity(), 0.0f);
}

}  // namespace
}  // namespace engine
