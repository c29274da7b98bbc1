// Emission shapes: invariants over many seeded draws, and exact replays.

#include "ui/graphics/ui_particle_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orlith::particle::test {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Absolute tolerance for checks that involve rounding. Checks written with EXPECT_EQ allow no
// error and are kept for results that must come out exact, such as a zero coordinate or the up
// vector.
constexpr float kEps = 1e-4f;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Counts the coordinates that lie on a face plane of a cube centred on the origin. The inner fabs
// folds the two opposite faces together, so with half 1 the point (1, -1, 0.3) gives 2: on an
// edge. A face point gives at least 1, a corner 3.
int OnHalf(Vector3 p, float half) {
  return (std::fabs(std::fabs(p.x) - half) < kEps) + (std::fabs(std::fabs(p.y) - half) < kEps) +
         (std::fabs(std::fabs(p.z) - half) < kEps);
}
// Needed beside OnHalf, which would accept (1, 50, 0) because one coordinate is on a face plane.
bool Inside(Vector3 p, float half) {
  return std::fabs(p.x) <= half + kEps && std::fabs(p.y) <= half + kEps && std::fabs(p.z) <= half + kEps;
}

// One row of the table: set configures the shape, check runs on each drawn particle. A check may
// state only what holds for any random draw, not a value that depends on the seed.
struct ShapeCase {
  const char* name;
  std::function<void(EmitShape&)> set;
  std::function<void(const Particle&)> check;
};

// Goes through the setters, so the clamps apply to radius and thickness. Box, length and angle
// keep their defaults, and the zero box, zero ellipsoid and zero length cases depend on that.
EmitShape Shape(ShapeStyle style, uint8_t from, float radius = 2, float thickness = 1) {
  EmitShape s;
  s.style = style;
  s.emitFrom = from;
  s.set_radius(radius);
  s.set_thickness(thickness);
  return s;
}

