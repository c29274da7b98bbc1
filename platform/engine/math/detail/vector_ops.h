// platform/engine/math/detail/vector_ops.h
#pragma once
// What the vector types do alike, written once over the dimension. A vector type V
// derives from VectorOps<V, T, N>, lists its components in order in V::kParts and
// its name in V::kTypeName (both private; it befriends VectorOps). Sums run over the
// components in order, left to right, as the written-out expressions do, and the
// build forbids contraction, so each result has the bits it had when every type
// spelt it out. Int vectors wrap in two's complement instead of overflowing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine/math/mathf.h"

namespace engine::detail {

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

// One component's arithmetic: floats as written, ints wrapping. Negation is not
// 0 - a for floats, which would turn -0 into +0.
constexpr float Add(float a, float b) { return a + b; }
constexpr float Sub(float a, float b) { return a - b; }
constexpr float Mul(float a, float b) { return a * b; }
constexpr float Neg(float a) { return -a; }
constexpr int32_t Add(int32_t a, int32_t b) { return WrapAdd(a, b); }
constexpr int32_t Sub(int32_t a, int32_t b) { return WrapSub(a, b); }
constexpr int32_t Mul(int32_t a, int32_t b) { return WrapMul(a, b); }
constexpr int32_t Neg(int32_t a) { return WrapSub(0, a); }

template <class V, class T, size_t N>
class VectorOps {
  static constexpr bool kFloat = std::is_same_v<T, float>;

 public:
  T operator[](int index) const {
    if (index >= 0 && index < static_cast<int>(N)) return Self().*V::kParts[index];
    ThrowVectorIndex(V::kTypeName);
  }
  T& operator[](int index) {
    if (index >= 0 && index < static_cast<int>(N)) return static_cast<V&>(*this).*V::kParts[index];
    ThrowVectorIndex(V::kTypeName);
  }

  constexpr T sqrMagnitude() const {
    return Sum<T>([this](size_t i) { return Mul(Get(Self(), i), Get(Self(), i)); });
  }
  // In float for int vectors too, so a long one does not wrap.
  float magnitude() const {
    return std::sqrt(Sum<float>([this](size_t i) {
      float c = static_cast<float>(Get(Self(), i));
      return c * c;
    }));
  }
  // "(1.00, 2.00)", "(1, 2)".
  std::string ToString() const;

  V normalized() const requires kFloat {
    float mag = magnitude();
    if (mag > kNormalizeMin) return Self() / mag;
    return V::zero;
  }
  void Normalize() requires kFloat { static_cast<V&>(*this) = normalized(); }

  static constexpr V Min(V a, V b) {
    return Make([&](size_t i) { return Mathf::Min(Get(a, i), Get(b, i)); });
  }
  static constexpr V Max(V a, V b) {
    return Make([&](size_t i) { return Mathf::Max(Get(a, i), Get(b, i)); });
  }
  static constexpr V Scale(V a, V b) {
    return Make([&](size_t i) { return Mul(Get(a, i), Get(b, i)); });
  }

  static constexpr float Dot(V a, V b) requires kFloat {
    return Sum<float>([&](size_t i) { return Get(a, i) * Get(b, i); });
  }
  static float Distance(V a, V b) requires kFloat { return (a - b).magnitude(); }
  static constexpr V Lerp(V a, V b, float t) requires kFloat { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static constexpr V LerpUnclamped(V a, V b, float t) requires kFloat {
    return Make([&](size_t i) { return Get(a, i) + (Get(b, i) - Get(a, i)) * t; });
  }
  static V MoveTowards(V current, V target, float maxDistanceDelta) requires kFloat {
    V to = target - current;
    float sqrDist = to.sqrMagnitude();
    if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
      return target;
    float dist = std::sqrt(sqrDist);
    return current + to / dist * maxDistanceDelta;
  }

  // Vector2 and Vector3 only.
  static V ClampMagnitude(V v, float maxLength) requires(kFloat && N < 4) {
    if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
    return v;
  }
  // Unsigned angle in degrees, 0..180; 0 when either vector is (nearly) zero.
  static float Angle(V from, V to) requires(kFloat && N < 4) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < kAngleMinSqr) return 0.0f;
    float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
  }

  friend constexpr V operator+(V a, V b) {
    return Make([&](size_t i) { return Add(Get(a, i), Get(b, i)); });
  }
  friend constexpr V operator-(V a, V b) {
    return Make([&](size_t i) { return Sub(Get(a, i), Get(b, i)); });
  }
  friend constexpr V operator-(V a) {
    return Make([&](size_t i) { return Neg(Get(a, i)); });
  }
  friend constexpr V operator*(V a, T d) {
    return Make([&](size_t i) { return Mul(Get(a, i), d); });
  }
  friend constexpr V operator*(T d, V a) { return a * d; }
  // Float vectors: approximate, the squared length of the difference below
  // kVectorEqualSqr. Int vectors: exact.
  friend constexpr bool operator==(V a, V b) {
    if constexpr (kFloat) {
      return Sum<float>([&](size_t i) {
               float d = Get(a, i) - Get(b, i);
               return d * d;
             }) < kVectorEqualSqr;
    } else {
      return [&]<size_t... I>(std::index_sequence<I...>) {
        return ((Get(a, I) == Get(b, I)) && ...);
      }(std::make_index_sequence<N>{});
    }
  }

  friend constexpr V operator/(V a, float d) requires kFloat {
    return Make([&](size_t i) { return Get(a, i) / d; });
  }
  friend V& operator+=(V& a, V b) requires kFloat { return a = a + b; }
  friend V& operator-=(V& a, V b) requires kFloat { return a = a - b; }
  friend V& operator*=(V& a, float d) requires kFloat { return a = a * d; }
  friend V& operator/=(V& a, float d) requires kFloat { return a = a / d; }
  // Component by component; for int vectors only (Vector2 spells out its own).
  friend constexpr V operator*(V a, V b) requires(!kFloat) { return Scale(a, b); }

 private:
  constexpr const V& Self() const { return static_cast<const V&>(*this); }
  static constexpr T Get(const V& v, size_t i) { return v.*V::kParts[i]; }
  // V(f(0), f(1), ...).
  template <class F>
  static constexpr V Make(F f) {
    return [&]<size_t... I>(std::index_sequence<I...>) { return V(f(I)...); }(std::make_index_sequence<N>{});
  }
  // ((f(0) + f(1)) + f(2)) + ..., in R's arithmetic.
  template <class R, class F>
  static constexpr R Sum(F f) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
      R sum = f(0);
      ((sum = Add(sum, f(I + 1))), ...);
      return sum;
    }(std::make_index_sequence<N - 1>{});
  }
};

}  // namespace engine::detail
