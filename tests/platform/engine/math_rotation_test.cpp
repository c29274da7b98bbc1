// Quaternions and 4x4 matrices: Euler order, round trips, interpolation, inverses.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "tests/platform/engine/math_expect.h"

namespace engine {
namespace {

using test::ExpectNear;

// Same rotation, either sign of the quaternion.
void ExpectSameRotation(Quaternion a, Quaternion b, float tolerance = 1e-5f) {
  // q and -q turn vectors alike, hence the absolute value. For unit quaternions the dot is the
  // cosine of half the angle between the rotations, which is flat near 1: a tolerance of 1e-5
  // still admits about half a degree.
  EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, tolerance)
      << a.ToString() << " vs " << b.ToString();
}

void ExpectIdentity(const Matrix4x4& m, float tolerance) {
  // The flat index covers all 16 elements, and the tolerance is absolute for each.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(m[i], Matrix4x4::identity[i], tolerance) << "element " << i;
}

TEST(MathRotation, EulerTurnsAboutZThenXThenY) {
  // Quarter turns carry axes onto axes, so the single-angle rows fix the sign of each turn and the
  // combined rows fix their order.
  struct Case { Vector3 euler, input, expected; };
  const Case cases[] = {
      {{90, 0, 0}, Vector3::forward, Vector3::down},
      {{90, 0, 0}, Vector3::up, Vector3::forward},
      {{0, 90, 0}, Vector3::forward, Vector3::right},
      {{0, 90, 0}, Vector3::right, Vector3::back},
      {{0, 0, 90}, Vector3::right, Vector3::up},
      {{0, 0, 90}, Vector3::up, Vector3::left},
      // z first: right -> up, then y leaves up alone. y first would give back.
      {{0, 90, 90}, Vector3::right, Vector3::up},
      // x first then y: up -> forward -> right.
      {{90, 90, 0}, Vector3::up, Vector3::right},
      // z then x then y: right -> up -> forward -> right.
      {{90, 90, 90}, Vector3::right, Vector3::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.euler.ToString() + " * " + c.input.ToString());
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
  }
}

TEST(MathRotation, EulerEqualsTheComposedAxisTurns) {
  const Vector3 angles[] = {{10, 20, 30}, {-45, 170, 5}, {300, 12, 260}, {89, -89, 33}};
  for (Vector3 e : angles) {
    SCOPED_TRACE(e.ToString());
    // The product is read from right to left: z is applied first, then x, then y. The angles avoid
    // round values so that a wrong order or sign can't cancel out.
    Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) *
                          Quaternion::AngleAxis(e.x, Vector3::right) *
                          Quaternion::AngleAxis(e.z, Vector3::forward);
    ExpectSameRotation(Quaternion::Euler(e), composed);
  }
}

TEST(MathRotation, EulerAnglesReadBackInZeroTo360) {
  struct Case { Vector3 in, out; };
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{350, 10, 200}, {350, 10, 200}},
      {{-30, -60, -90}, {330, 300, 270}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 720, 0}, {0, 0, 0}},
      {{100, 0, 0}, {80, 180, 180}},  // the same rotation with x inside -90..90
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.ToString());
    Vector3 out = Quaternion::Euler(c.in).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(out[i], 0.0f);
      // 360 itself is not a valid reading; it has to wrap to 0.
      EXPECT_LT(out[i], 360.0f);
      // Compared around the circle, because rounding may read a zero angle as 359.9999, which a
      // plain difference would put almost 360 away.
      float diff = std::fabs(Mathf::DeltaAngle(out[i], c.out[i]));
      EXPECT_LT(diff, 1e-3f) << "component " << i << " read " << out.ToString();
    }
  }
  // Looking straight down: the reading may move z into y, but is the same rotation.
  Quaternion q = Quaternion::Euler(90, 30, 20);
  // With x at 90 the y and z turns share one axis, so only their combined effect is fixed. That is
  // why y and z are checked through the rebuilt rotation and not one by one.
  Vector3 e = q.eulerAngles();
  // The tolerance is wider here because the sine is flat near 90 degrees, where a tiny rounding
  // error becomes a much larger angle.
  EXPECT_NEAR(e.x, 90.0f, 1e-2f);
  ExpectSameRotation(Quaternion::Euler(e), q, 1e-4f);
  Quaternion set;
  set.set_eulerAngles({0, 90, 0});
  ExpectNear(set * Vector3::forward, Vector3::right);
}

