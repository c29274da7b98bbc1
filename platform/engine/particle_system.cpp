/*
 * Keeps the play flags of a particle emitter and the list of its live particles. Play, Pause, Stop
 * and Clear each pass a small state change to ForEach, which applies it to this system alone or to
 * those below it too. A stopped emitter counts as playing until Stop, Clear or SetParticles finds
 * its list empty.
 */
#include "platform/engine/particle_system.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_ENUM(ParticleSystemStopBehavior, "Engine.ParticleSystemStopBehavior", "Engine.CoreModule",
                   {"StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear},
                   {"StopEmitting", ParticleSystemStopBehavior::StopEmitting})

ENGINE_DEFINE_TYPE(ParticleSystem, "Engine.ParticleSystem", "Engine.CoreModule")

ENGINE_REFLECT(ParticleSystem) {
  r.Field("playOnAwake", &ParticleSystem::playOnAwake_);
  r.Property("isPlaying", &ParticleSystem::isPlaying);
  r.Property("isEmitting", &ParticleSystem::isEmitting);
  r.Property("isPaused", &ParticleSystem::isPaused);
  r.Property("isStopped", &ParticleSystem::isStopped);
  r.Property("particleCount", &ParticleSystem::particleCount);
  r.Method("Play", &ParticleSystem::Play);
  r.Method("Pause", &ParticleSystem::Pause);
  r.Method("Stop", &ParticleSystem::Stop);
  r.Method("Clear", &ParticleSystem::Clear);
}

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
  if (!withChildren || !gameObject()) {
    f(*this);
    return;
  }
  // Collected first: what f does cannot change the set being walked.
  std::vector<Ref<ParticleSystem>> all;
  gameObject()->GetComponentsInChildren<ParticleSystem>(true, all);
  // The collected set may lack this system; it is then handled first, so it gets f either way and
  // not twice.
  bool self = false;
  for (const Ref<ParticleSystem>& ps : all) self = self || ps.Raw() == this;
  if (!self) f(*this);
  for (const Ref<ParticleSystem>& ps : all) {
    if (ps.Live()) f(*ps);
  }
}

void ParticleSystem::Awake() {
  // Without children: waking this system leaves the play state of the ones below alone.
  if (playOnAwake_) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.playing_ = true;
    ps.emitting_ = true;
    ps.paused_ = false;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    if (ps.playing_) ps.paused_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForEach(withChildren, [behavior](ParticleSystem& ps) {
    ps.emitting_ = false;
    ps.paused_ = false;
    if (behavior != ParticleSystemStopBehavior::StopEmitting) ps.particles_.clear();
    // With StopEmitting and 3 live particles playing_ stays true; a later Clear or SetParticles
    // that empties the list ends it.
    if (ps.particles_.empty()) ps.playing_ = false;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.particles_.clear();
    // An emitting system plays on with no particles.
    if (!ps.emitting_) ps.playing_ = false;
  });
}

int32_t ParticleSystem::GetParticles(std::span<Particle> out) const {
  // With 10 live particles and room for 4, the first 4 are copied and 4 is returned.
  const size_t n = out.size() < particles_.size() ? out.size() : particles_.size();
  for (size_t i = 0; i < n; ++i) out[i] = particles_[i];
  return static_cast<int32_t>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> particles) {
  particles_.clear();
  for (const Particle& p : particles) {
    if (std::isfinite(p.remainingLifetime) && p.remainingLifetime > 0) particles_.push_back(p);
  }
  // Writing back an empty list is how a stopped system comes to its end.
  if (!emitting_ && particles_.empty()) playing_ = false;
}

}  // namespace engine
