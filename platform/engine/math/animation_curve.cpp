// platform/engine/math/animation_curve.cpp
#include "platform/engine/math/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math/mathf.h"

namespace engine {

namespace {

// Stores keyframes in time order and computes the curve's value at a given time. set_keys sorts
// and AddKey inserts in place, because Evaluate and AddKey find their position by binary search
// and need that order. Evaluate first holds or folds a time outside the keys by the wrap modes,
// then passes the two neighbouring keys to EvaluateSegment, which picks a step, a weighted Bezier
// or a plain Hermite. ByTime looks at times only, so keys with equal times count as ties.
bool ByTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// The codes work as bits: Both is 3, so 3 & 2 is non-zero and it matches Out as well as In.
bool HasSide(WeightedMode mode, WeightedMode side) {
  return (static_cast<int32_t>(mode) & static_cast<int32_t>(side)) != 0;
}

// Needs b.time > a.time, which EvaluateSegment checks first, as dt is a divisor. Tangents are
// slopes per unit of time, so they are scaled by dt to suit s in 0..1. Keys (0, 0) and (2, 4) with
// tangents 2 give, at time 1, s = 0.5 and m0 = m1 = 4, so 0.5 + 2 - 0.5 = 2.
float Hermite(const Keyframe& a, const Keyframe& b, float time) {
  float dt = b.time - a.time;
  float s = (time - a.time) / dt;
  float s2 = s * s;
  float s3 = s2 * s;
  float m0 = a.outTangent * dt;
  float m1 = b.inTangent * dt;
  return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.value + (s3 - 2.0f * s2 + s) * m0 +
         (-2.0f * s3 + 3.0f * s2) * b.value + (s3 - s2) * m1;
}

// One coordinate of a cubic Bezier with end points 0 and 1 scaled away: p1, p2 are
// the inner control points.
float Bezier(float p0, float p1, float p2, float p3, float u) {
  float v = 1.0f - u;
  return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
}

float Weighted(const Keyframe& a, const Keyframe& b, float time) {
  float dt = b.time - a.time;
  float s = (time - a.time) / dt;
  // Weights outside 0..1 would let time run backwards along the segment.
  float outWeight = HasSide(a.weightedMode, WeightedMode::Out)
                        ? Mathf::Clamp01(a.outWeight) : Keyframe::kDefaultWeight;
  float inWeight = HasSide(b.weightedMode, WeightedMode::In)
                       ? Mathf::Clamp01(b.inWeight) : Keyframe::kDefaultWeight;
  // With both weights at one third, x1 is 1/3 and x2 is 2/3, which makes x(u) = u, so the first
  // guess already solves it.
  float x1 = outWeight, x2 = 1.0f - inWeight;

  // Solve x(u) = s. x is monotonic for weights in 0..1; Newton steps kept inside
  // a shrinking bracket, falling back to halving where Newton would leave it.
  float lo = 0.0f, hi = 1.0f, u = s;
  for (int i = 0; i < 32; ++i) {
    float x = Bezier(0.0f, x1, x2, 1.0f, u) - s;
    if (std::fabs(x) < 1e-7f) break;
    // x rises with u, so a positive error means the root lies to the left of u.
    if (x > 0.0f) hi = u; else lo = u;
    float v = 1.0f - u;
    float slope = 3.0f * v * v * x1 + 6.0f * v * u * (x2 - x1) + 3.0f * u * u * (1.0f - x2);
    // A zero slope yields a value below lo, which fails the bracket test and forces a halving
    // step.
    float next = slope != 0.0f ? u - x / slope : lo - 1.0f;
    u = (next > lo && next < hi) ? next : 0.5f * (lo + hi);
  }

  // The inner control values lie on each key's tangent line, at the same distance in time that x1
  // and x2 use.
  float y1 = a.value + a.outTangent * outWeight * dt;
  float y2 = b.value - b.inTangent * inWeight * dt;
  return Bezier(a.value, y1, y2, b.value, u);
}

float EvaluateSegment(const Keyframe& a, const Keyframe& b, float time) {
  // Tested before any arithmetic, since an infinite tangent would spoil both formulas.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  if (b.time <= a.time) return a.value;
  if (HasSide(a.weightedMode, WeightedMode::Out) || HasSide(b.weightedMode, WeightedMode::In))
    return Weighted(a, b, time);
  return Hermite(a, b, time);
}

}  // namespace

AnimationCurve::AnimationCurve(std::span<const Keyframe> keys) { set_keys(keys); }

void AnimationCurve::set_keys(std::span<const Keyframe> keys) {
  keys_.assign(keys.begin(), keys.end());
  std::stable_sort(keys_.begin(), keys_.end(), ByTime);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                      float valueEnd) {
  // Equal times would make the slope below a division by zero.
  if (timeStart == timeEnd) return AnimationCurve{Keyframe(timeStart, valueStart)};
  float tangent = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve{Keyframe(timeStart, valueStart, tangent, tangent),
                        Keyframe(timeEnd, valueEnd, tangent, tangent)};
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return Linear(timeStart, value, timeEnd, value);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // NaN compares false with every key, so the search below would find no right key to read.
  if (std::isnan(time)) return time;
  const Keyframe& first = keys_.front();
  const Keyframe& last = keys_.back();
  float span = last.time - first.time;

  if (time < first.time || time > last.time) {
    WrapMode mode = time < first.time ? preWrapMode_ : postWrapMode_;
    // Folding needs a positive span and a finite time; otherwise the end value is held.
    bool wraps = (mode == WrapMode::Loop || mode == WrapMode::PingPong) && span > 0.0f &&
                 std::isfinite(time);
    if (!wraps) return time < first.time ? first.value : last.value;
    float offset = time - first.time;
    time = first.time + (mode == WrapMode::Loop ? Mathf::Repeat(offset, span)
                                                : Mathf::PingPong(offset, span));
  }
  // From here on time is before the last key, so the search finds a right key.
  if (keys_.size() == 1 || time >= last.time) return last.value;

  // The segment whose left key is the last one at or before time.
  auto right = std::upper_bound(keys_.begin(), keys_.end(), time,
                                [](float t, const Keyframe& k) { return t < k.time; });
  // Keeps right - 1 from stepping before the first key.
  if (right == keys_.begin()) return first.value;
  return EvaluateSegment(*(right - 1), *right, time);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // lower_bound gives the first key not earlier than the new one, so a key with the same time can
  // only be at this position.
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key, ByTime);
  if (at != keys_.end() && at->time == key.time) return -1;
  at = keys_.insert(at, key);
  return static_cast<int>(at - keys_.begin());
}

ENGINE_REFLECT_PLAIN(AnimationCurve, "Engine.AnimationCurve", "Engine.CoreModule") {
  r.Method("Evaluate", &AnimationCurve::Evaluate);
}

}  // namespace engine
