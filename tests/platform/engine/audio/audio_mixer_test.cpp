/*
 * Drives the mixer through whole player steps and inspects the samples it writes. The fixture
 * installs an output that appends interleaved stereo floats to a vector, and tests create sources,
 * step the player and read frames back by index. Mixer output, listener pause and time scale are
 * static state, so they are put back after use. Most clips hold constant values or a single
 * impulse, which makes gains, timing and voice ends readable directly from the numbers.
 */
#include "platform/engine/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/engine/audio/audio_listener.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "tests/support/audio_clips.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

using orlith::test::Flat;
using orlith::test::MakeClip;

// 1/64 s is exact in binary: every step mixes 750 frames.
constexpr float kStep = 1.0f / 64.0f;
// 48000 / 64, with no fraction left over, so step n starts exactly at frame 750 * n.
constexpr int kFramesPerStep = 750;

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override { Capture(); }
  // The capture output writes through a pointer to the out member, so it is closed here, before
  // the fixture's members are destroyed. Pause is reset because it would otherwise carry over into
  // the next test.
  void TearDown() override {
    AudioMixer::CloseOutput();
    AudioListener::set_pause(false);
  }
  // Also called in the middle of a test, to start a case again at frame 0 with an empty buffer.
  void Capture() {
    out.clear();
    AudioMixer::SetOutput(std::make_unique<orlith::test::CaptureOutput>(&out));
  }
  // Puts each source on a game object of its own and leaves it stopped; the caller decides when to
  // play.
  Ref<AudioSource> Source(Ref<AudioClip> clip, int priority = AudioSource::kDefaultPriority) {
    Ref<AudioSource> s = GameObject::Create("voice")->AddComponent<AudioSource>();
    s->set_clip(std::move(clip));
    s->set_priority(priority);
    return s;
  }
  // Frames are stored left then right, so frame 37 sits at indices 74 and 75. Using at() makes a
  // frame that was never mixed throw instead of reading past the end.
  float Left(size_t frame) const { return out.at(2 * frame); }
  float Right(size_t frame) const { return out.at(2 * frame + 1); }

  Player player;
  std::vector<float> out;
};

TEST_F(AudioMixerTest, ImpulseAt48kLandsOnItsSampleInBothChannels) {
  // The clip is 100 zeros with 0.5 at sample 37. At the mixer's own rate it needs no resampling,
  // so exact comparison is possible, and the 650 frames after its end must be silent.
  Ref<AudioSource> s = Source(MakeClip("click", 1, 48000, Flat(100, 0, 37, 0.5f)));
  s->Play();
  player.Step(kStep);
  ASSERT_EQ(out.size(), 2u * kFramesPerStep);
  for (size_t i = 0; i < kFramesPerStep; ++i) {
    const float want = i == 37 ? 0.5f : 0.0f;
    ASSERT_EQ(Left(i), want) << i;
    ASSERT_EQ(Right(i), want) << i;
  }
}

TEST_F(AudioMixerTest, ImpulseAt44kLandsWithinOneSample) {
  // Frame 441 of a 44.1 kHz clip is 10 ms in: frame 480 of the mix.
  Ref<AudioSource> s = Source(MakeClip("click", 1, 44100, Flat(1000, 0, 441, 1.0f)));
  s->Play();
  player.Step(kStep);
  size_t peak = 0;
  for (size_t i = 0; i < kFramesPerStep; ++i) {
    if (std::fabs(Left(i)) > std::fabs(Left(peak))) peak = i;
    // Mix frame i reads clip position i * 0.91875. Frame 480 falls on 441, while 479 and 481 fall
    // at about 440.08 and 441.92, near enough to pick up part of the impulse; anything further out
    // must be zero.
    if (i + 1 < 480 || i > 481) {
      ASSERT_EQ(Left(i), 0.0f) << i;
    }
  }
  EXPECT_NEAR(static_cast<double>(peak), 480.0, 1.0);
  EXPECT_GT(Left(peak), 0.5f);
}

