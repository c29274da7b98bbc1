// ui/graphics/ui_particle_shape.cpp

#include "ui/graphics/ui_particle_shape.h"

#include <algorithm>
#include <cmath>

namespace orlith::particle {
namespace {

using engine::Vector3;

constexpr float kPi = engine::Mathf::PI;
constexpr float kDeg = 0.017453292f;

// n / d, 0 for a zero (or non-positive) size: a flat box axis places nothing along it.
float Part(float n, float d) { return d > 0 ? n / d : 0.0f; }

// Puts a coordinate on one of the two opposite sides with even odds: size 4 gives 2 or -2.
float Side(float size, engine::Xorshift128& rng) { return size * (rng.Range(0.0f, 1.0f) < 0.5f ? 0.5f : -0.5f); }

}  // namespace

ENGINE_REFLECT_PLAIN(EmitShape, "Orlith.UIParticle.EmitShape", "Orlith.UI") {
  r.Field("style", &EmitShape::style);
  r.Field("emitFrom", &EmitShape::emitFrom);
  // The stored forms for files; scripts write them through the clamping properties.
  r.Field("mAngle", &EmitShape::mAngle, engine::Visibility::Private);
  r.Field("mRadius", &EmitShape::mRadius, engine::Visibility::Private);
  r.Field("mLength", &EmitShape::mLength, engine::Visibility::Private);
  r.Field("mThickness", &EmitShape::mThickness, engine::Visibility::Private);
  r.Field("box", &EmitShape::box);
  r.Field("randomDirection", &EmitShape::randomDirection);
  r.Field("rotation", &EmitShape::rotation);
  r.Field("center", &EmitShape::center);
  r.Property("angle", &EmitShape::angle, &EmitShape::set_angle);
  r.Property("radius", &EmitShape::radius, &EmitShape::set_radius);
  r.Property("length", &EmitShape::length, &EmitShape::set_length);
  r.Property("thickness", &EmitShape::thickness, &EmitShape::set_thickness);
}

void EmitShape::set_angle(float value) { mAngle = std::clamp(value, 0.0f, 90.0f); }
// Zero and negative values become 0.01. The floor holds only for writes through here: the field
// itself starts at 0, and the stored form writes it directly.
void EmitShape::set_radius(float value) { mRadius = value < 0.01f ? 0.01f : value; }
void EmitShape::set_length(float value) { mLength = value < 0 ? 0 : value; }
void EmitShape::set_thickness(float value) { mThickness = std::clamp(value, 0.0f, 1.0f); }

Vector3 EmitShape::GetRandomDirection(engine::Xorshift128& rng) {
  float theta = rng.Range(0.0f, kPi);
  float phi = rng.Range(0.0f, 2 * kPi);
  // The poles lie on z: theta = pi/2 with phi = 0 gives (1, 0, 0), and theta = 0 gives (0, 0, 1)
  // whatever phi is.
  return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

// The U of a birth: a fresh draw per use, or (shared) one draw that every later
// use repeats.
struct EmitShape::UDraw {
  engine::Xorshift128& rng;
  bool shared;
  bool drawn = false;
  float u = 0;
  float Next() {
    // In the unshared form drawn has no effect and each call advances the generator; in the shared
    // form only the first call does.
    if (!shared || !drawn) u = rng.Range(0.0f, 1.0f);
    drawn = true;
    return u;
  }
};

// Scales r by a factor between 1 - mThickness and 1. With thickness 0.5 and U = 0.25 the root is
// 0.5, the factor 0.5 * (0.5 - 1) + 1 = 0.75, so r = 2 becomes 1.5. At thickness 1 the factor is
// the plain root, which spreads points evenly over a disc's area.
float EmitShape::Thick(float r, UDraw& u) const {
  if (!(mThickness > 0)) {
    // The value is not used, but the draw keeps the generator in step with the shared form at
    // other thicknesses.
    if (u.shared) u.Next();
    return r;
  }
  return r * (mThickness * (std::sqrt(u.Next()) - 1) + 1);
}

void EmitShape::EmitRound(Particle& p, UDraw& u, bool hemi) const {
  engine::Xorshift128& rng = u.rng;
  float theta = rng.Range(0.0f, kPi);
  float phi = rng.Range(0.0f, 2 * kPi);
  // Only y takes the folded angle, which mirrors the lower half up and keeps d at unit length: phi
  // = 1.5 pi folds to 0.5 pi, so y is sin(theta) instead of -sin(theta).
  float phiY = hemi && phi > kPi ? phi - kPi : phi;
  Vector3 d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phiY), std::cos(theta)};
  p.velocity = d;
  if (emitFrom == 3 || emitFrom == 4) {
    p.position = d * (emitFrom == 3 ? Thick(mRadius, u) : mRadius);
    // Drawn after Thick's U; swapping the two would change what a saved generator state replays.
    // Births at the origin skip it, as d is already a random direction.
    if (randomDirection) p.velocity = GetRandomDirection(rng);
  } else {
    p.position = Vector3::zero;
  }
}

