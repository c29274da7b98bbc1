#include "platform/engine/audio/detail/mix.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// The common case: the clip's rate is the mixer's, so frames are copied.
void CopyFrames(const VoiceSource& s, int64_t first, float gainFrom, float gainTo, float* out, int32_t n,
                int32_t count) {
  const float* d = s.data + first * s.channels;
  if (gainFrom == gainTo) {
    const float g = gainTo;
    if (s.channels == 1) {
      for (int32_t i = 0; i < n; ++i) {
        const float v = g * d[i];
        out[2 * i] += v;
        out[2 * i + 1] += v;
      }
    } else if (s.channels == 2) {
      for (int32_t i = 0; i < 2 * n; ++i) out[i] += g * d[i];
    } else {
      const int32_t c = s.channels;
      for (int32_t i = 0; i < n; ++i) {
        out[2 * i] += g * d[c * i];
        out[2 * i + 1] += g * d[c * i + 1];
      }
    }
    return;
  }
  const float slope = (gainTo - gainFrom) / static_cast<float>(count);
  const int32_t c = s.channels;
  const int32_t right = c > 1 ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    const float g = gainFrom + slope * static_cast<float>(i + 1);
    out[2 * i] += g * d[c * i];
    out[2 * i + 1] += g * d[c * i + right];
  }
}

}  // namespace

double MixVoice(const VoiceSource& s, double position, double step, float gainFrom, float gainTo, float* out,
                int32_t count) {
  if (!s.data || s.frames <= 0 || s.channels < 1 || count <= 0) return AdvanceVoice(position, step, count);
  if (step == 1.0 && position == std::floor(position) && position < 9e15) {
    const auto first = static_cast<int64_t>(position);
    const int64_t left = std::max<int64_t>(0, s.frames - first);
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, left));
    if (n > 0) CopyFrames(s, first, gainFrom, gainTo, out, n, count);
    return position + count;
  }
  const int32_t c = s.channels;
  const int32_t right = c > 1 ? 1 : 0;
  const float slope = (gainTo - gainFrom) / static_cast<float>(count);
  const int64_t last = s.frames - 1;
  double pos = position;
  int32_t i = 0;
  // While the next frame lies inside the clip no bounds test is needed, and the
  // position steps in 32.32 fixed point: whole frames and fraction without a
  // conversion from double per sample.
  if (step > 0 && pos >= 0 && step < 65536 && pos < 2147483648.0) {
    const double room = (static_cast<double>(last) - pos) / step;
    const auto inside = static_cast<int32_t>(std::clamp(std::floor(room), 0.0, static_cast<double>(count)));
    constexpr double kOne = 4294967296.0;
    uint64_t fixed = static_cast<uint64_t>(pos * kOne);
    const auto fixedStep = static_cast<uint64_t>(step * kOne);
    for (; i < inside; ++i, fixed += fixedStep) {
      const auto at = static_cast<int64_t>(fixed >> 32);
      if (at >= last) break;  // rounding at the edge: the careful loop below takes over
      const float f = static_cast<float>(static_cast<uint32_t>(fixed)) * (1.0f / 4294967296.0f);
      const float* a = s.data + at * c;
      const float g = gainFrom + slope * static_cast<float>(i + 1);
      out[2 * i] += g * (a[0] + (a[c] - a[0]) * f);
      out[2 * i + 1] += g * (a[right] + (a[c + right] - a[right]) * f);
    }
    pos += step * i;
  }
  for (; i < count; ++i, pos += step) {
    // Tested before the conversion: a huge pitch takes the position past any integer.
    if (!(pos < static_cast<double>(last) + 1)) return position + step * count;
    const auto at = static_cast<int64_t>(pos);
    const float f = static_cast<float>(pos - static_cast<double>(at));
    const float* a = s.data + at * c;
    // Past the last frame the clip is silent.
    const float bl = at < last ? a[c] : 0.0f;
    const float br = at < last ? a[c + right] : 0.0f;
    const float g = gainFrom + slope * static_cast<float>(i + 1);
    out[2 * i] += g * (a[0] + (bl - a[0]) * f);
    out[2 * i + 1] += g * (a[right] + (br - a[right]) * f);
  }
  return position + step * count;
}

void ClampSamples(float* samples, int64_t count) {
  for (int64_t i = 0; i < count; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

}  // namespace engine::detail
