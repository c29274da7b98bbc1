// ui/graphics/ui_particle_data.h
#pragma once
// The particle emitter's data: the value sources (constants, curves or random
// ranges), the per-particle record and the emitter's own random stream. Kept as
// plain types and free functions, each given the generator it draws from, so every
// emitter (canvas or widget) evaluates them the same way. Main thread only.

#include <cstdint>
#include <optional>

#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/gradient.h"
#include "platform/engine/math/random.h"
#include "platform/engine/math/system_random.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"

namespace orlith::particle {

enum class ShapeStyle : int32_t { Sphere = 0, HemiSphere = 1, Cone = 2, Box = 3, Ellipsoid = 4, Circle = 5 };
enum class ValueStyle : int32_t { Const = 0, Curve = 1, RandomTwoConstants = 2, RandomTwoCurves = 3 };
ENGINE_DECLARE_ENUM(ShapeStyle);
ENGINE_DECLARE_ENUM(ValueStyle);

// The emitters' own generator (the standard library's), clock-seeded on first use.
engine::SystemRandom& OwnRandom();
// Reseeds the own generator (tests).
void SeedOwnRandom(int32_t seed);
// min + (max - min) x the next double of `own` (in double, narrowed before adding
// min) when min < max; otherwise min without a draw.
float RandomFloat(engine::SystemRandom& own, float min, float max);

// Runs `draw` on a generator that carries the engine's shared Random state and
// writes the state back, so a source drawing "from the shared generator" goes
// through the same code as one given a stream of its own.
template <class F>
auto WithSharedRandom(F&& draw) {
  engine::Xorshift128 g;
  g.set_state(engine::Random::state());
  struct Restore {
    engine::Xorshift128& g;
    ~Restore() { engine::Random::set_state(g.state()); }
  } restore{g};
  return draw(g);
}

// The random styles' draw: a float in the inclusive range a..b, a colour at a point
// r of 0..1 (clamped) shared by its four channels.
inline float DrawBetween(float a, float b, engine::Xorshift128& rng) { return rng.Range(a, b); }
engine::Color DrawBetween(engine::Color a, engine::Color b, engine::Xorshift128& rng);

// A source as a run of evaluations reads it: the style settled (see VarFloat), the
// curves by pointer. Valid while its source is left unchanged, so a step settles
// each source once rather than on every evaluation. The default reads Const 0.
template <class T, class Curve>
struct SourceReader {
  ValueStyle style = ValueStyle::Const;
  T min{};
  T max{};
  const Curve* minCurve = nullptr;
  const Curve* maxCurve = nullptr;

  // Random styles draw from `rng` (DrawBetween).
  T Evaluate(float time, engine::Xorshift128& rng) const {
    return Pick(time, [&](const T& a, const T& b) { return DrawBetween(a, b, rng); });
  }
  // Random styles draw from the emitter's own stream (floats).
  T EvaluateRandom(float time, engine::SystemRandom& own) const {
    return Pick(time, [&](const T& a, const T& b) { return RandomFloat(own, a, b); });
  }

 private:
  // The value at `time`; the random styles hand their two ends to `between`.
  template <class F>
  T Pick(float time, F&& between) const {
    switch (style) {
      case ValueStyle::Curve: return minCurve->Evaluate(time);
      case ValueStyle::RandomTwoConstants: return between(min, max);
      case ValueStyle::RandomTwoCurves: return between(minCurve->Evaluate(time), maxCurve->Evaluate(time));
      default: return min;
    }
  }
};
using FloatReader = SourceReader<float, engine::AnimationCurve>;
using ColorReader = SourceReader<engine::Color, engine::Gradient>;

// A float source. A style that needs a missing curve turns Const for good. A
// registered plain type, so templates carry its style and range.
class VarFloat {
  ENGINE_PLAIN(VarFloat)

 public:
  VarFloat() = default;
  explicit VarFloat(float value) : min(value), max(value) {}

  // Random styles draw from `rng` (inclusive range).
  float Evaluate(float time, engine::Xorshift128& rng) { return Read().Evaluate(time, rng); }
  // Random styles draw from the emitter's own stream.
  float EvaluateRandom(float time, engine::SystemRandom& own) { return Read().EvaluateRandom(time, own); }
  // The style settled, for evaluations that follow while the source is unchanged.
  FloatReader Read();

  ValueStyle style = ValueStyle::Const;
  float min = 0;
  float max = 0;
  std::optional<engine::AnimationCurve> minCurve;
  std::optional<engine::AnimationCurve> maxCurve;
};

// A colour source; r for the random styles is the shared range 0..1, clamped.
class VarColor {
  ENGINE_PLAIN(VarColor)

 public:
  VarColor() = default;
  explicit VarColor(engine::Color value) : min(value), max(value) {}

  engine::Color Evaluate(float time, engine::Xorshift128& rng) { return Read().Evaluate(time, rng); }
  // The style settled, for evaluations that follow while the source is unchanged.
  ColorReader Read();

  ValueStyle style = ValueStyle::Const;
  engine::Color min;
  engine::Color max;
  std::optional<engine::Gradient> minCurve;
  std::optional<engine::Gradient> maxCurve;
};

// One particle, copied out of the list, changed and written back. A registered
// plain type, so scripts get copies.
struct Particle {
  ENGINE_PLAIN(Particle)

 public:
  engine::Vector3 velocity;
  engine::Vector3 animatedVelocity;
  engine::Vector3 animatedOrbital;
  engine::Vector3 position;
  float dampen = 0;
  engine::Vector3 axisOfRotation;
  float mAngularVelocity = 0;
  float mAnimatedAngularVelocity = 0;
  float mRotation = 0;
  float mSize = 0;
  float mAnimatedSize = 0;
  engine::Color color;
  engine::Color animatedColor;
  int32_t mRandomSeed = 0;
  float mLifetime = 0;
  float mStartLifetime = 0;
  int32_t mAnimatedFrame = 0;

  float lifetime() const { return mLifetime; }
  void set_lifetime(float value) { mLifetime = value < 0 ? 0 : value; }
  float startLifetime() const { return mStartLifetime; }
  void set_startLifetime(float value) { mStartLifetime = value < 0.05f ? 0.05f : value; }
  int32_t animatedFrame() const { return mAnimatedFrame; }
  void set_animatedFrame(int32_t value) { mAnimatedFrame = value < 0 ? 0 : value; }
  float size() const { return mSize; }
  void set_size(float value) { mSize = value; }
  float animatedSize() const { return mAnimatedSize; }
  void set_animatedSize(float value) { mAnimatedSize = value; }
  float rotation() const { return mRotation; }
  void set_rotation(float value) { mRotation = value; }
  float angularVelocity() const { return mAngularVelocity; }
  void set_angularVelocity(float value) { mAngularVelocity = value; }
  float animatedAngularVelocity() const { return mAnimatedAngularVelocity; }
  void set_animatedAngularVelocity(float value) { mAnimatedAngularVelocity = value; }
  int32_t randomSeed() const { return mRandomSeed; }
  void set_randomSeed(int32_t value) { mRandomSeed = value; }
};

// 1 when y lies nearer (larger z) than x, otherwise -1: far particles first. It
// never answers 0, so it is no strict weak order: never hand it to a sort.
int32_t SortParticles(const Particle& x, const Particle& y);

}  // namespace orlith::particle
