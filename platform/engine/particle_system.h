// platform/engine/particle_system.h
#pragma once
// ParticleSystem: the play state and the live particles of an emitter, as data.
// Nothing is simulated here; code that moves particles reads them out, changes
// them and writes them back. The "with children" forms also reach the systems on
// every object below (inactive ones included). Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"

namespace engine {

enum class ParticleSystemStopBehavior : int32_t { StopEmittingAndClear = 0, StopEmitting = 1 };
const EnumInfo& EngineEnumInfo(ParticleSystemStopBehavior*);

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float startLifetime = 1;
  float remainingLifetime = 1;  // age = startLifetime - remainingLifetime
};

class ParticleSystem final : public Component {
  ENGINE_OBJECT(ParticleSystem, Component)

 public:
  ParticleSystem() = default;

  // Playing: started and not paused, emitting or with particles left after a stop
  // (the system ends once the last one is gone). Stopped: neither playing nor paused.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isEmitting() const { return playing_ && emitting_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_; }
  // Starts (or resumes) playing when the object wakes. On by default.
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool play) { playOnAwake_ = play; }

  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  // StopEmitting keeps the live particles (the system plays on until they are
  // gone); StopEmittingAndClear drops them too.
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);

  int32_t particleCount() const { return static_cast<int32_t>(particles_.size()); }
  // Copies up to out.size() live particles; returns how many.
  int32_t GetParticles(std::span<Particle> out) const;
  // Replaces the live particles; one whose remaining lifetime is 0 or less, or not
  // finite, is gone.
  void SetParticles(std::span<const Particle> particles);

 protected:
  void Awake() override;

 private:
  template <class F>
  void ForEach(bool withChildren, F&& f);

  bool playOnAwake_ = true;
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
  std::vector<Particle> particles_;
};

}  // namespace engine