TEST(MathRotation, EqualityIsByDotProductAndInverseUndoes) {
  Quaternion q = Quaternion::Euler(30, 40, 50);
  // A difference of 0.01 degrees leaves the dot at 1 in float precision, while 2 degrees lowers it
  // to cos(1 degree), about 0.99985, which no longer counts as equal.
  EXPECT_TRUE(q == Quaternion::Euler(30, 40, 50.01f));
  EXPECT_FALSE(q == Quaternion::Euler(30, 40, 52));
  // Operator == keeps the sign, so code that only cares about the turn needs the absolute dot, as
  // in ExpectSameRotation.
  EXPECT_FALSE(q == Quaternion(-q.x, -q.y, -q.z, -q.w));  // same turn, dot -1
  EXPECT_TRUE(q * Quaternion::Inverse(q) == Quaternion::identity);
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), {1, 2, 3});
  // Composition applies the right-hand rotation first.
  Quaternion a = Quaternion::Euler(0, 90, 0), b = Quaternion::Euler(90, 0, 0);
  // b takes forward to down and a leaves down alone. In the other order forward would go to right
  // and stay there, so the two orders can't be confused.
  ExpectNear((a * b) * Vector3::forward, a * (b * Vector3::forward));
}

TEST(MathRotation, AngleAxisTurnsByTheAngleAndRejectsAZeroAxis) {
  // The axis has length 2 and must be normalised first, or the result would not be a unit
  // quaternion.
  Quaternion q = Quaternion::AngleAxis(120.0f, Vector3(0, 2, 0));
  ExpectNear(q * Vector3::forward, Quaternion::Euler(0, 120, 0) * Vector3::forward);
  // A zero axis has no direction to normalise, so the angle is ignored.
  EXPECT_TRUE(Quaternion::AngleAxis(45.0f, Vector3::zero) == Quaternion::identity);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
  // Exactly 0 is required: a dot that rounds a little below 1 would otherwise give a small angle
  // through acos, and one above 1 would give NaN.
  EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);
}

TEST(MathRotation, SlerpAndLerpFollowTheShorterArc) {
  Quaternion a = Quaternion::identity, b = Quaternion::Euler(0, 90, 0);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
  ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);  // clamped
  // Without the clamp, t = 2 carries on along the same arc to twice 90 degrees.
  ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0));
  // 270 degrees is the same turn as -90, so the halfway point is -45 and not 135.
  ExpectSameRotation(Quaternion::Slerp(a, Quaternion::Euler(0, 270, 0), 0.5f),
                     Quaternion::Euler(0, -45, 0));
  Quaternion l = Quaternion::Lerp(a, b, 0.5f);
  // The straight midpoint of these two is only cos(22.5 degrees), about 0.924, long, so Lerp has
  // to normalise its result.
  EXPECT_NEAR(std::sqrt(Quaternion::Dot(l, l)), 1.0f, 1e-6f);
  // At t = 0.5 the normalised chord and the arc meet by symmetry; at other factors Lerp and Slerp
  // may differ.
  ExpectSameRotation(l, Quaternion::Euler(0, 45, 0));
  // With equal ends the angle between them is 0, and the usual slerp weights would divide by its
  // sine.
  ExpectSameRotation(Quaternion::Slerp(b, b, 0.3f), b);
}

