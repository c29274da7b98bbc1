// platform/engine/math/quaternion.cpp
#include "platform/engine/math/quaternion.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "platform/engine/math/detail/rotation.h"

namespace engine {

namespace {

// Degrees wrapped into 0..360; a negative zero becomes plain zero.
float Wrap360(float degrees) {
  // One turn is enough because eulerAngles passes values from atan2, within -180..180. The order
  // of the two tests matters: a tiny negative angle such as -1e-9 rounds to exactly 360 after the
  // addition, and the second test then makes it 0.
  if (degrees < 0.0f) degrees += 360.0f;
  if (degrees >= 360.0f) degrees -= 360.0f;
  return degrees + 0.0f;
}

// Plain component arithmetic that does not keep unit length; the interpolations below normalise
// their sums.
constexpr Quaternion Scaled(Quaternion q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
constexpr Quaternion Added(Quaternion a, Quaternion b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

}  // namespace

namespace detail {

Quaternion QuaternionFromRotation(const float m[3][3]) {
  // The input must be orthonormal and not mirrored, indexed row first. The trace is 4w^2 - 1, so
  // each branch solves for a component that is not small and divides by s, four times that
  // component. A half turn about x has diagonal 1, -1, -1: the trace is -1, the second branch
  // gives s = 4 and q = (1, 0, 0, 0).
  float trace = m[0][0] + m[1][1] + m[2][2];
  Quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
    q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
    q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
  } else {
    float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
  }
  // Takes out the rounding error left in the input axes.
  return q.normalized();
}

}  // namespace detail

float Quaternion::operator[](int index) const {
  switch (index) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: throw std::out_of_range("Invalid Quaternion index!");
  }
}

float& Quaternion::operator[](int index) {
  switch (index) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: throw std::out_of_range("Invalid Quaternion index!");
  }
}

// Angles are in degrees, and z is applied first, then x, then y. The two quaternion products are
// written out below.
Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // Half angles of the three turns, composed as qy * qx * qz.
  float hx = ex * Mathf::Deg2Rad * 0.5f;
  float hy = ey * Mathf::Deg2Rad * 0.5f;
  float hz = ez * Mathf::Deg2Rad * 0.5f;
  float sx = std::sin(hx), cx = std::cos(hx);
  float sy = std::sin(hy), cy = std::cos(hy);
  float sz = std::sin(hz), cz = std::cos(hz);
  return {cy * sx * cz + sy * cx * sz,
          sy * cx * cz - cy * sx * sz,
          cy * cx * sz - sy * sx * cz,
          cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  // The rotation matrix of qy * qx * qz has m12 = -sin(x), m02 / m22 = tan(y) and
  // m10 / m11 = tan(z).
  float m02 = 2.0f * (q.x * q.z + q.w * q.y);
  float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  float m10 = 2.0f * (q.x * q.y + q.w * q.z);
  float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  // Never negative, so x comes out within -90..90 before wrapping, and other inputs return as an
  // equivalent triple: Euler(120, 0, 0) reads back as about (60, 180, 180). Using atan2 also
  // avoids the NaN asin would give if rounding took m12 past 1.
  float cosX = std::sqrt(m10 * m10 + m11 * m11);
  float ax = std::atan2(-m12, cosX);
  float ay, az;
  if (cosX > 1e-6f) {
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: y and z turn about the same axis; put it all in y.
    float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    // Only the combined turn can be recovered here: y 30 and z 10 at x 90 read back as y 20 and z
    // 0.
    ay = std::atan2(-m20, m00);
    az = 0.0f;
  }
  return {Wrap360(ax * Mathf::Rad2Deg), Wrap360(ay * Mathf::Rad2Deg), Wrap360(az * Mathf::Rad2Deg)};
}

Quaternion Quaternion::normalized() const {
  float mag = std::sqrt(Dot(*this, *this));
  // Written as a negated >= so that a NaN length also gives identity, as zero and infinite lengths
  // do.
  if (!(mag >= 1e-30f) || !std::isfinite(mag)) return identity;
  return {x / mag, y / mag, z / mag, w / mag};
}

std::string Quaternion::ToString() const {
  return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", x, y, z, w);
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  float mag = axis.magnitude();
  if (!(mag > detail::kNormalizeMin)) return identity;
  float half = angle * Mathf::Deg2Rad * 0.5f;
  // Dividing by the length here normalises the axis: 90 degrees about (0, 2, 0) gives y = 0.7071 /
  // 2 * 2 = 0.7071.
  float s = std::sin(half) / mag;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity;
  Vector3 r = Vector3::Cross(up, f);
  // With up parallel to forward, or zero, there is no right axis to build on, so the shortest turn
  // from +z is used and up is ignored.
  if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);
  r = r.normalized();
  // Already unit length, as f and r are perpendicular unit vectors. Forward is kept exactly; up
  // only settles the roll about it.
  Vector3 u = Vector3::Cross(f, r);
  const float m[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
  return detail::QuaternionFromRotation(m);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 f = from.normalized();
  Vector3 t = to.normalized();
  if (f.sqrMagnitude() == 0.0f || t.sqrMagnitude() == 0.0f) return identity;
  float d = Vector3::Dot(f, t);
  // The dot is the cosine of the angle, so turns below about 0.08 degrees are treated as none.
  if (d >= 1.0f - 1e-6f) return identity;
  if (d <= -1.0f + 1e-6f) {
    // Opposite: a half turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(f, std::fabs(f.x) < 0.9f ? Vector3::right : Vector3::up);
    // The helper axis was chosen not to lie near f, so the cross product has a usable length.
    axis = axis.normalized();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  Vector3 c = Vector3::Cross(f, t);
  // This is twice the cosine of the half angle, which turns c into the axis times the half angle's
  // sine. For perpendicular vectors d is 0, s is 1.414, and both that sine and w are 0.7071.
  float s = std::sqrt((1.0f + d) * 2.0f);
  return Quaternion(c.x / s, c.y / s, c.z / s, s * 0.5f).normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps rounding from
  // making acos return NaN.
  float dot = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
  // Differences below about 0.16 degrees are reported as 0.
  if (dot > 0.999999f) return 0.0f;
  return std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float dot = Dot(a, b);
  // Negating b keeps its rotation but picks the shorter of the two arcs.
  if (dot < 0.0f) {
    b = Scaled(b, -1.0f);
    dot = -dot;
  }
  // Nearly the same rotation: the arc is too short for sin() to divide by.
  if (dot > 0.9995f) return Added(a, Scaled(Added(b, Scaled(a, -1.0f)), t)).normalized();
  // The dot is now within 0..0.9995, so theta is between about 1.8 and 90 degrees and its sine is
  // safely away from 0.
  float theta = std::acos(Mathf::Min(dot, 1.0f));
  float sinTheta = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return Added(Scaled(a, wa), Scaled(b, wb)).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  // The same sign flip as in SlerpUnclamped. The straight blend is then normalised, so the turn is
  // not at constant speed: it runs faster around t = 0.5.
  if (Dot(a, b) < 0.0f) b = Scaled(b, -1.0f);
  return Added(a, Scaled(Added(b, Scaled(a, -1.0f)), t)).normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

}  // namespace engine
