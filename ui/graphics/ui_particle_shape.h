// ui/graphics/ui_particle_shape.h
#pragma once
// Where a new particle starts and which way it leaves: spheres, hemispheres, cones,
// boxes, ellipsoids and circles, in the emitter's local space. Every draw comes
// from the generator given, in a fixed order, so a saved generator state replays
// a birth exactly.

#include <cstdint>

#include "platform/engine/math/quaternion.h"
#include "ui/graphics/ui_particle_data.h"

namespace orlith::particle {

class EmitShape {
  ENGINE_PLAIN(EmitShape)

 public:
  // Writes p.position and p.velocity (the direction, before the start speed).
  // The canvas emitter's form draws the radial factor only at a thickness above 0
  // and the cone's height apart from it; `sharedDraw` (the widget emitter's form)
  // draws one U wherever a formula names U or the radial factor, whatever the
  // thickness, and uses it for both.
  void Emit(Particle& p, engine::Xorshift128& rng, bool sharedDraw = false) const;
  // theta in [0, pi] then phi in [0, 2 pi]: uniform in theta, so directions
  // gather near the poles.
  static engine::Vector3 GetRandomDirection(engine::Xorshift128& rng);

  float angle() const { return mAngle; }
  void set_angle(float value);
  float radius() const { return mRadius; }
  void set_radius(float value);
  float length() const { return mLength; }
  void set_length(float value);
  float thickness() const { return mThickness; }
  void set_thickness(float value);

  ShapeStyle style = ShapeStyle::Sphere;
  // 2, 3 and 4 select edges/rim, volume and surface/faces; see docs/ui.md.
  uint8_t emitFrom = 0;
  float mAngle = 0;
  float mRadius = 0;
  float mLength = 0;
  float mThickness = 1;
  engine::Vector3 box;
  bool randomDirection = false;
  engine::Quaternion rotation;
  engine::Vector3 center;

 private:
  struct UDraw;
  float Thick(float r, UDraw& u) const;
  void EmitRound(Particle& p, UDraw& u, bool hemi) const;
  void EmitCone(Particle& p, UDraw& u) const;
  void EmitBox(Particle& p, engine::Xorshift128& rng) const;
  void EmitEllipsoid(Particle& p, UDraw& u) const;
};

}  // namespace orlith::particle