void EmitShape::EmitCone(Particle& p, UDraw& u) const {
  engine::Xorshift128& rng = u.rng;
  float a = rng.Range(0.0f, 2 * kPi);
  float c = std::cos(a), s = std::sin(a);
  float tanA = std::tan(mAngle * kDeg);
  if (emitFrom == 2) {
    p.velocity = randomDirection ? GetRandomDirection(rng)
                                 : Vector3(c * tanA * mLength, mLength, s * tanA * mLength).normalized();
    p.position = {c * mRadius, 0, s * mRadius};
  } else if (emitFrom == 3 || emitFrom == 4) {
    // The cone opens along +y from a base disc at height 0. In the shared form Thick below reuses
    // this U, tying height to radial factor: U = 0.25 with length 4 and thickness 1 gives h = 1
    // and a factor of 0.5.
    float h = u.Next() * mLength;
    float cr = c, sr = s;
    if (emitFrom == 3) {
      const float f = Thick(1, u);
      cr *= f;
      sr *= f;
    }
    // The cone's radius at height h: at 45 degrees, h = 1 and mRadius = 2 give about 3.
    float R = h * tanA + mRadius;
    p.position = {cr * R, h, sr * R};
    // The direction runs from the matching point on the base disc to the position, so the particle
    // leaves along the cone's own slope.
    p.velocity = randomDirection ? GetRandomDirection(rng)
                                 : (p.position - Vector3(cr * mRadius, 0, sr * mRadius)).normalized();
  } else {
    // The root spreads births evenly over the base disc. The same r scales the tilt, so a particle
    // at the centre goes straight up and one at the rim leaves at the full angle.
    float r = std::sqrt(u.Next());
    p.velocity = randomDirection ? GetRandomDirection(rng)
                                 : Vector3(c * r * tanA * mLength, mLength, s * r * tanA * mLength).normalized();
    p.position = {c * r * mRadius, 0, s * r * mRadius};
  }
}

