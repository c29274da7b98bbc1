// ui/graphics/ui_particle_data.cpp

#include "ui/graphics/ui_particle_data.h"

#include <algorithm>
#include <memory>

namespace orlith::particle {
namespace {

// Turns particle value sources into readers, holds the random generator the emitters share, and
// registers the enums and plain types for reflection. A source's Read first settles a style whose
// curves are missing, then hands out a reader that points into the source's own optionals, so the
// reader must not outlive the source or a change to its curves. The generator lives in one
// function-local slot, which OwnRandom fills on first use and SeedOwnRandom replaces.
std::unique_ptr<engine::SystemRandom>& OwnSlot() {
  static std::unique_ptr<engine::SystemRandom> own;
  return own;
}

// Turns the style Const for good when a curve it needs is missing; a reader of
// the settled style then never meets a missing curve.
template <class C>
void SettleStyle(ValueStyle& style, const std::optional<C>& minCurve, const std::optional<C>& maxCurve) {
  bool ok = true;
  // The write goes to the source itself: a RandomTwoCurves source holding only minCurve reads the
  // constant min from now on, and adding maxCurve later does not bring the style back.
  if (style == ValueStyle::Curve) ok = minCurve.has_value();
  if (style == ValueStyle::RandomTwoCurves) ok = minCurve.has_value() && maxCurve.has_value();
  if (!ok) style = ValueStyle::Const;
}

}  // namespace

engine::SystemRandom& OwnRandom() {
  auto& own = OwnSlot();
  if (!own) own = std::make_unique<engine::SystemRandom>();
  return *own;
}

// Destroys the previous generator, so a reference taken from OwnRandom before this call dangles.
// Fetch it again after seeding.
void SeedOwnRandom(int32_t seed) { OwnSlot() = std::make_unique<engine::SystemRandom>(seed); }

float RandomFloat(engine::SystemRandom& own, float min, float max) {
  // The negated comparison also catches a NaN end, which returns min; equal or reversed ends leave
  // the stream where it was.
  if (!(min < max)) return min;
  // With min 2, max 6 and a draw of 0.25 this gives 2 + 4 x 0.25 = 3. The draw stays below 1, but
  // narrowing to float can still round the result up to max.
  return min + static_cast<float>(static_cast<double>(max - min) * own.NextDouble());
}

engine::Color DrawBetween(engine::Color a, engine::Color b, engine::Xorshift128& rng) {
  // One draw serves all four channels, so the result lies on the line between a and b: black to
  // white at 0.25 is an even 0.25 grey, never a tinted mix.
  const float r = std::clamp(rng.Range(0.0f, 1.0f), 0.0f, 1.0f);
  return engine::Color{a.r + (b.r - a.r) * r, a.g + (b.g - a.g) * r, a.b + (b.b - a.b) * r, a.a + (b.a - a.a) * r};
}

FloatReader VarFloat::Read() {
  SettleStyle(style, minCurve, maxCurve);
  return {style, min, max, minCurve ? &*minCurve : nullptr, maxCurve ? &*maxCurve : nullptr};
}

ColorReader VarColor::Read() {
  SettleStyle(style, minCurve, maxCurve);
  return {style, min, max, minCurve ? &*minCurve : nullptr, maxCurve ? &*maxCurve : nullptr};
}

ENGINE_DEFINE_ENUM(ShapeStyle, "Orlith.UIParticle.ShapeStyle", "Orlith.UI", {"Sphere", ShapeStyle::Sphere},
                   {"HemiSphere", ShapeStyle::HemiSphere}, {"Cone", ShapeStyle::Cone}, {"Box", ShapeStyle::Box},
                   {"Ellipsoid", ShapeStyle::Ellipsoid}, {"Circle", ShapeStyle::Circle});
ENGINE_DEFINE_ENUM(ValueStyle, "Orlith.UIParticle.ValueStyle", "Orlith.UI", {"Const", ValueStyle::Const},
                   {"Curve", ValueStyle::Curve}, {"RandomTwoConstants", ValueStyle::RandomTwoConstants},
                   {"RandomTwoCurves", ValueStyle::RandomTwoCurves});

ENGINE_REFLECT_PLAIN(VarFloat, "Orlith.UIParticle.VarFloat", "Orlith.UI") {
  r.Field("style", &VarFloat::style);
  r.Field("min", &VarFloat::min);
  r.Field("max", &VarFloat::max);
  r.Field("minCurve", &VarFloat::minCurve);
  r.Field("maxCurve", &VarFloat::maxCurve);
}

ENGINE_REFLECT_PLAIN(VarColor, "Orlith.UIParticle.VarColor", "Orlith.UI") {
  r.Field("style", &VarColor::style);
  r.Field("min", &VarColor::min);
  r.Field("max", &VarColor::max);
  r.Field("minCurve", &VarColor::minCurve);
  r.Field("maxCurve", &VarColor::maxCurve);
}

ENGINE_REFLECT_PLAIN(Particle, "Orlith.UIParticle.Particle", "Orlith.UI") {
  r.Field("velocity", &Particle::velocity);
  r.Field("animatedVelocity", &Particle::animatedVelocity);
  r.Field("animatedOrbital", &Particle::animatedOrbital);
  r.Field("position", &Particle::position);
  r.Field("dampen", &Particle::dampen);
  r.Field("axisOfRotation", &Particle::axisOfRotation);
  r.Field("mAngularVelocity", &Particle::mAngularVelocity);
  r.Field("mAnimatedAngularVelocity", &Particle::mAnimatedAngularVelocity);
  r.Field("mRotation", &Particle::mRotation);
  r.Field("mSize", &Particle::mSize);
  r.Field("mAnimatedSize", &Particle::mAnimatedSize);
  r.Field("color", &Particle::color);
  r.Field("animatedColor", &Particle::animatedColor);
  r.Field("mRandomSeed", &Particle::mRandomSeed);
  r.Field("mLifetime", &Particle::mLifetime);
  r.Field("mStartLifetime", &Particle::mStartLifetime);
  r.Field("mAnimatedFrame", &Particle::mAnimatedFrame);
  // The properties go through the setters while the fields above reach the members directly:
  // writing -1 to lifetime stores 0, but writing -1 to mLifetime keeps -1. Likewise startLifetime
  // has a floor of 0.05 that mStartLifetime lacks.
  r.Property("lifetime", &Particle::lifetime, &Particle::set_lifetime);
  r.Property("startLifetime", &Particle::startLifetime, &Particle::set_startLifetime);
  r.Property("animatedFrame", &Particle::animatedFrame, &Particle::set_animatedFrame);
  r.Property("size", &Particle::size, &Particle::set_size);
  r.Property("animatedSize", &Particle::animatedSize, &Particle::set_animatedSize);
  r.Property("rotation", &Particle::rotation, &Particle::set_rotation);
  r.Property("angularVelocity", &Particle::angularVelocity, &Particle::set_angularVelocity);
  r.Property("animatedAngularVelocity", &Particle::animatedAngularVelocity, &Particle::set_animatedAngularVelocity);
  r.Property("randomSeed", &Particle::randomSeed, &Particle::set_randomSeed);
}

int32_t SortParticles(const Particle& x, const Particle& y) {
  // With x at z 2 and y at z 5 the answer is 1; with both at 2 it is -1 whichever comes first.
  return y.position.z - x.position.z > 0 ? 1 : -1;
}

}  // namespace orlith::particle
