// platform/engine/math/vector.h
#pragma once
// The engine's vector value types: Vector2, Vector3, Vector4 (float32) and
// Vector2Int, Vector3Int. Plain values, safe on any thread.
//
// operator== is approximate: the squared length of the difference below
// 9.9999994e-11. Normalising gives the zero vector when the length is 1e-5 or less.
// Indexing outside the components throws std::out_of_range.

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/engine/math/mathf.h"

namespace engine {

struct Vector3;
struct Vector4;

namespace detail {
// Squared-length threshold of the approximate vector and colour equality.
inline constexpr float kVectorEqualSqr = 9.9999994e-11f;
// Length at or below which normalising gives zero.
inline constexpr float kNormalizeMin = 0.00001f;
// Squared-length product below which an angle between vectors is taken as 0.
inline constexpr float kAngleMinSqr = 1e-15f;
[[noreturn]] void ThrowVectorIndex(const char* type);
// Two's-complement wrap, so script-supplied int vectors never overflow into UB.
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
}  // namespace detail

// ---------------------------------------------------------------------------
struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z (and w).
  explicit constexpr Vector2(const Vector3& v);
  explicit constexpr Vector2(const Vector4& v);

  float operator[](int index) const {
    if (index == 0) return x;
    if (index == 1) return y;
    detail::ThrowVectorIndex("Vector2");
  }
  float& operator[](int index) {
    if (index == 0) return x;
    if (index == 1) return y;
    detail::ThrowVectorIndex("Vector2");
  }
  void Set(float newX, float newY) { x = newX; y = newY; }

  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
  Vector2 normalized() const;
  void Normalize() { *this = normalized(); }
  std::string ToString() const;  // "(1.00, 2.00)"

  static const Vector2 zero, one, up, down, left, right, positiveInfinity, negativeInfinity;

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b);
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t);
  static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2 Min(Vector2 a, Vector2 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
  }
  static constexpr Vector2 Max(Vector2 a, Vector2 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
  }
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static constexpr Vector2 Reflect(Vector2 direction, Vector2 normal);
  // Turned 90 degrees counter-clockwise.
  static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
  // Unsigned angle in degrees, 0..180; 0 when either vector is (nearly) zero.
  static float Angle(Vector2 from, Vector2 to);
  // Positive when to is counter-clockwise from from.
  static float SignedAngle(Vector2 from, Vector2 to);
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime);
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed = Mathf::Infinity);
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
constexpr Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
constexpr Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
inline Vector2& operator+=(Vector2& a, Vector2 b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, Vector2 b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float d) { return a = a * d; }
inline Vector2& operator/=(Vector2& a, float d) { return a = a / d; }
constexpr bool operator==(Vector2 a, Vector2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < detail::kVectorEqualSqr;
}

