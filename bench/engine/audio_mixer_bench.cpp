// One second of audio from 32 voices through the mixer (48 kHz stereo clips at
// pitch 1, the copying path; then 44.1 kHz clips, the resampling path), beside a
// plain loop that sums the same 32 buffers into one (the anchor: what mixing costs
// without voices, gains, clamping and output). The ratio counter of the ours runs
// is our time over the anchor's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <memory>
#include <vector>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/audio/audio_mixer.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"

namespace engine {
namespace {

constexpr int kVoices = 32;
constexpr int kFrames = AudioMixer::kSampleRate;  // one second

// Float WAV bytes of a stereo clip of `frames` frames at `rate`.
std::vector<uint8_t> StereoWav(int rate, int frames, float seed) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto bytes = static_cast<uint32_t>(frames * 2 * 4);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  u32(36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(3);
  u16(2);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * 8));
  u16(8);
  u16(32);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(bytes);
  for (int i = 0; i < frames * 2; ++i) {
    const float v = 0.02f * std::sin(seed + 0.001f * static_cast<float>(i));
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
  return out;
}

// Takes the samples and drops them, so the mixer sums as for a real output.
class SinkOutput final : public AudioOutput {
 public:
  void Write(std::span<const float> frames) override { benchmark::DoNotOptimize(frames.data()); }
};

struct Voices {
  Player player;
  std::vector<Ref<AudioSource>> sources;
  explicit Voices(int rate) {
    AudioMixer::SetOutput(std::make_unique<SinkOutput>());
    // A clip a little longer than a second, so every voice sounds the whole block.
    const int frames = rate + rate / 10;
    for (int i = 0; i < kVoices; ++i) {
      Ref<AudioSource> s = GameObject::Create("voice")->AddComponent<AudioSource>();
      s->set_clip(AudioClip::FromWav(StereoWav(rate, frames, static_cast<float>(i)), "clip"));
      sources.push_back(s);
    }
  }
  ~Voices() { AudioMixer::CloseOutput(); }
  void Restart() {
    for (auto& s : sources) s->Play();
  }
};

double gAnchorSeconds = 0;

void BM_Sum32_PlainLoop(benchmark::State& state) {
  std::vector<std::vector<float>> buffers(kVoices, std::vector<float>(kFrames * 2));
  for (int v = 0; v < kVoices; ++v) {
    for (int i = 0; i < kFrames * 2; ++i) buffers[v][i] = 0.02f * std::sin(v + 0.001f * i);
  }
  std::vector<float> out(kFrames * 2);
  double best = 1e9;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::fill(out.begin(), out.end(), 0.0f);
    for (const auto& b : buffers) {
      for (size_t i = 0; i < out.size(); ++i) out[i] += b[i];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  gAnchorSeconds = best;
}

void MixOneSecond(benchmark::State& state, int rate) {
  Voices voices(rate);
  double best = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    voices.Restart();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    AudioMixer::Mix(kFrames);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  if (gAnchorSeconds > 0) state.counters["ratio_to_plain_sum"] = best / gAnchorSeconds;
  state.counters["voices_sounding"] = AudioMixer::lastSoundingCount();
}

void BM_Mix32_48k_Ours(benchmark::State& state) { MixOneSecond(state, 48000); }
void BM_Mix32_44k_Ours(benchmark::State& state) { MixOneSecond(state, 44100); }

// The anchor first: the ratios read its best time.
BENCHMARK(BM_Sum32_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32_48k_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32_44k_Ours)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
