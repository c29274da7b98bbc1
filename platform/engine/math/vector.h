// platform/engine/math/vector.h
#pragma once
// The engine's vector value types: Vector2, Vector3, Vector4 (float32) and
// Vector2Int, Vector3Int. Plain values, safe on any thread.
//
// operator== is approximate: the squared length of the difference below
// 9.9999994e-11. Normalising gives the zero vector when the length is 1e-5 or less.
// Indexing outside the components throws std::out_of_range.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/engine/math/detail/vector_ops.h"
#include "platform/engine/math/mathf.h"

namespace engine {

struct Vector3;
struct Vector4;

// ---------------------------------------------------------------------------
// The operations common to the vector types (arithmetic, lengths, Dot, Lerp,
// MoveTowards, Min, Max, Scale, indexing, ToString, ...) come from
// detail::VectorOps; each type adds its own below.
struct Vector2 : detail::VectorOps<Vector2, float, 2> {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z (and w).
  explicit constexpr Vector2(const Vector3& v);
  explicit constexpr Vector2(const Vector4& v);

  void Set(float newX, float newY) { x = newX; y = newY; }

  static const Vector2 zero, one, up, down, left, right, positiveInfinity, negativeInfinity;

  // Positive when to is counter-clockwise from from.
  static float SignedAngle(Vector2 from, Vector2 to);
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime);
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed = Mathf::Infinity);

 private:
  friend detail::VectorOps<Vector2, float, 2>;
  static constexpr const char* kTypeName = "Vector2";
  static constexpr std::array kParts{&Vector2::x, &Vector2::y};
};

// Component by component, for Vector2 alone.
constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};
inline constexpr Vector2 Vector2::positiveInfinity{Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector2 Vector2::negativeInfinity{Mathf::NegativeInfinity,
                                                   Mathf::NegativeInfinity};

// ---------------------------------------------------------------------------
struct Vector3 : detail::VectorOps<Vector3, float, 3> {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
  // z = 0; implicit, so 2-D values pass where 3-D ones are asked.
  constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT
  explicit constexpr Vector3(const Vector4& v);  // drops w

  void Set(float newX, float newY, float newZ) { x = newX; y = newY; z = newZ; }
  using VectorOps::Normalize;

  static const Vector3 zero, one, up, down, left, right, forward, back, positiveInfinity,
      negativeInfinity;

  static constexpr Vector3 Cross(Vector3 a, Vector3 b);
  static float Magnitude(Vector3 v) { return v.magnitude(); }
  static constexpr float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
  static Vector3 Normalize(Vector3 v) { return v.normalized(); }
  // Turns a towards b as directions and interpolates the lengths; t is clamped.
  static Vector3 Slerp(Vector3 a, Vector3 b, float t);
  static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
  // Zero when onNormal is (nearly) zero.
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // Angle with the sign of the turn about axis.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime);
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed = Mathf::Infinity);

 private:
  friend detail::VectorOps<Vector3, float, 3>;
  static constexpr const char* kTypeName = "Vector3";
  static constexpr std::array kParts{&Vector3::x, &Vector3::y, &Vector3::z};
};

constexpr Vector3 Vector3::Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 Vector3::positiveInfinity{Mathf::Infinity, Mathf::Infinity,
                                                   Mathf::Infinity};
inline constexpr Vector3 Vector3::negativeInfinity{
    Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};

constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

// ---------------------------------------------------------------------------
struct Vector4 : detail::VectorOps<Vector4, float, 4> {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_ = 0.0f, float w_ = 0.0f)
      : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}  // NOLINT
  constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}  // NOLINT

  void Set(float newX, float newY, float newZ, float newW) {
    x = newX; y = newY; z = newZ; w = newW;
  }

  static const Vector4 zero, one, positiveInfinity, negativeInfinity;

  static Vector4 Project(Vector4 a, Vector4 b);

 private:
  friend detail::VectorOps<Vector4, float, 4>;
  static constexpr const char* kTypeName = "Vector4";
  static constexpr std::array kParts{&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};
};

inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vector4 Vector4::positiveInfinity{Mathf::Infinity, Mathf::Infinity,
                                                   Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector4 Vector4::negativeInfinity{
    Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity,
    Mathf::NegativeInfinity};

constexpr Vector2::Vector2(const Vector4& v) : x(v.x), y(v.y) {}
constexpr Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}

// ---------------------------------------------------------------------------
// Whole-number vectors. Arithmetic wraps in two's complement instead of overflowing.
struct Vector2Int : detail::VectorOps<Vector2Int, int32_t, 2> {
  int32_t x = 0;
  int32_t y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}

  void Set(int32_t newX, int32_t newY) { x = newX; y = newY; }
  // Implicit, so int vectors pass where float ones are asked.
  constexpr operator Vector2() const {  // NOLINT
    return {static_cast<float>(x), static_cast<float>(y)};
  }

  static const Vector2Int zero, one, up, down, left, right;

  // In float, so far-apart points do not overflow the int difference.
  static float Distance(Vector2Int a, Vector2Int b);
  static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
  static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
  static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }

 private:
  friend detail::VectorOps<Vector2Int, int32_t, 2>;
  static constexpr const char* kTypeName = "Vector2Int";
  static constexpr std::array kParts{&Vector2Int::x, &Vector2Int::y};
};

inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector2Int Vector2Int::up{0, 1};
inline constexpr Vector2Int Vector2Int::down{0, -1};
inline constexpr Vector2Int Vector2Int::left{-1, 0};
inline constexpr Vector2Int Vector2Int::right{1, 0};

struct Vector3Int : detail::VectorOps<Vector3Int, int32_t, 3> {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  constexpr Vector3Int() = default;
  constexpr Vector3Int(int32_t x_, int32_t y_, int32_t z_ = 0) : x(x_), y(y_), z(z_) {}

  void Set(int32_t newX, int32_t newY, int32_t newZ) { x = newX; y = newY; z = newZ; }
  // Implicit, so int vectors pass where float ones are asked.
  constexpr operator Vector3() const {  // NOLINT
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }

  static const Vector3Int zero, one, up, down, left, right, forward, back;

  static float Distance(Vector3Int a, Vector3Int b);
  static Vector3Int FloorToInt(Vector3 v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
  }
  static Vector3Int CeilToInt(Vector3 v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
  }
  static Vector3Int RoundToInt(Vector3 v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
  }

 private:
  friend detail::VectorOps<Vector3Int, int32_t, 3>;
  static constexpr const char* kTypeName = "Vector3Int";
  static constexpr std::array kParts{&Vector3Int::x, &Vector3Int::y, &Vector3Int::z};
};

inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};
inline constexpr Vector3Int Vector3Int::up{0, 1, 0};
inline constexpr Vector3Int Vector3Int::down{0, -1, 0};
inline constexpr Vector3Int Vector3Int::left{-1, 0, 0};
inline constexpr Vector3Int Vector3Int::right{1, 0, 0};
inline constexpr Vector3Int Vector3Int::forward{0, 0, 1};
inline constexpr Vector3Int Vector3Int::back{0, 0, -1};

}  // namespace engine
