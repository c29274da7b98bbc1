// platform/engine/math/vector.cpp
#include "platform/engine/math/vector.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <stdexcept>

#include "platform/engine/time.h"

namespace engine {

namespace detail {
void ThrowVectorIndex(const char* type) {
  // Does not return; with type "Vector3" the message reads "Invalid Vector3 index!".
  throw std::out_of_range(fmt::format("Invalid {} index!", type));
}

// --- Shared by the dimensions --------------------------------------------------

template <class V, class T, size_t N>
std::string VectorOps<V, T, N>::ToString() const {
  std::array<T, N> parts{};
  for (size_t i = 0; i < N; ++i) parts[i] = Get(Self(), i);
  if constexpr (kFloat) {
    // The precision applies to each joined element, so 1 and 2.5 print as "(1.00, 2.50)".
    return fmt::format("({:.2f})", fmt::join(parts, ", "));
  } else {
    return fmt::format("({})", fmt::join(parts, ", "));
  }
}

// Only the out-of-line member: instantiating whole classes would also instantiate
// the float-only members for the int vectors under clang 14.
template std::string VectorOps<Vector2, float, 2>::ToString() const;
// The template body is visible in this source file alone, so each vector type whose ToString is
// used elsewhere needs an instantiation here, or linking fails.
template std::string VectorOps<Vector3, float, 3>::ToString() const;
template std::string VectorOps<Vector4, float, 4>::ToString() const;
template std::string VectorOps<Vector2Int, int32_t, 2>::ToString() const;
template std::string VectorOps<Vector3Int, int32_t, 3>::ToString() const;

}  // namespace detail

// --- Vector2 -----------------------------------------------------------------

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  // The 2D cross product supplies the sign: positive when to lies counter-clockwise of from with y
  // up, as from (1, 0) to (0, 1).
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
  // The 3D version updates its velocity by reference, so it works on a local Vector3 that is
  // copied back afterwards. Skipping the copy would lose the velocity between frames.
  Vector3 velocity = currentVelocity;
  Vector3 result = Vector3::SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
  currentVelocity = Vector2(velocity);
  return Vector2(result);
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::deltaTime());
}

// --- Vector3 -----------------------------------------------------------------

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
  float lenA = a.magnitude();
  float lenB = b.magnitude();
  // Without a direction at one end there is nothing to turn: a straight blend.
  if (lenA <= detail::kNormalizeMin || lenB <= detail::kNormalizeMin) return LerpUnclamped(a, b, t);
  Vector3 dirA = a / lenA;
  Vector3 dirB = b / lenB;
  // Length and direction are blended separately: lengths 1 and 3 at t = 0.5 give 2, whatever the
  // angle.
  float len = lenA + (lenB - lenA) * t;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
  float dot = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
  // For almost equal directions the perpendicular part computed below would be too short to
  // normalise reliably, and a straight blend is practically the same arc.
  if (dot > 0.999999f) return LerpUnclamped(dirA, dirB, t).normalized() * len;

  Vector3 perpendicular;
  float angle;
  if (dot < -0.999999f) {
    // Opposite directions: every perpendicular is a shortest path; take one
    // built from the axis least aligned with dirA.
    Vector3 axis = std::fabs(dirA.x) < 0.9f ? Vector3::right : Vector3::up;
    // The axis choice keeps dirA and axis well away from parallel, so the cross product has a
    // usable length.
    perpendicular = Cross(dirA, axis).normalized();
    angle = Mathf::PI * t;
  } else {
    // Removing the part of dirB along dirA leaves a unit vector at right angles to dirA in the
    // plane of the turn, so the cosine and sine mix below keeps unit length. From right to up at t
    // = 0.5 the angle is 45 degrees and dir about (0.707, 0.707, 0).
    perpendicular = (dirB - dirA * dot).normalized();
    angle = std::acos(dot) * t;
  }
  Vector3 dir = dirA * std::cos(angle) + perpendicular * std::sin(angle);
  return dir * len;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sqrMag = Dot(onNormal, onNormal);
  if (sqrMag < Mathf::Epsilon) return zero;
  // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2, 0,
  // 0) gives 2 * 6 / 4 = 3 along x.
  return onNormal * Dot(v, onNormal) / sqrMag;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float unsignedAngle = Angle(from, to);
  // Only the sign of the dot product counts, not the length of axis; reversing axis or swapping
  // from and to reverses the sign.
  return unsignedAngle * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
  // The scalar spring of Mathf::SmoothDamp, with the speed cap on the length.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // A rational approximation of exp(-x): at x = 1 it gives about 0.3683 against 0.3679.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  // target is moved below when the speed cap applies, so the real goal is kept for the overshoot
  // test.
  Vector3 originalTo = target;

  float maxChange = maxSpeed * smoothTime;
  float maxChangeSqr = maxChange * maxChange;
  float sqrMag = change.sqrMagnitude();
  // Limits how far ahead the spring aims: maxSpeed 10 and smoothTime 0.5 allow 5 units. Squares
  // are compared so that the root is taken only when the cap applies; an infinite maxSpeed never
  // does.
  if (sqrMag > maxChangeSqr) change = change / std::sqrt(sqrMag) * maxChange;
  target = current - change;

  // temp must be taken from the old velocity, before the next line replaces it, since the output
  // uses it too.
  Vector3 temp = (currentVelocity + change * omega) * deltaTime;
  currentVelocity = (currentVelocity - temp * omega) * decay;
  Vector3 output = target + (change + temp) * decay;

  // Never overshoot: past the target along the original direction, land on it.
  Vector3 origMinusCurrent = originalTo - current;
  Vector3 outMinusOrig = output - originalTo;
  // A positive dot product means output lies beyond the goal as seen from current. Starting on the
  // goal gives 0, so nothing is snapped then.
  if (Dot(origMinusCurrent, outMinusOrig) > 0.0f) {
    output = originalTo;
    // output already equals originalTo, so the velocity becomes zero; the test on deltaTime avoids
    // 0 / 0.
    currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : zero;
  }
  return output;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed) {
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::deltaTime());
}

// --- Vector4 -----------------------------------------------------------------

Vector4 Vector4::Project(Vector4 a, Vector4 b) {
  float sqrMag = Dot(b, b);
  // A zero or tiny b has no usable direction, and dividing by its squared length would blow up.
  if (sqrMag < Mathf::Epsilon) return zero;
  return b * (Dot(a, b) / sqrMag);
}

// --- Int vectors ---------------------------------------------------------------

float Vector2Int::Distance(Vector2Int a, Vector2Int b) {
  // Converting before subtracting avoids int32_t overflow between distant points; components
  // beyond 16777216 may be rounded.
  return Vector2::Distance(Vector2(a), Vector2(b));
}

float Vector3Int::Distance(Vector3Int a, Vector3Int b) {
  return Vector3::Distance(Vector3(a), Vector3(b));
}

}  // namespace engine
