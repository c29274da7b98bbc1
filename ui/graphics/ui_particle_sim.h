// ui/graphics/ui_particle_sim.h
#pragma once
// The particle emitters' step as plain functions: the two space matrices, the
// emission count of a step (rate and bursts), the birth of a particle and the
// update of a living one. Each is given the generators it draws from, so the canvas
// emitter and the widget emitter step alike. Main thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/transform.h"
#include "ui/graphics/ui_particle_data.h"
#include "ui/graphics/ui_particle_shape.h"

namespace orlith::particle {

// Halves to even on the double, held to the int32 range; NaN gives 0.
int32_t RoundHalfEven(double x);

// local to relative and back: through the relative transform when there is one,
// else through the world.
struct Spaces {
  engine::Matrix4x4 l2r;
  engine::Matrix4x4 r2l;
};
Spaces RelativeSpaces(const engine::Transform& emitter, const engine::Transform* relative);

// What a step's emission reads; the clock carries over between steps.
struct EmitInput {
  float rate = 0;      // particles per second this step
  float t = 0;         // the step
  float elapsed = 0;   // seconds since the start delay ended, before this step
  float duration = 1;  // the cycle of the bursts
  std::span<const float> burstsTime;
  std::span<const int32_t> burstsParticles;  // a missing count is 0
  // Emission time accrues at a rate of 0 too (a backlog that a rising rate
  // releases at once); otherwise it accrues only while particles are due.
  bool keepBacklog = false;
  // A cycle that wraps in the step firing the last burst re-arms them at once;
  // otherwise only a step that began with every burst fired re-arms them.
  bool reArmAfterFiring = false;
};
struct EmitClock {
  float emitTime = 0;
  int32_t burstIndex = 0;
};
// Particles due this step by rate plus at most one due burst; a cycle that wraps
// in the step re-arms the bursts (when, EmitInput says).
// Saturates instead of overflowing; may be 0 or negative (nothing to add).
[[nodiscard]] int64_t EmissionCount(const EmitInput& in, EmitClock& clock);

// The start values of a particle; sources are evaluated in place (a source with a
// missing curve turns Const for good).
struct BirthSources {
  VarFloat& lifetime;
  VarFloat& speed;
  VarFloat& size;
  VarFloat& rotation;
  VarColor& color;
  const EmitShape* shape = nullptr;  // none: a random direction from the origin
  bool sharedShapeDraw = false;      // EmitShape::Emit's one-draw form
  engine::Vector3 move;              // the emitter's last movement (local)
  float inheritVelocity = 0;
  const engine::Matrix4x4* l2r = nullptr;
};
// A new particle at curve time s (frac of the seconds since the delay); t is the
// step the emitter's movement is spread over (no inherited part when t <= 0).
[[nodiscard]] Particle Birth(BirthSources& src, float s, float t, engine::Xorshift128& rng);

struct SwirlSettings {
  engine::Vector3 center;
  engine::Vector3 axis;
  float radius = 1;
  float angularSpeed = 1;
  float suckSpeed = 1;
  float dampen = 0.1f;
};

// The over-life modules of a step; a null module is off.
struct UpdateSources {
  float gravity = 0;
  std::vector<VarFloat>* force = nullptr;
  bool forceRandomize = false;
  std::vector<VarFloat>* velocity = nullptr;  // with orbital
  std::vector<VarFloat>* orbital = nullptr;
  VarColor* color = nullptr;
  VarFloat* size = nullptr;
  VarFloat* rotation = nullptr;
  VarFloat* frame = nullptr;
  int32_t cycles = 1;
  int32_t frames = 1;  // rows of the UV table the frame index wraps in (at least 1)
  const SwirlSettings* swirl = nullptr;
  std::vector<VarFloat>* limit = nullptr;
  float limitDampen = 1;
  const engine::Matrix4x4* l2r = nullptr;
  const engine::Matrix4x4* r2l = nullptr;
};
// One step of t seconds for every particle of `list`, in order: a particle whose
// life was already over goes, the rest move up in place, and the count kept is
// returned. Each living one reseeds `rng` with its own seed; `own` serves the
// randomised force. The sources are settled once, at the first living particle.
[[nodiscard]] size_t UpdateParticles(std::span<Particle> list, UpdateSources& s, float t, engine::Xorshift128& rng,
                                     engine::SystemRandom& own);

}  // namespace orlith::particle
