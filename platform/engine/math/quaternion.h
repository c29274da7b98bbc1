// platform/engine/math/quaternion.h
#pragma once
// Rotations as unit quaternions (x, y, z, w). Left-handed, y up, z forward; angles
// in degrees. Euler angles apply about z first, then x, then y, so
// Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward),
// and eulerAngles reads back in 0..360. Plain value, safe on any thread.

#include <string>

#include "platform/engine/math/vector.h"

namespace engine {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;  // identity
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  float operator[](int index) const;
  float& operator[](int index);
  void Set(float newX, float newY, float newZ, float newW) {
    x = newX; y = newY; z = newZ; w = newW;
  }

  static const Quaternion identity;

  // Degrees, each in 0..360.
  Vector3 eulerAngles() const;
  void set_eulerAngles(Vector3 euler) { *this = Euler(euler); }
  // Unit length; identity when the length is too small to divide by.
  Quaternion normalized() const;
  void Normalize() { *this = normalized(); }
  // Angle in degrees and unit axis; a (nearly) identity rotation gives 0 about x.
  std::string ToString() const;  // "(0.00000, 0.00000, 0.00000, 1.00000)"

  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
  // A zero axis gives identity.
  static Quaternion AngleAxis(float angle, Vector3 axis);
  // The rotation whose forward is along forward and whose up is as near up as
  // possible. Identity for a zero forward; when up is parallel to forward, another
  // up is chosen.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up);
  // The shortest rotation taking the direction from to the direction to.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // The conjugate: the inverse of a unit rotation.
  static constexpr Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  static Quaternion Normalize(Quaternion q) { return q.normalized(); }
  // Angle in degrees between two rotations, 0..180.
  static float Angle(Quaternion a, Quaternion b);
  // Along the shorter arc; Slerp clamps t to 0..1, SlerpUnclamped does not.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  // Component blend along the shorter arc, then normalised.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  // Turns from towards to by at most maxDegreesDelta (negative turns away).
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

// Composition: (a * b) * v == a * (b * v).
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates the vector.
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

// Same rotation within float noise: the dot product above 1 - 1e-6.
constexpr bool operator==(Quaternion a, Quaternion b) {
  return Quaternion::Dot(a, b) > 0.999999f;
}

}  // namespace engine