constexpr Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
constexpr Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
constexpr Vector2 Vector2::Reflect(Vector2 direction, Vector2 normal) {
  float factor = -2.0f * Dot(normal, direction);
  return {factor * normal.x + direction.x, factor * normal.y + direction.y};
}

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
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
  // z = 0; implicit as the engine's 2-D values pass where 3-D ones are asked.
  constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT
  explicit constexpr Vector3(const Vector4& v);  // drops w

  float operator[](int index) const {
    if (index == 0) return x;
    if (index == 1) return y;
    if (index == 2) return z;
    detail::ThrowVectorIndex("Vector3");
  }
  float& operator[](int index) {
    if (index == 0) return x;
    if (index == 1) return y;
    if (index == 2) return z;
    detail::ThrowVectorIndex("Vector3");
  }
  void Set(float newX, float newY, float newZ) { x = newX; y = newY; z = newZ; }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  Vector3 normalized() const;
  void Normalize() { *this = normalized(); }
  std::string ToString() const;  // "(1.00, 2.00, 3.00)"

  static const Vector3 zero, one, up, down, left, right, forward, back, positiveInfinity,
      negativeInfinity;

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b);
  static float Distance(Vector3 a, Vector3 b);
  static float Magnitude(Vector3 v) { return v.magnitude(); }
  static constexpr float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
  static Vector3 Normalize(Vector3 v) { return v.normalized(); }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t);
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  // Turns a towards b as directions and interpolates the lengths; t is clamped.
  static Vector3 Slerp(Vector3 a, Vector3 b, float t);
  static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Min(Vector3 a, Vector3 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static constexpr Vector3 Max(Vector3 a, Vector3 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal);
  // Zero when onNormal is (nearly) zero.
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  // Unsigned angle in degrees, 0..180; 0 when either vector is (nearly) zero.
  static float Angle(Vector3 from, Vector3 to);
  // Angle with the sign of the turn about axis.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime);
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed = Mathf::Infinity);
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
constexpr Vector3 operator*(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
constexpr Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
inline Vector3& operator+=(Vector3& a, Vector3 b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, Vector3 b) { return a = a - b; }
inline Vector3& operator*=(Vector3& a, float d) { return a = a * d; }
inline Vector3& operator/=(Vector3& a, float d) { return a = a / d; }
constexpr bool operator==(Vector3 a, Vector3 b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz < detail::kVectorEqualSqr;
}

constexpr Vector3 Vector3::Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
constexpr Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
constexpr Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) {
  float factor = -2.0f * Dot(normal, direction);
  return {factor * normal.x + direction.x, factor * normal.y + direction.y,
          factor * normal.z + direction.z};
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
struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_ = 0.0f, float w_ = 0.0f)
      : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}  // NOLINT
  constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}  // NOLINT

  float operator[](int index) const {
    switch (index) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: detail::ThrowVectorIndex("Vector4");
    }
  }
  float& operator[](int index) {
    switch (index) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: detail::ThrowVectorIndex("Vector4");
    }
  }
  void Set(float newX, float newY, float newZ, float newW) {
    x = newX; y = newY; z = newZ; w = newW;
  }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector4 normalized() const;
  void Normalize() { *this = normalized(); }
  std::string ToString() const;  // "(1.00, 2.00, 3.00, 4.00)"

  static const Vector4 zero, one, positiveInfinity, negativeInfinity;

  static constexpr float Dot(Vector4 a, Vector4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Distance(Vector4 a, Vector4 b);
  static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t);
  static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
  static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  static constexpr Vector4 Min(Vector4 a, Vector4 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z),
            Mathf::Min(a.w, b.w)};
  }
  static constexpr Vector4 Max(Vector4 a, Vector4 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z),
            Mathf::Max(a.w, b.w)};
  }
  static Vector4 Project(Vector4 a, Vector4 b);
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
inline Vector4& operator+=(Vector4& a, Vector4 b) { return a = a + b; }
inline Vector4& operator-=(Vector4& a, Vector4 b) { return a = a - b; }
inline Vector4& operator*=(Vector4& a, float d) { return a = a * d; }
inline Vector4& operator/=(Vector4& a, float d) { return a = a / d; }
constexpr bool operator==(Vector4 a, Vector4 b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
  return dx * dx + dy * dy + dz * dz + dw * dw < detail::kVectorEqualSqr;
}

constexpr Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  t = Mathf::Clamp01(t);
  return LerpUnclamped(a, b, t);
}
constexpr Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.w + (b.w - a.w) * t};
}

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
struct Vector2Int {
  int32_t x = 0;
  int32_t y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}

  int32_t operator[](int index) const {
    if (index == 0) return x;
    if (index == 1) return y;
    detail::ThrowVectorIndex("Vector2Int");
  }
  int32_t& operator[](int index) {
    if (index == 0) return x;
    if (index == 1) return y;
    detail::ThrowVectorIndex("Vector2Int");
  }
  void Set(int32_t newX, int32_t newY) { x = newX; y = newY; }
  constexpr int32_t sqrMagnitude() const {
    return detail::WrapAdd(detail::WrapMul(x, x), detail::WrapMul(y, y));
  }
  float magnitude() const {
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return std::sqrt(fx * fx + fy * fy);
  }
  constexpr operator Vector2() const {  // NOLINT: implicit, as the engine's
    return {static_cast<float>(x), static_cast<float>(y)};
  }
  std::string ToString() const;  // "(1, 2)"

  static const Vector2Int zero, one, up, down, left, right;

  static float Distance(Vector2Int a, Vector2Int b);
  static constexpr Vector2Int Min(Vector2Int a, Vector2Int b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
  }
  static constexpr Vector2Int Max(Vector2Int a, Vector2Int b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
  }
  static constexpr Vector2Int Scale(Vector2Int a, Vector2Int b) {
    return {detail::WrapMul(a.x, b.x), detail::WrapMul(a.y, b.y)};
  }
  static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
  static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
  static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
};

constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
  return {detail::WrapAdd(a.x, b.x), detail::WrapAdd(a.y, b.y)};
}
constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
  return {detail::WrapSub(a.x, b.x), detail::WrapSub(a.y, b.y)};
}
constexpr Vector2Int operator-(Vector2Int a) { return {detail::WrapSub(0, a.x), detail::WrapSub(0, a.y)}; }
constexpr Vector2Int operator*(Vector2Int a, Vector2Int b) { return Vector2Int::Scale(a, b); }
constexpr Vector2Int operator*(Vector2Int a, int32_t d) {
  return {detail::WrapMul(a.x, d), detail::WrapMul(a.y, d)};
}
constexpr Vector2Int operator*(int32_t d, Vector2Int a) { return a * d; }
constexpr bool operator==(Vector2Int a, Vector2Int b) { return a.x == b.x && a.y == b.y; }

inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector2Int Vector2Int::up{0, 1};
inline constexpr Vector2Int Vector2Int::down{0, -1};
inline constexpr Vector2Int Vector2Int::left{-1, 0};
inline constexpr Vector2Int Vector2Int::right{1, 0};

struct Vector3Int {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  constexpr Vector3Int() = default;
  constexpr Vector3Int(int32_t x_, int32_t y_, int32_t z_ = 0) : x(x_), y(y_), z(z_) {}

  int32_t operator[](int index) const {
    if (index == 0) return x;
    if (index == 1) return y;
    if (index == 2) return z;
    detail::ThrowVectorIndex("Vector3Int");
  }
  int32_t& operator[](int index) {
    if (index == 0) return x;
    if (index == 1) return y;
    if (index == 2) return z;
    detail::ThrowVectorIndex("Vector3Int");
  }
  void Set(int32_t newX, int32_t newY, int32_t newZ) { x = newX; y = newY; z = newZ; }
  constexpr int32_t sqrMagnitude() const {
    return detail::WrapAdd(detail::WrapAdd(detail::WrapMul(x, x), detail::WrapMul(y, y)),
                           detail::WrapMul(z, z));
  }
  float magnitude() const {
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
    return std::sqrt(fx * fx + fy * fy + fz * fz);
  }
  constexpr operator Vector3() const {  // NOLINT: implicit, as the engine's
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }
  std::string ToString() const;  // "(1, 2, 3)"

  static const Vector3Int zero, one, up, down, left, right, forward, back;

  static float Distance(Vector3Int a, Vector3Int b);
  static constexpr Vector3Int Min(Vector3Int a, Vector3Int b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static constexpr Vector3Int Max(Vector3Int a, Vector3Int b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  static constexpr Vector3Int Scale(Vector3Int a, Vector3Int b) {
    return {detail::WrapMul(a.x, b.x), detail::WrapMul(a.y, b.y), detail::WrapMul(a.z, b.z)};
  }
  static Vector3Int FloorToInt(Vector3 v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
  }
  static Vector3Int CeilToInt(Vector3 v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
  }
  static Vector3Int RoundToInt(Vector3 v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
  }
};

constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
  return {detail::WrapAdd(a.x, b.x), detail::WrapAdd(a.y, b.y), detail::WrapAdd(a.z, b.z)};
}
constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
  return {detail::WrapSub(a.x, b.x), detail::WrapSub(a.y, b.y), detail::WrapSub(a.z, b.z)};
}
constexpr Vector3Int operator-(Vector3Int a) {
  return {detail::WrapSub(0, a.x), detail::WrapSub(0, a.y), detail::WrapSub(0, a.z)};
}
constexpr Vector3Int operator*(Vector3Int a, Vector3Int b) { return Vector3Int::Scale(a, b); }
constexpr Vector3Int operator*(Vector3Int a, int32_t d) {
  return {detail::WrapMul(a.x, d), detail::WrapMul(a.y, d), detail::WrapMul(a.z, d)};
}
constexpr Vector3Int operator*(int32_t d, Vector3Int a) { return a * d; }
constexpr bool operator==(Vector3Int a, Vector3Int b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};
inline constexpr Vector3Int Vector3Int::up{0, 1, 0};
inline constexpr Vector3Int Vector3Int::down{0, -1, 0};
inline constexpr Vector3Int Vector3Int::left{-1, 0, 0};
inline constexpr Vector3Int Vector3Int::right{1, 0, 0};
inline constexpr Vector3Int Vector3Int::forward{0, 0, 1};
inline constexpr Vector3Int Vector3Int::back{0, 0, -1};

}  // namespace engine