void EmitShape::EmitBox(Particle& p, engine::Xorshift128& rng) const {
  const float size[3] = {box.x, box.y, box.z};
  const float abs[3] = {std::fabs(box.x), std::fabs(box.y), std::fabs(box.z)};
  float out[3] = {0, 0, 0};
  if (emitFrom == 4 || emitFrom == 2) {
    // Lengths laid end to end make an axis as likely as it is long. For a box of (1, 2, 3), r =
    // 2.5 falls on y, 1.5 past its start, so t is 0.75. Absolute sizes do the choosing and signed
    // ones the placing.
    float r = rng.Range(0.0f, abs[0] + abs[1] + abs[2]);
    // The axis r falls on, and r measured from that axis's start.
    int axis = r < abs[0] ? 0 : r < abs[0] + abs[1] ? 1 : 2;
    float before = axis == 0 ? 0 : axis == 1 ? abs[0] : abs[0] + abs[1];
    float t = Part(r - before, abs[axis]);
    // The other two axes in draw order: x face -> y, z; y -> x, z; z -> x, y
    // (faces); x edge -> y, z; y -> z, x; z -> x, y (edges).
    int a1, a2;
    if (emitFrom == 4) {
      a1 = axis == 0 ? 1 : 0;
      a2 = axis == 2 ? 1 : 2;
      out[axis] = (t - 0.5f) * size[axis];
      // One remaining axis is spread and the other pinned to a side, which puts the point on a
      // face. Continuing the example, r2 = 2.5 passes x's length of 1, so x is pinned to 0.5 or
      // -0.5 and z is (1.5 / 3 - 0.5) * 3 = 0.
      float r2 = rng.Range(0.0f, abs[a1] + abs[a2]);
      if (r2 < abs[a1]) {
        out[a1] = (Part(r2, abs[a1]) - 0.5f) * size[a1];
        out[a2] = Side(size[a2], rng);
      } else {
        out[a1] = Side(size[a1], rng);
        out[a2] = (Part(r2 - abs[a1], abs[a2]) - 0.5f) * size[a2];
      }
    } else {
      a1 = (axis + 1) % 3;
      a2 = (axis + 2) % 3;
      // A fresh draw places the point along the edge, because t is spent on choosing which of the
      // four parallel edges it lies on.
      out[axis] = size[axis] * rng.Range(-0.5f, 0.5f);
      // t is in [0, 1]; t = 1 lays the edge as the last quarter does.
      float t4 = 4 * t;
      int q = t4 >= 0 && t4 < 4 ? static_cast<int>(t4) : 3;
      // Quarters 0 to 3 give the sign pairs (+, +), (+, -), (-, +) and (-, -); t = 0.75 gives q =
      // 3.
      out[a1] = size[a1] * (q <= 1 ? 0.5f : -0.5f);
      out[a2] = size[a2] * (q == 0 || q == 2 ? 0.5f : -0.5f);
    }
  } else {
    for (int i = 0; i < 3; ++i) out[i] = size[i] * rng.Range(-0.5f, 0.5f);
  }
  p.position = {out[0], out[1], out[2]};
  p.velocity = randomDirection ? GetRandomDirection(rng) : Vector3::up;
}

void EmitShape::EmitEllipsoid(Particle& p, UDraw& u) const {
  engine::Xorshift128& rng = u.rng;
  // Both angles are drawn even when a flat box ignores theta, so the number of draws does not
  // depend on the box.
  float theta = rng.Range(0.0f, kPi);
  float phi = rng.Range(0.0f, 2 * kPi);
  Vector3 unit;
  // A flat axis turns the ellipsoid into an ellipse in the other two. The first zero axis decides,
  // and a second one is flattened by the scaling below.
  if (box.x == 0) {
    unit = {0, std::sin(phi), std::cos(phi)};
  } else if (box.y == 0) {
    unit = {std::sin(phi), 0, std::cos(phi)};
  } else if (box.z == 0) {
    unit = {std::cos(phi), std::sin(phi), 0};
  } else {
    unit = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  }
  Vector3 e{0.5f * box.x * unit.x, 0.5f * box.y * unit.y, 0.5f * box.z * unit.z};
  p.velocity = e;
  if (emitFrom == 3) {
    // Pulls the surface point towards the centre; mThickness plays no part in this shape.
    p.position = e * std::sqrt(u.Next());
  } else if (emitFrom == 4) {
    p.position = e;
  } else {
    p.position = Vector3::zero;
  }
  p.velocity = randomDirection ? GetRandomDirection(rng) : e.normalized();
}

void EmitShape::Emit(Particle& p, engine::Xorshift128& rng, bool sharedDraw) const {
  // Made anew for each birth, so a shared U never carries over to the next particle.
  UDraw u{rng, sharedDraw};
  switch (style) {
    case ShapeStyle::Sphere: EmitRound(p, u, false); break;
    case ShapeStyle::HemiSphere: EmitRound(p, u, true); break;
    case ShapeStyle::Cone: EmitCone(p, u); break;
    case ShapeStyle::Box: EmitBox(p, rng); break;
    case ShapeStyle::Ellipsoid: EmitEllipsoid(p, u); break;
    case ShapeStyle::Circle: {
      float a = rng.Range(0.0f, 2 * kPi);
      Vector3 d{std::cos(a), std::sin(a), 0};
      p.velocity = d;
      // The circle lies in the xy plane and does not read emitFrom; thickness alone decides how
      // far inside the rim births reach.
      p.position = d * Thick(mRadius, u);
      if (randomDirection) p.velocity = GetRandomDirection(rng);
      break;
    }
  }
  // Random directions are turned too. The centre is added to the position only, after the turn, so
  // rotation does not move it.
  p.velocity = rotation * p.velocity;
  p.position = rotation * p.position + center;
}

}  // namespace orlith::particle