TEST_F(AudioMixerTest, VoicesSumAndTheSumIsClamped) {
  struct Case {
    const char* name;
    std::vector<float> values;  // one voice of constant value each
    float want;
  };
  // The values are sums of powers of two, so the results are exact. Three voices of 0.5 reach 1.5
  // and are cut to 1.
  const Case cases[] = {
      {"two voices sum", {0.25f, 0.125f}, 0.375f},
      {"positive clamp", {0.5f, 0.5f, 0.5f}, 1.0f},
      {"negative clamp", {-0.75f, -0.75f}, -1.0f},
      {"cancel", {0.5f, -0.5f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capture();
    std::vector<Ref<AudioSource>> sources;
    for (float v : c.values) {
      sources.push_back(Source(MakeClip("flat", 1, 48000, Flat(kFramesPerStep, v))));
      sources.back()->Play();
    }
    player.Step(kStep);
    ASSERT_EQ(out.size(), 2u * kFramesPerStep);
    for (float v : out) ASSERT_EQ(v, c.want);
    // Removes this case's sources, so the next sum holds only its own voices.
    for (auto& s : sources) DestroyImmediate(s->gameObject());
  }
}

TEST_F(AudioMixerTest, StereoClipsKeepTheirChannelsAndPitchResamples) {
  std::vector<float> lr;
  // Different constants per channel survive resampling unchanged, but would show any swap or blend
  // of left and right.
  for (int i = 0; i < 1500; ++i) lr.insert(lr.end(), {0.25f, -0.5f});
  Ref<AudioSource> s = Source(MakeClip("stereo", 2, 48000, lr));
  s->set_pitch(2);
  s->Play();
  player.Step(kStep);  // 1500 clip frames at twice the speed: exactly one step
  EXPECT_EQ(Left(10), 0.25f);
  EXPECT_EQ(Right(10), -0.5f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioMixerTest, IsPlayingEndsWithTheClip) {
  struct Case {
    int frames;
    int stepsPlaying;  // steps after which it still plays
  };
  // A voice ends in the step that mixes its last frame. With 751 frames one is left after the
  // first step, so it plays on and ends in the second; with 750 it is over at once.
  const Case cases[] = {{kFramesPerStep, 0}, {kFramesPerStep + 1, 1}, {3 * kFramesPerStep, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    Ref<AudioSource> s = Source(MakeClip("tone", 1, 48000, Flat(c.frames, 0.1f)));
    s->Play();
    for (int i = 0; i < c.stepsPlaying; ++i) {
      player.Step(kStep);
      EXPECT_TRUE(s->isPlaying()) << "after step " << i + 1;
    }
    player.Step(kStep);
    EXPECT_FALSE(s->isPlaying());
    DestroyImmediate(s->gameObject());
  }
}

TEST_F(AudioMixerTest, DisablingStopsTheSourceAndItsOneShots) {
  // Ten steps long, so the silence after enabling again cannot come from the clip running out.
  Ref<AudioClip> clip = MakeClip("tone", 1, 48000, Flat(10 * kFramesPerStep, 0.1f));
  Ref<AudioSource> s = Source(clip);
  s->Play();
  s->PlayOneShot(clip, 0.5f);
  EXPECT_EQ(s->oneShotCount(), 1);
  s->set_enabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 0);
  // Enabling does not bring back what disabling stopped.
  s->set_enabled(true);
  player.Step(kStep);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  s->Play();  // a disabled source refuses to play
  s->set_enabled(false);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioMixerTest, OneShotsOverlayAtTheirVolumeScale) {
  Ref<AudioSource> s = Source(MakeClip("bed", 1, 48000, Flat(4 * kFramesPerStep, 0.25f)));
  s->set_volume(0.5f);
  s->Play();
  // The source volume applies to the one-shot as well: sample 0.5 * volume 0.5 * scale 0.5 =
  // 0.125.
  s->PlayOneShot(MakeClip("shot", 1, 48000, Flat(100, 0.5f)), 0.5f);
  player.Step(kStep);
  EXPECT_EQ(Left(0), 0.125f + 0.125f);   // bed at 0.5, shot at 0.5 x 0.5
  EXPECT_EQ(Left(100), 0.125f);          // the shot is over
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioMixerTest, PauseOutputsSilenceAndHoldsTheVoices) {
  Ref<AudioSource> s = Source(MakeClip("click", 1, 48000, Flat(kFramesPerStep, 0, 10, 0.5f)));
  s->Play();
  AudioListener::set_pause(true);
  player.Step(kStep);
  player.Step(kStep);
  // The output still receives its two steps of frames while paused, 2 * 750 stereo pairs, so its
  // timeline keeps running although the voices stand still.
  ASSERT_EQ(out.size(), 4u * kFramesPerStep);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(s->isPlaying());
  AudioListener::set_pause(false);
  player.Step(kStep);
  EXPECT_EQ(Left(2 * kFramesPerStep + 10), 0.5f);  // from where it was held
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioMixerTest, BeyondThirtyTwoVoicesTheLeastImportantAreSilentButKeepTime) {
  std::vector<Ref<AudioSource>> sources;
  for (int i = 0; i < AudioMixer::kMaxVoices; ++i) {
    // A lower number is more important: these 32 at priority 10 win over the one at 200.
    sources.push_back(Source(MakeClip("quiet", 1, 48000, Flat(2 * kFramesPerStep, 0.01f)), 10));
    sources.back()->Play();
  }
  Ref<AudioSource> low = Source(MakeClip("loud", 1, 48000, Flat(2 * kFramesPerStep, 0.5f)), 200);
  low->Play();
  player.Step(kStep);
  // The voice count includes the silent one; the sounding count does not.
  EXPECT_EQ(AudioMixer::lastVoiceCount(), 33);
  EXPECT_EQ(AudioMixer::lastSoundingCount(), 32);
  EXPECT_NEAR(Left(0), 0.32f, 1e-5f);  // the loud one is the 33rd and silent
  sources[0]->Stop();                    // a slot frees: the loud one sounds, where it is by now
  out.clear();
  player.Step(kStep);
  // 31 quiet voices remain at 0.01 each, and the loud one enters at its full 0.5. Its clip lasts
  // two steps, so it ends here only because its position also moved during the silent step.
  EXPECT_NEAR(Left(0), 0.31f + 0.5f, 1e-5f);
  EXPECT_FALSE(low->isPlaying());  // it kept time while silent
}

TEST_F(AudioMixerTest, VolumeChangesRampOverTheFrame) {
  Ref<AudioSource> s = Source(MakeClip("flat", 1, 48000, Flat(4 * kFramesPerStep, 1.0f)));
  s->Play();
  player.Step(kStep);
  EXPECT_EQ(Left(0), 1.0f);  // a new voice starts at its gain
  s->set_volume(0);
  out.clear();
  player.Step(kStep);
  // The gain moves in equal parts and reaches its target on the last frame: frame i holds 1 - (i +
  // 1) / 750, so frame 374 is at 0.5 and frame 749 at 0. This avoids an audible jump.
  EXPECT_NEAR(Left(0), 1.0f - 1.0f / kFramesPerStep, 1e-5f);
  EXPECT_NEAR(Left(kFramesPerStep / 2 - 1), 0.5f, 1e-5f);
  EXPECT_EQ(Left(kFramesPerStep - 1), 0.0f);
  for (size_t i = 1; i < kFramesPerStep; ++i) ASSERT_LT(Left(i), Left(i - 1));
}

TEST_F(AudioMixerTest, EachFrameMixesItsUnscaledTimeCarryingTheFraction) {
  Source(MakeClip("long", 1, 48000, Flat(48000 * 2, 0.1f)))->Play();
  Time::set_timeScale(0);  // unscaled time still runs
  // Each step is worth about 800 frames, but 1/60 is not exact in a float. Dropping the fraction
  // each time could lose up to one frame per step, far beyond the tolerance of one in total.
  for (int i = 0; i < 60; ++i) player.Step(1.0f / 60.0f);
  Time::set_timeScale(1);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 48000.0, 1.0);
  const size_t before = out.size();
  player.Step(-1);  // nothing due
  EXPECT_EQ(out.size(), before);
}

TEST_F(AudioMixerTest, TheNullOutputSumsNothingButVoicesAdvance) {
  AudioMixer::CloseOutput();
  Ref<AudioSource> s = Source(MakeClip("tone", 1, 48000, Flat(kFramesPerStep, 0.1f)));
  s->Play();
  player.Step(kStep);
  // Code waiting for a sound to finish works the same with no output open.
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(out.empty());
}

TEST_F(AudioMixerTest, AClipDestroyedWhilePlayingEndsItsVoice) {
  Ref<AudioClip> clip = MakeClip("tone", 1, 48000, Flat(4 * kFramesPerStep, 0.1f));
  Ref<AudioSource> s = Source(clip);
  s->Play();
  // The clip had four steps to run, so the voice ends because of the destruction and not by
  // reaching its end.
  DestroyImmediate(clip.Get());
  player.Step(kStep);
  EXPECT_FALSE(s->isPlaying());
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST_F(AudioMixerTest, WavFileHoldsWhatPlayedAndIsPlayableBeforeItCloses) {
  orlith::test::TempDir temp{"audio"};
  const std::string path = (temp.root() / "out.wav").string();
  std::string error;
  auto wav = WavFileAudioOutput::Open(path, &error);
  ASSERT_TRUE(wav) << error;
  AudioMixer::SetOutput(std::move(wav));
  Ref<AudioSource> s = Source(MakeClip("click", 1, 48000, Flat(100, 0, 20, 0.5f)));
  s->Play();
  for (int i = 0; i < 65; ++i) player.Step(kStep);  // past one second: the header was patched
  auto read = [&] {
    std::string bytes = orlith::test::ReadFile(path);
    return AudioClip::FromWav({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "back");
  };
  Ref<AudioClip> partial = read();
  ASSERT_TRUE(partial.Live());
  // 64 steps are 48000 frames, one second. The header read from disk counts only those; the 65th
  // step appears in it once the output is closed.
  EXPECT_EQ(partial->samples(), 64 * kFramesPerStep);
  AudioMixer::CloseOutput();
  Ref<AudioClip> back = read();
  ASSERT_TRUE(back.Live());
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->frequency(), 48000);
  ASSERT_EQ(back->samples(), 65 * kFramesPerStep);
  EXPECT_EQ(back->data()[2 * 20], 0.5f);
  EXPECT_EQ(back->data()[2 * 20 + 1], 0.5f);
  EXPECT_EQ(back->data()[2 * 21], 0.0f);
}

TEST_F(AudioMixerTest, SettersKeepValuesTheMixerCanUse) {
  Ref<AudioSource> s = Source(MakeClip("tone", 1, 48000, Flat(4 * kFramesPerStep, 0.1f)));
  struct Case {
    float in, volume, pitch;
  };
  // Volume is held to 0..1 while pitch only has a lower bound of 0, so 2 becomes 1 for one and
  // stays 2 for the other. NaN and infinity turn into 0 for both, not into the upper limit.
  const Case cases[] = {{-1, 0, 0}, {2, 1, 2}, {NAN, 0, 0}, {INFINITY, 0, 0}, {0.5f, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    s->set_volume(c.in);
    s->set_pitch(c.in);
    EXPECT_EQ(s->volume(), c.volume) << c.in;
    EXPECT_EQ(s->pitch(), c.pitch) << c.in;
  }
  s->set_priority(-5);
  EXPECT_EQ(s->priority(), 0);
  s->set_priority(999);
  EXPECT_EQ(s->priority(), 256);
  s->set_volume(1);
  s->set_pitch(1e30f);  // past any sample index in one frame: the voice just ends
  s->Play();
  player.Step(kStep);
  EXPECT_FALSE(s->isPlaying());
  // The first frame still reads clip position 0; the next position is already past the end.
  EXPECT_EQ(Left(0), 0.1f);
  EXPECT_EQ(Left(1), 0.0f);
}

TEST(WavFileAudioOutputOpen, ReportsAFileItCannotCreate) {
  std::string error;
  EXPECT_FALSE(WavFileAudioOutput::Open("/nonexistent-folder/x.wav", &error));
  // The message has to name the path, so that a user can tell which file failed.
  EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
