// platform/engine/math/gradient.cpp
#include "platform/engine/math/gradient.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/engine/log.h"

namespace engine {

namespace {

// Computes a colour over time from two independent key lists, one for rgb and one for alpha. The
// setters pass their keys through SortedKeys, which caps the count before sorting, so the keys
// kept are the first given and not the earliest in time. Evaluate runs Sample once on each list
// and joins the results; Sample relies on time order. Reflection can fill the lists without the
// setters, so Evaluate checks them first.
template <class Key>
std::vector<Key> SortedKeys(std::span<const Key> keys, const char* kind) {
  size_t count = keys.size();
  if (count > static_cast<size_t>(Gradient::kMaxKeys)) {
    Log::Error(fmt::format("Gradient: {} {} keys given, only the first {} are kept", count, kind,
                           Gradient::kMaxKeys));
    count = Gradient::kMaxKeys;
  }
  std::vector<Key> sorted(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
  return sorted;
}

// Value of sorted keys at time; get reads the value of one key, mix blends two.
template <class Key, class Value, class Get, class Mix>
Value Sample(const std::vector<Key>& keys, float time, GradientMode mode, Value none, Get get,
             Mix mix) {
  if (keys.empty()) return none;
  if (mode == GradientMode::Fixed) {
    // Each key's value holds after the previous key's time up to and including its own. With keys
    // at 0.3 and 1.0, time 0.3 gives the first and 0.31 the second; past the last key, the last
    // value stays.
    for (const Key& key : keys) {
      if (key.time >= time) return get(key);
    }
    return get(keys.back());
  }
  // Written as a negation so that a NaN time also gives the first key. Past this line time is
  // greater than the first key's, so the loop can start at the second key.
  if (!(time > keys.front().time)) return get(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& right = keys[i];
    if (time <= right.time) {
      const Key& left = keys[i - 1];
      float span = right.time - left.time;
      // Keys at 0.2 and 0.6 with time 0.3 give t = 0.1 / 0.4 = 0.25.
      float t = span > 0.0f ? (time - left.time) / span : 1.0f;
      return mix(get(left), get(right), t);
    }
  }
  return get(keys.back());
}

}  // namespace

// A new gradient is opaque white at every time.
Gradient::Gradient()
    : colorKeys_{{Color::white, 0.0f}, {Color::white, 1.0f}},
      alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

// The lists may differ in length and in key times, since each is sampled on its own.
void Gradient::SetKeys(std::span<const GradientColorKey> colorKeys,
                       std::span<const GradientAlphaKey> alphaKeys) {
  set_colorKeys(colorKeys);
  set_alphaKeys(alphaKeys);
}

void Gradient::set_colorKeys(std::span<const GradientColorKey> keys) {
  colorKeys_ = SortedKeys(keys, "colour");
}

void Gradient::set_alphaKeys(std::span<const GradientAlphaKey> keys) {
  alphaKeys_ = SortedKeys(keys, "alpha");
}

Color Gradient::Evaluate(float time) const {
  // A scene file fills the lists in place, past the setters' sorting and cap.
  if (colorKeys_.size() > static_cast<size_t>(kMaxKeys) || alphaKeys_.size() > static_cast<size_t>(kMaxKeys) ||
      !std::is_sorted(colorKeys_.begin(), colorKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; }) ||
      !std::is_sorted(alphaKeys_.begin(), alphaKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; })) {
    // The repair is made on a copy, as this method is const; the stored lists stay as they are, so
    // the work is repeated on each call, along with the error log when a list is over the cap.
    Gradient kept;
    kept.SetKeys(colorKeys_, alphaKeys_);
    // SetKeys does not carry the mode over, and without this line a Fixed gradient would blend.
    kept.mode_ = mode_;
    return kept.Evaluate(time);
  }
  // An empty colour list gives white.
  Color rgb = Sample(
      colorKeys_, time, mode_, Color::white, [](const GradientColorKey& k) { return k.color; },
      [](Color a, Color b, float t) { return Color::LerpUnclamped(a, b, t); });
  // An empty alpha list gives 1, fully opaque.
  float alpha = Sample(
      alphaKeys_, time, mode_, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
      [](float a, float b, float t) { return Mathf::LerpUnclamped(a, b, t); });
  // The alpha held in the colour keys is dropped; only the alpha list decides transparency.
  return {rgb.r, rgb.g, rgb.b, alpha};
}

ENGINE_DEFINE_ENUM(GradientMode, "Engine.GradientMode", "Engine.CoreModule", {"Blend", GradientMode::Blend},
                   {"Fixed", GradientMode::Fixed});

ENGINE_REFLECT_PLAIN(GradientColorKey, "Engine.GradientColorKey", "Engine.CoreModule") {
  r.Field("color", &GradientColorKey::color);
  r.Field("time", &GradientColorKey::time);
}

ENGINE_REFLECT_PLAIN(GradientAlphaKey, "Engine.GradientAlphaKey", "Engine.CoreModule") {
  r.Field("alpha", &GradientAlphaKey::alpha);
  r.Field("time", &GradientAlphaKey::time);
}

ENGINE_REFLECT_PLAIN(Gradient, "Engine.Gradient", "Engine.CoreModule") {
  using engine::Visibility;
  // The member lists themselves are registered, not the setters, so values written through these
  // fields are neither sorted nor capped until Evaluate handles them.
  r.Field("m_ColorKeys", &Gradient::colorKeys_, Visibility::Private);
  r.Field("m_AlphaKeys", &Gradient::alphaKeys_, Visibility::Private);
  r.Field("m_Mode", &Gradient::mode_, Visibility::Private);
  r.Method("Evaluate", &Gradient::Evaluate);
}

}  // namespace engine
