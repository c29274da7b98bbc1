// tests/support/audio_clips.h
#pragma once
// Short generated clips for audio tests: float WAV bytes (so every sample reads
// back exactly) and the clip made from them, and a capturing mixer output.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/audio/audio_output.h"

namespace orlith::test {

// RIFF WAVE, mono 16-bit PCM at 8000 Hz: `frames` silent frames, as a file's text.
inline std::string SilentWav(uint32_t frames) {
  std::string s;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    for (int i = 0; i < 2; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  s += "RIFF";
  u32(36 + frames * 2);
  s += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  s += "data";
  u32(frames * 2);
  s.append(frames * 2, '\0');
  return s;
}

// RIFF WAVE, 32-bit float, `samples` interleaved.
inline std::vector<uint8_t> FloatWav(int channels, int rate, const std::vector<float>& samples) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto bytes = static_cast<uint32_t>(samples.size() * 4);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  u32(36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(3);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 4));
  u16(static_cast<uint16_t>(channels * 4));
  u16(32);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(bytes);
  for (float s : samples) {
    uint32_t u;
    std::memcpy(&u, &s, 4);
    u32(u);
  }
  return out;
}

inline engine::Ref<engine::AudioClip> MakeClip(std::string name, int channels, int rate,
                                               const std::vector<float>& samples) {
  return engine::AudioClip::FromWav(FloatWav(channels, rate, samples), std::move(name));
}

// `frames` mono frames of `value`, with `impulse` at frame `at` when at >= 0.
inline std::vector<float> Flat(int frames, float value, int at = -1, float impulse = 0) {
  std::vector<float> v(static_cast<size_t>(frames), value);
  if (at >= 0 && at < frames) v[static_cast<size_t>(at)] = impulse;
  return v;
}

// Keeps every frame the mixer writes.
class CaptureOutput final : public engine::AudioOutput {
 public:
  explicit CaptureOutput(std::vector<float>* into) : into_(into) {}
  void Write(std::span<const float> frames) override { into_->insert(into_->end(), frames.begin(), frames.end()); }
  void Close() override { ++closed; }
  int closed = 0;

 private:
  std::vector<float>* into_;
};

}  // namespace orlith::test