TEST(MathRotation, LookAndFromToRotations) {
  struct Case { Vector3 from, to; };
  const Case cases[] = {
      {Vector3::forward, Vector3::right},
      {{1, 2, 3}, {-3, 0.5f, 2}},
      {Vector3::up, Vector3::up},
      {Vector3::up, Vector3::down},       // opposite: a half turn
      {Vector3::right, {-2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.ToString() + " -> " + c.to.ToString());
    // Only the direction reached is compared. Opposite vectors have no unique turning axis, so the
    // test accepts any half turn that lands on the target. Inputs need not have unit length.
    ExpectNear(Quaternion::FromToRotation(c.from, c.to) * c.from.normalized(), c.to.normalized());
  }
  Quaternion look = Quaternion::LookRotation({1, 0, 1});
  ExpectNear(look * Vector3::forward, Vector3(1, 0, 1).normalized());
  // The viewing direction is level, so up is already perpendicular to it and must come through
  // unchanged.
  ExpectNear(look * Vector3::up, Vector3::up);
  // Up parallel to forward still gives a finite rotation that faces forward.
  ExpectNear(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
  // A zero direction gives no facing, so the result is no turn at all.
  EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero) == Quaternion::identity);
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity) {
  // Neither its last row nor its last column is (0, 0, 0, 1), so an inverse that assumes a plain
  // rotation, scale and translation would fail on it.
  Matrix4x4 general(Vector4(2, 1, 0, 0.5f), Vector4(0, 3, 1, 0), Vector4(1, 0, 4, 1),
                    Vector4(5, -2, 1, 2));
  const Matrix4x4 matrices[] = {
      Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4}),
      Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f),
      Matrix4x4::Ortho(-5, 5, -3, 3, 0.1f, 100.0f),
      general,
  };
  for (const Matrix4x4& m : matrices) {
    SCOPED_TRACE(m.ToString());
    ExpectIdentity(m.inverse() * m, 1e-4f);
    // Both orders are checked, with the matrix on either side of its inverse.
    ExpectIdentity(m * m.inverse(), 1e-4f);
  }
  Matrix4x4 singular = Matrix4x4::Scale({1, 0, 1});
  EXPECT_EQ(singular.determinant(), 0.0f);
  // A singular matrix gives the all-zero matrix, not an exception or infinities.
  EXPECT_TRUE(singular.inverse() == Matrix4x4::zero);
  EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f);
  // The determinant of an inverse is the reciprocal of the original's, so the product is 1.
  EXPECT_NEAR(general.determinant() * general.inverse().determinant(), 1.0f, 1e-5f);
}

TEST(MathMatrix, TrsComposesAndDecomposes) {
  Vector3 position(1, -2, 3), scale(2, 0.5f, 3);
  Quaternion rotation = Quaternion::Euler(30, 60, 90);
  Matrix4x4 m = Matrix4x4::TRS(position, rotation, scale);
  Vector3 p(0.5f, 1, -2);
  // Scale comes first, then rotation, then translation: p is scaled to (1, 0.5, -6) before it is
  // turned and moved.
  ExpectNear(m.MultiplyPoint3x4(p), position + rotation * Vector3::Scale(scale, p));
  // MultiplyPoint also divides by w, which is 1 for a TRS matrix, so the two agree here; under a
  // perspective matrix they would not.
  ExpectNear(m.MultiplyPoint(p), m.MultiplyPoint3x4(p));
  // A vector is a direction, so the translation must not reach it.
  ExpectNear(m.MultiplyVector(p), rotation * Vector3::Scale(scale, p));
  Matrix4x4 product = Matrix4x4::Translate(position) * Matrix4x4::Rotate(rotation) *
                      Matrix4x4::Scale(scale);
  EXPECT_TRUE(product == m);
  ExpectNear(Vector3(m.GetColumn(3)), position);
  ExpectNear(m.lossyScale(), scale);
  ExpectSameRotation(m.rotation(), rotation);
  // 2 * 0.5 * 3 = 3; rotation and translation leave the determinant alone.
  EXPECT_NEAR(m.determinant(), 3.0f, 1e-5f);
  // The lengths of the basis vectors lose the sign of a mirrored axis. The decomposition has to
  // put it back on x, or the rotation read out would not match the one put in.
  Matrix4x4 mirrored = Matrix4x4::TRS(position, rotation, {-2, 1, 1});
  EXPECT_NEAR(mirrored.lossyScale().x, -2.0f, 1e-5f);
  ExpectSameRotation(mirrored.rotation(), rotation);
  EXPECT_TRUE(Matrix4x4::TRS(Vector3::zero, Quaternion::identity, Vector3::one).isIdentity());
  EXPECT_FALSE(m.isIdentity());
}

