// platform/engine/math/animation_curve.h
#pragma once
// A curve of keyframes evaluated over time. Between two keys the curve is a cubic
// Hermite with the tangents scaled by the key distance; a segment whose tangent is
// infinite is stepped (holds the left value); a segment with a weighted side is a
// cubic Bezier in time and value whose inner control points sit at the weights.
// Outside the keys the wrap modes apply. A plain value: copy freely; not shared.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/engine/reflection.h"

namespace engine {

// Which sides of a key carry weights. Codes as stored.
enum class WeightedMode : int32_t { None = 0, In = 1, Out = 2, Both = 3 };

// What the curve does outside its keys. Codes as stored. Default, Once and
// ClampForever hold the end value; an unknown code holds too.
enum class WrapMode : int32_t { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct Keyframe {
  static constexpr float kDefaultWeight = 1.0f / 3.0f;

  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  float inWeight = kDefaultWeight;
  float outWeight = kDefaultWeight;
  WeightedMode weightedMode = WeightedMode::None;
  // The editor's tangent setting; carried through, not used when evaluating.
  int32_t tangentMode = 0;

  constexpr Keyframe() = default;
  constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
  constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_)
      : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}
  constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_,
                     float inWeight_, float outWeight_)
      : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_),
        inWeight(inWeight_), outWeight(outWeight_) {}

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// A registered plain type, so a curve travels as a value (reflection, scripts).
class AnimationCurve {
  ENGINE_PLAIN(AnimationCurve)

 public:
  AnimationCurve() = default;
  // Keys are put in time order (ties keep their given order).
  explicit AnimationCurve(std::span<const Keyframe> keys);
  AnimationCurve(std::initializer_list<Keyframe> keys)
      : AnimationCurve(std::span<const Keyframe>(keys.begin(), keys.size())) {}

  // A straight line; one key when the two times are equal.
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat value between the two times.
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  // No keys: 0. One key: its value.
  [[nodiscard]] float Evaluate(float time) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  void set_keys(std::span<const Keyframe> keys);
  int length() const { return static_cast<int>(keys_.size()); }
  // The key at index; index must be in 0..length-1.
  const Keyframe& operator[](int index) const { return keys_.at(static_cast<size_t>(index)); }

  // Inserts in time order; returns the new index, or -1 (curve unchanged) when a
  // key already has that time. The (time, value) form gives flat tangents.
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  int AddKey(const Keyframe& key);

  WrapMode preWrapMode() const { return preWrapMode_; }
  void set_preWrapMode(WrapMode mode) { preWrapMode_ = mode; }
  WrapMode postWrapMode() const { return postWrapMode_; }
  void set_postWrapMode(WrapMode mode) { postWrapMode_ = mode; }

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  std::vector<Keyframe> keys_;
  WrapMode preWrapMode_ = WrapMode::ClampForever;
  WrapMode postWrapMode_ = WrapMode::ClampForever;
};

}  // namespace engine
