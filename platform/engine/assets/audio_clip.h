// platform/engine/assets/audio_clip.h
#pragma once
// Audio clips as data: interleaved float samples decoded from WAV (PCM 8, 16, 24
// or 32 bits, or 32-bit float, also in the extensible header form). Main thread
// only; the last Ref may drop on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

class AudioClip final : public Object {
  ENGINE_OBJECT(AudioClip, Object)

 public:
  // None with a logged error (naming `name`) when the bytes are not a WAV file
  // this reader knows, or the data chunk is cut short of its stated length.
  static Ref<AudioClip> FromWav(std::span<const uint8_t> wav, std::string name);

  int32_t channels() const { return channels_; }
  int32_t frequency() const { return frequency_; }
  // Sample frames (samples per channel).
  int32_t samples() const { return samples_; }
  // Seconds: samples / frequency.
  float length() const;
  // channels * samples values in -1..1, frame after frame.
  const std::vector<float>& data() const { return data_; }

 protected:
  void ReleaseHeld() override;

 private:
  AudioClip() = default;
  int32_t channels_ = 0;
  int32_t frequency_ = 0;
  int32_t samples_ = 0;
  std::vector<float> data_;
};

}  // namespace engine
