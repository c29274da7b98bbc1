// platform/engine/audio/detail/mix.h
#pragma once
// The inner loop of the mixer: one voice added into a block of stereo frames.
// Pure functions over plain buffers, so the benchmark and the tests reach them
// without a scene.

#include <cstdint>

namespace engine::detail {

struct VoiceSource {
  const float* data = nullptr;  // interleaved, `channels` values a frame
  int32_t channels = 1;
  int32_t frames = 0;
};

// Adds the voice into `out` (`count` interleaved stereo frames) from `position`
// (in source frames), stepping `step` source frames per output frame, with the
// gain moving linearly from `gainFrom` to reach `gainTo` on the last frame.
// Returns the position after the block; at or past `frames` the voice has ended
// (what lay beyond its end added nothing).
double MixVoice(const VoiceSource& source, double position, double step, float gainFrom, float gainTo, float* out,
                int32_t count);

// The position after `count` output frames without adding anything.
inline double AdvanceVoice(double position, double step, int32_t count) { return position + step * count; }

// Clamps every value to -1..1.
void ClampSamples(float* samples, int64_t count);

}  // namespace engine::detail