TEST(ParticleShapeTest, ThousandDrawsKeepTheShapesInvariants) {
  // One case captures this by reference, so it has to stay in scope while the cases run.
  const Quaternion turn = Quaternion::Euler(0, 0, 90);
  const ShapeCase cases[] = {
      {"sphere surface", [](EmitShape& s) { s = Shape(ShapeStyle::Sphere, 4); },
       [](const Particle& p) {
         EXPECT_NEAR(p.position.magnitude(), 2, kEps);
         EXPECT_NEAR(p.velocity.magnitude(), 1, kEps);
       }},
      {"sphere volume", [](EmitShape& s) { s = Shape(ShapeStyle::Sphere, 3); },
       [](const Particle& p) { EXPECT_LE(p.position.magnitude(), 2 + kEps); }},
      {"sphere volume, thickness 0", [](EmitShape& s) { s = Shape(ShapeStyle::Sphere, 3, 2, 0); },
       [](const Particle& p) { EXPECT_NEAR(p.position.magnitude(), 2, kEps); }},
      {"sphere centre ignores randomDirection",
       [&](EmitShape& s) {
         s = Shape(ShapeStyle::Sphere, 0);
         s.randomDirection = true;
         s.rotation = turn;
         s.center = {1, 2, 3};
       },
       [](const Particle& p) {
         // The rotation must not move the centre: a quarter turn about z would take (1, 2, 3) to
         // (-2, 1, 3).
         EXPECT_EQ(p.position, Vector3(1, 2, 3));
         EXPECT_NEAR(p.velocity.magnitude(), 1, kEps);
       }},
      {"hemisphere y never negative", [](EmitShape& s) { s = Shape(ShapeStyle::HemiSphere, 4); },
       [](const Particle& p) { EXPECT_GE(p.position.y, -kEps); }},
      {"cone angle 0 rim along +y",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Cone, 2);
         // A length above zero is needed for a direction here; the next case leaves it at 0 and
         // expects zero velocity.
         s.set_length(5);
       },
       [](const Particle& p) {
         EXPECT_EQ(p.velocity, Vector3::up);
         // The cone's axis is y, so the rim's radius is measured in x and z only.
         EXPECT_NEAR(Vector3(p.position.x, 0, p.position.z).magnitude(), 2, kEps);
         EXPECT_EQ(p.position.y, 0);
       }},
      {"cone length 0 gives no direction", [](EmitShape& s) { s = Shape(ShapeStyle::Cone, 2); },
       [](const Particle& p) { EXPECT_EQ(p.velocity, Vector3::zero); }},
      {"cone 90 degrees stays finite",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Cone, 3);
         // Stored as 90, the upper clamp, where the tangent of the angle has no finite value. The
         // check therefore asks only for finite components.
         s.set_angle(120);
         s.set_length(1);
       },
       [](const Particle& p) {
         EXPECT_TRUE(Finite(p.position));
         EXPECT_TRUE(Finite(p.velocity));
       }},
      {"box faces",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Box, 4);
         s.box = {2, 2, 2};
       },
       [](const Particle& p) {
         // At least 1, not exactly 1, because a draw on a face can also land within kEps of an
         // edge.
         EXPECT_GE(OnHalf(p.position, 1), 1);
         EXPECT_TRUE(Inside(p.position, 1));
         EXPECT_EQ(p.velocity, Vector3::up);
       }},
      {"box edges",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Box, 2);
         s.box = {2, 2, 2};
       },
       [](const Particle& p) {
         EXPECT_GE(OnHalf(p.position, 1), 2);
         EXPECT_TRUE(Inside(p.position, 1));
       }},
      {"box volume",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Box, 3);
         s.box = {2, 2, 2};
       },
       [](const Particle& p) { EXPECT_TRUE(Inside(p.position, 1)); }},
      {"zero box faces at the centre", [](EmitShape& s) { s = Shape(ShapeStyle::Box, 4); },
       [](const Particle& p) { EXPECT_EQ(p.position, Vector3::zero); }},
      {"zero box edges at the centre", [](EmitShape& s) { s = Shape(ShapeStyle::Box, 2); },
       [](const Particle& p) { EXPECT_EQ(p.position, Vector3::zero); }},
      {"flat box faces stay in the plane",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Box, 4);
         s.box = {2, 2, 0};
       },
       [](const Particle& p) {
         // Compared exactly: a zero extent has to give z = 0, not merely something close to it.
         EXPECT_EQ(p.position.z, 0);
         EXPECT_TRUE(Inside(p.position, 1));
       }},
      {"flat ellipsoid in x-y",
       [](EmitShape& s) {
         s = Shape(ShapeStyle::Ellipsoid, 4);
         s.box = {4, 2, 0};
       },
       [](const Particle& p) {
         EXPECT_EQ(p.position.z, 0);
         // The box holds full extents, so {4, 2, 0} means semi-axes 2 and 1 and the outline is
         // x²/4 + y² = 1. The point (2, 0) gives 4/4 + 0 = 1.
         float e = p.position.x * p.position.x / 4 + p.position.y * p.position.y;
         EXPECT_NEAR(e, 1, kEps);
       }},
      {"zero ellipsoid", [](EmitShape& s) { s = Shape(ShapeStyle::Ellipsoid, 3); },
       [](const Particle& p) {
         EXPECT_EQ(p.position, Vector3::zero);
         EXPECT_EQ(p.velocity, Vector3::zero);
       }},
      {"circle ring moving outward", [](EmitShape& s) { s = Shape(ShapeStyle::Circle, 3, 2, 0); },
       [](const Particle& p) {
         EXPECT_EQ(p.position.z, 0);
         EXPECT_NEAR(p.position.magnitude(), 2, kEps);
         // Halving a point at radius 2 gives the unit outward direction. Its dot product with a
         // unit velocity is 1 only when the two are parallel, and would be -1 for inward motion.
         EXPECT_NEAR(Vector3::Dot(p.position * 0.5f, p.velocity), 1, kEps);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmitShape s;
    c.set(s);
    // Seeded anew for each case, so adding or reordering rows does not change what the others
    // draw.
    engine::Xorshift128 rng(42);
    // HasFailure covers the whole test, so the first bad draw ends its own loop and later cases
    // draw nothing, instead of printing up to a thousand repeats.
    for (int i = 0; i < 1000 && !testing::Test::HasFailure(); ++i) {
      Particle p;
      s.Emit(p, rng);
      c.check(p);
    }
  }
}

