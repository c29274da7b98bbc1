// platform/engine/math/color.cpp
#include "platform/engine/math/color.h"

#include <fmt/format.h>

#include <stdexcept>

namespace engine {

// Gives the two colour types indexed channel access, text output, colour space conversion and byte
// blending. In both types the const index operator borrows the mutable one, which holds the switch
// and the range check, and only reads through it. Conversion from float to byte goes through
// ToByte, which rounds, while blending bytes goes through LerpByte, which truncates.
float Color::operator[](int index) const {
  return const_cast<Color&>(*this)[index];
}

float& Color::operator[](int index) {
  switch (index) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    case 3: return a;
    default: throw std::out_of_range(fmt::format("Invalid Color index({})!", index));
  }
}

Color Color::linear() const {
  return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g),
          Mathf::GammaToLinearSpace(b), a};
}

Color Color::gamma() const {
  return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g),
          Mathf::LinearToGammaSpace(b), a};
}

std::string Color::ToString() const {
  return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", r, g, b, a);
}

namespace {

// 0.5 becomes 127.5 and then 128, as halves go to the even neighbour.
uint8_t ToByte(float channel) {
  // Clamp01 passes NaN through; a NaN channel becomes 0 rather than a bad cast.
  float scaled = Mathf::Round(Mathf::Clamp01(channel) * 255.0f);
  if (!(scaled >= 0.0f)) return 0;
  return static_cast<uint8_t>(scaled);
}

// The difference is taken as int, so it may be negative: from 20 to 10 at t = 0.25 gives 17.5,
// stored as 17.
uint8_t LerpByte(uint8_t from, uint8_t to, float t) {
  float value = static_cast<float>(from) + static_cast<float>(to - from) * t;
  // Unclamped t can leave 0..255 (or give NaN); saturate instead of a bad cast.
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<uint8_t>(value);
}

}  // namespace

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

uint8_t Color32::operator[](int index) const {
  return const_cast<Color32&>(*this)[index];
}

uint8_t& Color32::operator[](int index) {
  switch (index) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    case 3: return a;
    default: throw std::out_of_range(fmt::format("Invalid Color32 index({})!", index));
  }
}

std::string Color32::ToString() const { return fmt::format("RGBA({}, {}, {}, {})", r, g, b, a); }

// A t beyond 0..1 extrapolates until a channel saturates: from 100 to 200 at t = 2 gives 300,
// stored as 255.
Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
  return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t),
          LerpByte(x.a, y.a, t)};
}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

}  // namespace engine