TEST(MathMatrix, ProjectionsMapTheViewVolumeToClipSpace) {
  Matrix4x4 perspective = Matrix4x4::Perspective(90.0f, 2.0f, 1.0f, 100.0f);
  // The camera looks down -z: the near plane at z = -1 maps to depth -1, and the far plane at z =
  // -100 maps to 1.
  ExpectNear(perspective.MultiplyPoint({0, 0, -1}), {0, 0, -1});
  ExpectNear(perspective.MultiplyPoint({0, 0, -100}), {0, 0, 1}, 1e-4f);
  // With a 90 degree view the half height at distance 1 is tan(45 degrees) = 1, and the aspect of
  // 2 makes the half width 2.
  ExpectNear(perspective.MultiplyPoint({2, 1, -1}), {1, 1, -1});  // corner of the near plane
  Matrix4x4 ortho = Matrix4x4::Ortho(0, 10, 0, 20, 1, 11);
  // The left, bottom, near corner goes to -1 on every axis and the opposite corner to 1; near and
  // far are given as positive distances along -z.
  ExpectNear(ortho.MultiplyPoint({0, 0, -1}), {-1, -1, -1});
  ExpectNear(ortho.MultiplyPoint({10, 20, -11}), {1, 1, 1});
  Matrix4x4 look = Matrix4x4::LookAt({1, 1, 1}, {1, 1, 5}, Vector3::up);
  // LookAt places an object in the world and is not a view matrix: one unit along local forward
  // from (1, 1, 1) is (1, 1, 2).
  ExpectNear(look.MultiplyPoint3x4(Vector3::forward), {1, 1, 2});
  Matrix4x4 turned = Matrix4x4::LookAt(Vector3::zero, {3, 0, 0}, Vector3::up);
  ExpectNear(turned.MultiplyVector(Vector3::forward), Vector3::right);
}

TEST(MathMatrix, ElementsAreRowColumnAndIndexesAreChecked) {
  Matrix4x4 m = Matrix4x4::Translate({7, 8, 9});
  EXPECT_EQ(m(0, 3), 7.0f);
  EXPECT_EQ(m[12], 7.0f);  // row 0 + 4 * column 3
  // The digits in a field name are row then column, so m13 holds the y translation.
  EXPECT_EQ(m.m13, 8.0f);
  EXPECT_TRUE(m.GetColumn(3) == Vector4(7, 8, 9, 1));
  EXPECT_TRUE(m.GetRow(2) == Vector4(0, 0, 1, 9));
  EXPECT_TRUE(m.transpose().GetColumn(2) == Vector4(0, 0, 1, 9));
  m.SetRow(3, {1, 2, 3, 4});
  EXPECT_EQ(m.m31, 2.0f);
  // The call operator returns a reference to the element, so this write is visible through the
  // named field.
  m(2, 1) = 5.0f;
  EXPECT_EQ(m.m21, 5.0f);
  // The cast to void discards the unused result, so that only the exception matters.
  EXPECT_THROW((void)m[16], std::out_of_range);
  EXPECT_THROW((void)m(4, 0), std::out_of_range);
  EXPECT_THROW((void)m.GetColumn(-1), std::out_of_range);
  EXPECT_THROW(m.SetRow(4, {}), std::out_of_range);
  Vector4 v = Matrix4x4::Scale({2, 3, 4}) * Vector4(1, 1, 1, 1);
  EXPECT_TRUE(v == Vector4(2, 3, 4, 1));
}

}  // namespace
}  // namespace engine
