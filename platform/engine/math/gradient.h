// platform/engine/math/gradient.h
#pragma once
// A colour gradient over 0..1: colour keys and alpha keys, evaluated separately and
// combined. At most 8 keys of each kind; keys are kept in time order. A plain
// value: copy freely; not shared.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/reflection.h"

namespace engine {

struct GradientColorKey {
  ENGINE_PLAIN(GradientColorKey)

 public:
  Color color;  // alpha is not used; the alpha keys give it
  float time = 0.0f;

  constexpr GradientColorKey() = default;
  constexpr GradientColorKey(Color color_, float time_) : color(color_), time(time_) {}
  friend bool operator==(const GradientColorKey&, const GradientColorKey&) = default;
};

struct GradientAlphaKey {
  ENGINE_PLAIN(GradientAlphaKey)

 public:
  float alpha = 1.0f;
  float time = 0.0f;

  constexpr GradientAlphaKey() = default;
  constexpr GradientAlphaKey(float alpha_, float time_) : alpha(alpha_), time(time_) {}
  friend bool operator==(const GradientAlphaKey&, const GradientAlphaKey&) = default;
};

// Codes as stored.
enum class GradientMode : int32_t { Blend = 0, Fixed = 1 };
ENGINE_DECLARE_ENUM(GradientMode);

// A registered plain type, so a gradient travels as a value (reflection, scripts)
// and a scene file sets one as {"m_ColorKeys": [{"color": [r, g, b, a], "time": t}],
// "m_AlphaKeys": [{"alpha": a, "time": t}], "m_Mode": "Blend"}. Keys a file gives out
// of order or beyond the eighth are read as the setters would keep them.
class Gradient {
  ENGINE_PLAIN(Gradient)

 public:
  static constexpr int kMaxKeys = 8;

  // White, opaque: colour keys white at 0 and 1, alpha keys 1 at 0 and 1.
  Gradient();

  // Blend: linear between the keys around t, the end keys' values outside them.
  // Fixed: the value of the first key whose time >= t (the last key past the end).
  // With no colour keys the colour is white; with no alpha keys alpha is 1.
  [[nodiscard]] Color Evaluate(float time) const;

  // Keys beyond the eighth of a kind are dropped with a logged error.
  void SetKeys(std::span<const GradientColorKey> colorKeys,
               std::span<const GradientAlphaKey> alphaKeys);
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  void set_colorKeys(std::span<const GradientColorKey> keys);
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
  void set_alphaKeys(std::span<const GradientAlphaKey> keys);

  GradientMode mode() const { return mode_; }
  void set_mode(GradientMode mode) { mode_ = mode; }

  friend bool operator==(const Gradient&, const Gradient&) = default;

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
  GradientMode mode_ = GradientMode::Blend;
};

}  // namespace engine
