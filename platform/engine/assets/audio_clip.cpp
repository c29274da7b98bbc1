/*
 * Turns a WAV file in memory into a clip of interleaved float samples. FromWav walks the chunks up
 * to the data, checks the format before any sample is read, and then converts each sample through
 * Sample. A refused file is logged with its reason and gives none, so a clip exists only with a
 * checked channel count and rate.
 */
#include "platform/engine/assets/audio_clip.h"

#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(AudioClip, "Engine.AudioClip", "Engine.AudioModule")

ENGINE_REFLECT(AudioClip) {
  r.Property("length", &AudioClip::length);
  r.Property("samples", &AudioClip::samples);
  r.Property("channels", &AudioClip::channels);
  r.Property("frequency", &AudioClip::frequency);
}

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

struct Format {
  uint16_t code = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

float Sample(const uint8_t* p, const Format& f) {
  switch (f.bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives about
    // 0.992.
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of a 32-bit word so that the shift back down copies the
      // sign. Bytes FF FF FF become 0xFFFFFF00, which shifts to -1.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24) >> 8;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: {
      uint32_t u = U32(p);
      if (f.code == kFloat) {
        float v;
        std::memcpy(&v, &u, sizeof v);
        return v;
      }
      return static_cast<float>(static_cast<int32_t>(u)) / 2147483648.0f;
    }
  }
}

}  // namespace

Ref<AudioClip> AudioClip::FromWav(std::span<const uint8_t> wav, std::string name) {
  auto fail = [&](std::string_view why) {
    Log::Error(fmt::format("audio clip '{}': {}", name, why));
    return Ref<AudioClip>();
  };
  if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
    return fail("not a WAV file");
  }
  std::optional<Format> format;
  std::span<const uint8_t> data;
  bool haveData = false;
  size_t at = 12;
  // Stops at the first data chunk, so a format chunk that comes after it is not seen and the file
  // is refused.
  while (at + 8 <= wav.size() && !haveData) {
    const uint8_t* head = wav.data() + at;
    uint32_t size = U32(head + 4);
    size_t body = at + 8;
    size_t left = wav.size() - body;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16 || size > left) return fail("format chunk is cut short");
      const uint8_t* p = wav.data() + body;
      Format f{U16(p), U16(p + 2), U32(p + 4), U16(p + 12), U16(p + 14)};
      if (f.code == kExtensible) {
        if (size < 40) return fail("extensible format chunk is cut short");
        f.code = U16(p + 24);
      }
      format = f;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (size > left) return fail(fmt::format("data chunk states {} bytes but {} follow", size, left));
      data = wav.subspan(body, size);
      haveData = true;
    }
    // Covers the chunks that are skipped. Comparing with what is left, before adding, keeps a huge
    // stated size from moving the position past the end.
    if (size > left) return fail("a chunk is cut short");
    // Chunks start on even offsets: a size of 5 is followed by one pad byte, so the position moves
    // by 6.
    at = body + size + (size & 1u);
  }
  if (!format) return fail("no format chunk before the data");
  if (!haveData) return fail("no data chunk");
  const Format& f = *format;
  bool pcm = f.code == kPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  bool flt = f.code == kFloat && f.bits == 32;
  if (!pcm && !flt) return fail(fmt::format("unsupported sample format {} with {} bits", f.code, f.bits));
  if (f.channels < 1 || f.rate < 1 || f.rate > 1000000) {
    return fail(fmt::format("bad channel count {} or rate {}", f.channels, f.rate));
  }
  // Channels and bits are known to be nonzero here, so a match also makes the division below
  // valid. Stereo 16-bit needs 2 * 2 = 4.
  if (f.blockAlign != f.channels * (f.bits / 8)) return fail(fmt::format("bad block size {}", f.blockAlign));
  // With 4-byte blocks, 10 bytes of data give 2 frames and the last 2 bytes are ignored.
  size_t frames = data.size() / f.blockAlign;  // a partial last frame is left out
  if (frames * f.channels > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return fail("too many samples");

  Ref<AudioClip> clip(new AudioClip());
  clip->channels_ = f.channels;
  clip->frequency_ = static_cast<int32_t>(f.rate);
  clip->samples_ = static_cast<int32_t>(frames);
  clip->data_.resize(frames * f.channels);
  const size_t step = f.bits / 8;
  // Frames were rounded down, so the last sample read still ends inside the data chunk.
  for (size_t i = 0; i < clip->data_.size(); ++i) clip->data_[i] = Sample(data.data() + i * step, f);
  clip->set_name(std::move(name));
  return clip;
}

float AudioClip::length() const {
  // Divides in double because a float cannot hold every large sample count exactly; 22050 samples
  // at 44100 give 0.5 seconds.
  return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples_) / frequency_) : 0.0f;
}

void AudioClip::ReleaseHeld() {
  std::vector<float>().swap(data_);
  Object::ReleaseHeld();
}

}  // namespace engine
