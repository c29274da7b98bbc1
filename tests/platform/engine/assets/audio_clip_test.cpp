/*
 * Feeds WAV byte streams built in memory to AudioClip::FromWav and checks both outcomes. Readable
 * input must give a live clip whose format, length and first sample match a table row; unreadable
 * input must give a clip that is not live and an error naming it. Several damaged inputs are
 * copies of one good file, cut or patched at fixed header offsets, so they depend on the layout
 * MakeWav writes.
 */
#include "platform/engine/assets/audio_clip.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/platform/engine/assets/asset_test_support.h"

namespace engine {
namespace {

using testing_assets::MakeWav;

// `frame` holds one sample for each channel, so `n` counts frames, not bytes: {0, 255} taken 11025
// times is 22050 bytes but 11025 stereo frames.
std::vector<uint8_t> Repeat(std::vector<uint8_t> frame, size_t n) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

TEST(AudioClipWav, ReadsEachSampleFormatWithItsLength) {
  struct Case {
    const char* name;
    std::vector<uint8_t> wav;
    int channels, frequency, samples;
    float first;  // the first sample value
  };
  // Sample bytes are little-endian. In pcm24, {0, 0, 0xC0} is -0x400000, and divided by 0x800000
  // gives -0.5. 8-bit PCM is unsigned around 128, so byte 0 is -1.0.
  const Case cases[] = {
      // 0x4000 is half of full scale in 16 bits.
      {"pcm16 mono", MakeWav(1, 8000, 16, 1, Repeat({0x00, 0x40}, 4000)), 1, 8000, 4000, 0.5f},
      {"pcm8 stereo", MakeWav(2, 22050, 8, 1, Repeat({0, 255}, 11025)), 2, 22050, 11025, -1.0f},
      {"pcm24", MakeWav(1, 48000, 24, 1, Repeat({0, 0, 0xC0}, 12000)), 1, 48000, 12000, -0.5f},
      {"pcm32", MakeWav(1, 1000, 32, 1, Repeat({0, 0, 0, 0x40}, 250)), 1, 1000, 250, 0.5f},
      {"float", MakeWav(1, 44100, 32, 3, Repeat({0, 0, 0x80, 0x3F}, 441)), 1, 44100, 441, 1.0f},
      {"extensible pcm16", MakeWav(2, 8000, 16, 1, Repeat({0, 0xC0, 0, 0}, 2000), true), 2, 8000, 2000, -0.5f},
      // A last partial frame is left out.
      {"partial frame", MakeWav(1, 100, 16, 1, {0, 0x40, 0, 0x40, 7}), 1, 100, 2, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<AudioClip> clip = AudioClip::FromWav(c.wav, c.name);
    ASSERT_TRUE(clip.Live());
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_EQ(clip->samples(), c.samples);
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.samples) / static_cast<float>(c.frequency));
    // samples() counts frames per channel while data() holds every channel's values: 11025 stereo
    // frames need 22050 floats.
    ASSERT_EQ(clip->data().size(), static_cast<size_t>(c.samples * c.channels));
    EXPECT_FLOAT_EQ(clip->data()[0], c.first);
  }
}

TEST(AudioClipWav, RefusesWhatItCannotRead) {
  std::vector<uint8_t> good = MakeWav(1, 8000, 16, 1, Repeat({1, 0}, 100));
  // The whole file is 44 header bytes plus 200 data bytes. Dropping 10 leaves 190, while the data
  // chunk still claims 200.
  std::vector<uint8_t> cut(good.begin(), good.end() - 10);
  std::vector<uint8_t> noData(good.begin(), good.begin() + 36);  // RIFF + fmt only
  std::vector<uint8_t> notWave = good;
  notWave[8] = 'X';
  std::vector<uint8_t> badAlign = good;
  badAlign[32] = 3;  // block size that does not match 1 x 16 bits
  std::vector<uint8_t> dataFirst = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"not riff", {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0}},
      {"not wave", notWave},
      {"data cut short", cut},
      {"no data chunk", noData},
      {"data before format", dataFirst},
      {"bad block size", badAlign},
      {"12-bit", MakeWav(1, 8000, 12, 1, {0, 0})},
      {"64-bit float", MakeWav(1, 8000, 64, 3, std::vector<uint8_t>(16))},
      {"zero channels", MakeWav(0, 8000, 16, 1, {0, 0})},
      {"zero rate", MakeWav(1, 0, 16, 1, {0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row, so an error logged by an earlier row cannot satisfy this one.
    LogCapture log;
    EXPECT_FALSE(AudioClip::FromWav(c.bytes, "clip").Live());
    EXPECT_TRUE(log.Contains(LogType::Error, "audio clip 'clip'"));
  }
}

}  // namespace
}  // namespace engine