TEST(ParticleShapeTest, EachShapeReplaysFromASavedState) {
  // Styles are cast from plain integers, so a new one is covered only once this bound includes its
  // value.
  for (int style = 0; style <= 5; ++style) {
    for (uint8_t from : {0, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " from " << int(from));
      EmitShape s = Shape(static_cast<ShapeStyle>(style), from, 1.5f, 0.5f);
      s.box = {1, 2, 3};
      s.set_angle(30);
      s.set_length(2);
      s.randomDirection = from == 4;
      engine::Xorshift128 rng(9);
      // One draw before saving moves the generator off its seeded state, so the replay starts from
      // the middle of a stream.
      rng.NextUInt();
      auto saved = rng.state();
      Particle a, b;
      s.Emit(a, rng);
      auto after = rng.state();
      rng.set_state(saved);
      s.Emit(b, rng);
      EXPECT_EQ(a.position.x, b.position.x);
      EXPECT_EQ(a.position.y, b.position.y);
      EXPECT_EQ(a.position.z, b.position.z);
      EXPECT_EQ(a.velocity.x, b.velocity.x);
      // Equal particles alone would not show that both calls used up the same amount of the
      // stream; the end state does.
      EXPECT_EQ(rng.state(), after);
    }
  }
}

TEST(ParticleShapeTest, BoxFacesDrawRThenR2ThenSide) {
  EmitShape s = Shape(ShapeStyle::Box, 4);
  s.box = {2, 4, 6};
  engine::Xorshift128 rng(1);
  // A twin generator with the same seed. The draws below must keep Emit's order and ranges, or the
  // values no longer line up.
  engine::Xorshift128 replay(1);
  Particle p;
  s.Emit(p, rng);
  // The range is the sum of the sides, 2 + 4 + 6. Values from 6 up run along z: r = 9 gives ((9 -
  // 6) / 6 - 0.5) * 6 = 0, the middle.
  float r = replay.Range(0.0f, 12.0f);
  // Only the z branch is worked out below, so a different seed has to satisfy this too.
  ASSERT_GE(r, 6.0f) << "seed picks a z face";
  // The second draw spans x and y together, 2 + 4. Below 2 the point runs along x and u picks the
  // y side; from 2 up it runs along y and u picks the x side. With r2 = 5, y is ((5 - 2) / 4 -
  // 0.5) * 4 = 1.
  float r2 = replay.Range(0.0f, 6.0f);
  float u = replay.Range(0.0f, 1.0f);
  EXPECT_FLOAT_EQ(p.position.z, ((r - 6) / 6 - 0.5f) * 6);
  if (r2 < 2) {
    EXPECT_FLOAT_EQ(p.position.x, (r2 / 2 - 0.5f) * 2);
    EXPECT_FLOAT_EQ(p.position.y, u < 0.5f ? 2.0f : -2.0f);
  } else {
    EXPECT_FLOAT_EQ(p.position.x, u < 0.5f ? 1.0f : -1.0f);
    EXPECT_FLOAT_EQ(p.position.y, ((r2 - 2) / 4 - 0.5f) * 4);
  }
}

TEST(ParticleShapeTest, SettersClamp) {
  EmitShape s;
  s.set_angle(-5);
  EXPECT_EQ(s.angle(), 0);
  s.set_angle(100);
  EXPECT_EQ(s.angle(), 90);
  s.set_radius(0);
  // The f suffix matters: the double 0.01 is not equal to the float nearest to it.
  EXPECT_EQ(s.radius(), 0.01f);
  s.set_length(-1);
  EXPECT_EQ(s.length(), 0);
  s.set_thickness(2);
  EXPECT_EQ(s.thickness(), 1);
}

}  // namespace
}  // namespace orlith::particle::test
