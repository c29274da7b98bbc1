// platform/engine/math/color.h
#pragma once
// Colours: Color (four float32 channels, normally 0..1) and Color32 (four bytes).
// Color -> Color32 clamps each channel to 0..1, multiplies by 255 and rounds halves
// to even; Color32 -> Color divides by 255. operator== on Color is approximate
// like the vectors'. Plain values, safe on any thread.

#include <cstdint>
#include <string>

#include "platform/engine/math/mathf.h"
#include "platform/engine/math/vector.h"

namespace engine {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  explicit constexpr Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  explicit constexpr operator Vector4() const { return {r, g, b, a}; }

  // "Invalid Color index(N)!" outside 0..3.
  float operator[](int index) const;
  float& operator[](int index);

  static const Color red, green, blue, white, black, yellow, cyan, magenta, gray, grey, clear;

  // Perceived brightness of the rgb channels.
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  // rgb through the sRGB curves; alpha unchanged.
  Color linear() const;
  Color gamma() const;
  std::string ToString() const;  // "RGBA(1.000, 0.500, 0.000, 1.000)"

  static constexpr Color Lerp(Color a, Color b, float t);
  static constexpr Color LerpUnclamped(Color a, Color b, float t);
};

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
constexpr Color operator*(float d, Color x) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
inline Color& operator+=(Color& x, Color y) { return x = x + y; }
inline Color& operator-=(Color& x, Color y) { return x = x - y; }
inline Color& operator*=(Color& x, Color y) { return x = x * y; }
inline Color& operator*=(Color& x, float d) { return x = x * d; }
constexpr bool operator==(Color x, Color y) {
  float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b, da = x.a - y.a;
  return dr * dr + dg * dg + db * db + da * da < detail::kVectorEqualSqr;
}

constexpr Color Color::LerpUnclamped(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}
constexpr Color Color::Lerp(Color x, Color y, float t) {
  return LerpUnclamped(x, y, Mathf::Clamp01(t));
}

inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::yellow{1.0f, 0.921568632f, 0.0156862754f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Clamp to 0..1, times 255, halves to even. Explicit so that mixed comparisons
  // go through the exact Color32 -> Color direction.
  explicit Color32(Color c);
  // Implicit, so 8-bit colours pass where float ones are asked.
  constexpr operator Color() const {  // NOLINT
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  // "Invalid Color32 index(N)!" outside 0..3.
  uint8_t operator[](int index) const;
  uint8_t& operator[](int index);
  std::string ToString() const;  // "RGBA(255, 128, 0, 255)"

  // Each channel a + (b - a) * t, truncated.
  static Color32 Lerp(Color32 a, Color32 b, float t);
  static Color32 LerpUnclamped(Color32 a, Color32 b, float t);
};

constexpr bool operator==(Color32 x, Color32 y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

}  // namespace engine
