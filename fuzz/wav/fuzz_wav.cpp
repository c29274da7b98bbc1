// Audio clips arrive in packages and downloads: any bytes must decode as a WAV clip
// whose samples agree with its header, or be refused with a logged error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    return true;
  }();
  (void)quiet;
  engine::Ref<engine::AudioClip> clip = engine::AudioClip::FromWav(std::span<const uint8_t>(data, size), "fuzz");
  if (clip.Live()) {
    const auto values = static_cast<size_t>(clip->channels()) * static_cast<size_t>(clip->samples());
    if (clip->data().size() != values || clip->channels() < 1 || clip->frequency() < 1) std::abort();
    float sum = 0;
    for (float v : clip->data()) sum += v;
    volatile float keep = sum;
    (void)keep;
  }
  return 0;
}
