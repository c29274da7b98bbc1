/*
 * Drives the audio manager through its static calls and checks settings, sound effects, music
 * playback, albums and quiet periods. Tests that need a running manager call Manager(), whose
 * single frame performs the start-up; stored preferences must therefore be written before it. A
 * music request is carried out over later frames, passing through loading, fading in, steady play
 * and fading out, so the tests step time and watch mBgmStatus or the music source. Settings,
 * albums and events are class-wide, which is why the fixture resets them around each test. The
 * album rules at the end need neither an engine nor a manager.
 */
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/audio/audio_listener.h"
#include "platform/engine/math/random.h"
#include "platform/engine/time.h"
#include "tests/audio/audio_fixture.h"

namespace orlith::test {
namespace {

using engine::LogType;

class AudioManagerTest : public AudioTest {};

TEST_F(AudioManagerTest, SettersClampStoreAndRaiseOnlyOnAChange) {
  Manager();
  int bgm = 0, soe = 0;
  AudioManager::onBgmVolumeChange().Add([&] { ++bgm; });
  AudioManager::onSoeVolumeChange().Add([&] { ++soe; });
  AudioManager::set_bgmVolume(0.5f);
  AudioManager::set_bgmVolume(1.5f);  // stores 1
  AudioManager::set_bgmVolume(1.0f);  // the same clamped value: nothing
  EXPECT_EQ(AudioManager::bgmVolume(), 1.0f);
  EXPECT_EQ(bgm, 2);
  // -3 is stored as 0, so the 0 that follows is no change. The effect event thus counts one volume
  // change and one mute, the repeated mute adding nothing, while the music event counts two volume
  // changes and one mute.
  AudioManager::set_soeVolume(-3);
  AudioManager::set_soeVolume(0);
  EXPECT_EQ(AudioManager::soeVolume(), 0.0f);
  AudioManager::set_soeMute(true);
  AudioManager::set_soeMute(true);
  AudioManager::set_bgmMute(true);
  EXPECT_EQ(soe, 2);
  EXPECT_EQ(bgm, 3);
  struct Stored {
    std::string_view key;
    float value;
  };
  for (const Stored& s : {Stored{"BGM_VOL", 1.0f}, Stored{"SOE_VOL", 0.0f}}) {
    // The default of -1 lies outside the 0 to 1 range of a volume, so a key that was never written
    // cannot pass for a stored value.
    EXPECT_EQ(engine::PlayerPrefs::GetFloat(s.key, -1), s.value) << s.key;
  }
  // The keys without a suffix hold the mute flags, with 1 meaning muted.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("BGM"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("SOE"), 1);
}

TEST_F(AudioManagerTest, MusicVolumeWithoutAnInstanceRaisesNothing) {
  int bgm = 0;
  AudioManager::onBgmVolumeChange().Add([&] { ++bgm; });
  // The value is still kept and written to the preferences; the missing instance suppresses just
  // the event.
  AudioManager::set_bgmVolume(0.3f);
  EXPECT_EQ(AudioManager::bgmVolume(), 0.3f);
  EXPECT_EQ(engine::PlayerPrefs::GetFloat("BGM_VOL"), 0.3f);
  EXPECT_EQ(bgm, 0);
}

TEST_F(AudioManagerTest, StartUpRestoresTheSettingsAndKeepsAMutedSourceMuted) {
  engine::PlayerPrefs::SetInt("BGM", 1);
  engine::PlayerPrefs::SetInt("SOE", 1);
  engine::PlayerPrefs::SetFloat("BGM_VOL", 0.25f);
  engine::PlayerPrefs::SetFloat("SOE_VOL", 0.75f);
  AudioManager* m = Manager();
  EXPECT_TRUE(AudioManager::bgmMute());
  EXPECT_TRUE(AudioManager::soeMute());
  EXPECT_EQ(AudioManager::bgmVolume(), 0.25f);
  EXPECT_EQ(AudioManager::soeVolume(), 0.75f);
  ASSERT_TRUE(AudioManager::listener());
  EXPECT_EQ(AudioManager::listener()->gameObject(), camera_->gameObject());
  ASSERT_TRUE(Music());
  ASSERT_TRUE(AudioManager::soeSource());
  // Music and effects need separate sources: PlaySoe leaves its pitch set on the effect source,
  // and muting music disables the whole music source.
  EXPECT_NE(Music(), AudioManager::soeSource());
  EXPECT_EQ(AudioManager::soeSource()->priority(), 50);
  EXPECT_FALSE(Music()->enabled()) << "music muted before the restart stays muted";
  // With no music requested and no quiet period pending, the manager does not keep itself enabled
  // after its start-up.
  EXPECT_FALSE(m->enabled());
  AudioManager::set_bgmMute(false);
  EXPECT_TRUE(Music()->enabled());
  // Volume 0 disables the source in the same way as muting does.
  AudioManager::set_bgmVolume(0);
  EXPECT_FALSE(Music()->enabled());
}

TEST_F(AudioManagerTest, StartUpClampsStoredVolumesAsTheSettersDo) {
  // Written by an older build or by hand: the store holds any float.
  engine::PlayerPrefs::SetFloat("SOE_VOL", 5.0f);
  engine::PlayerPrefs::SetFloat("BGM_VOL", -2.0f);
  Manager();
  EXPECT_EQ(AudioManager::soeVolume(), 1.0f);  // not five times too loud
  EXPECT_EQ(AudioManager::bgmVolume(), 0.0f);
  // The same clamped values again are no change.
  int changes = 0;
  AudioManager::onSoeVolumeChange().Add([&] { ++changes; });
  AudioManager::set_soeVolume(1.0f);
  EXPECT_EQ(changes, 0);
}

TEST_F(AudioManagerTest, PlaySoeGuardsTheSameClipFor50Milliseconds) {
  Manager();
  // Each clip lasts one second (48000 samples at 48 kHz), so those started first are still
  // sounding after the 0.06 s step and the one-shot count adds up: 2, then 3.
  auto a = MakeClip("a", 1, 48000, Flat(48000, 0.1f));
  auto b = MakeClip("b", 1, 48000, Flat(48000, 0.1f));
  engine::AudioSource* soe = AudioManager::soeSource();
  AudioManager::PlaySoe(a);
  AudioManager::PlaySoe(a);  // dropped
  AudioManager::PlaySoe(b);  // another clip in the same instant plays
  EXPECT_EQ(soe->oneShotCount(), 2);
  // 0.06 s is just past the 50 ms guard, so b may start again.
  Step(0.06f);
  AudioManager::PlaySoe(b, 1, 1.5f);
  EXPECT_EQ(soe->oneShotCount(), 3);
  EXPECT_EQ(soe->pitch(), 1.5f) << "the pitch stays set on the shared source";
  AudioManager::StopSoe();
  EXPECT_EQ(soe->oneShotCount(), 0);
}

TEST_F(AudioManagerTest, ATooQuietEffectIsNotPlayedButStillArmsTheGuard) {
  Manager();
  auto a = MakeClip("a", 1, 48000, Flat(4800, 0.1f));
  engine::AudioSource* soe = AudioManager::soeSource();
  AudioManager::PlaySoe(a, 0.01f);
  EXPECT_EQ(soe->oneShotCount(), 0);
  // This call is loud enough, but comes in the same instant as the quiet one, so the guard drops
  // it.
  AudioManager::PlaySoe(a, 1.0f);
  EXPECT_EQ(soe->oneShotCount(), 0) << "the quiet call armed the guard";
  AudioManager::set_soeMute(true);
  // Lets the guard run out first, so that the mute alone explains why the next call plays nothing.
  Step(0.1f);
  AudioManager::PlaySoe(a);
  EXPECT_EQ(soe->oneShotCount(), 0);
}

TEST_F(AudioManagerTest, PlayBgmLoadsFadesInAndKeepsTheSameTrackPlaying) {
  Tracks({{"bgm_a", 10}, {"bgm_b", 10}});
  AudioManager* m = Manager();
  AudioManager::PlayBgm("bgm_a");
  EXPECT_TRUE(m->enabled());
  // StepUntil gives up after 200 frames without failing, so the assertions after it are what catch
  // a status that is never reached. The one below also protects the use of clip().
  StepUntil([&] { return m->mBgmStatus == AudioManager::BGM_ST_IN; });
  ASSERT_TRUE(Music()->clip()) << m->mBgmStatus << "\n" << LogText();
  EXPECT_EQ(Music()->clip()->name(), "bgm_a");
  // 1 / 0.4 is 2.5 s, or 25 frames of 0.1 s; the tolerance leaves room for the frames in which the
  // status changes.
  int frames = StepUntil([&] { return m->mBgmStatus == AudioManager::BGM_ST_DEF; });
  EXPECT_NEAR(frames, 26, 2) << "0.4 a second from 0 to 1 in frames of 0.1 s";
  EXPECT_EQ(Music()->volume(), 1.0f);
  EXPECT_TRUE(Music()->isPlaying());

  AudioManager::PlayBgm("bgm_a");  // the same track: no restart
  Step(0.1f, 5);
  EXPECT_EQ(m->mBgmStatus, AudioManager::BGM_ST_DEF);
  EXPECT_EQ(Music()->volume(), 1.0f);

  AudioManager::PlayBgm("bgm_b");
  Step(0.1f, 2);
  EXPECT_EQ(m->mBgmStatus, AudioManager::BGM_ST_OUT);
  // The fade-out also takes about 25 frames, and up to two of them have passed in the step above.
  frames = StepUntil([&] { return m->mBgmStatus == AudioManager::BGM_ST_LOAD; });
  EXPECT_NEAR(frames, 24, 2) << "up to 2.5 s of fading out before the load";
  // The old clip stays on the source while the new one loads, so the clip's name alone does not
  // tell which track was requested.
  EXPECT_EQ(Music()->clip()->name(), "bgm_a");
  // Steady play is awaited together with isPlaying, since the status was DEF for the first track
  // too.
  StepUntil([&] { return m->mBgmStatus == AudioManager::BGM_ST_DEF && Music()->isPlaying(); });
  EXPECT_EQ(Music()->clip()->name(), "bgm_b");
}

TEST_F(AudioManagerTest, MutingMidTrackDisablesTheSourceAndKeepsTheFade) {
  Tracks({{"bgm_a", 10}});
  AudioManager* m = Manager();
  AudioManager::PlayBgm("bgm_a");
  StepUntil([&] { return m->mBgmStatus == AudioManager::BGM_ST_IN; });
  Step(0.1f, 3);
  // Taken in the middle of the fade-in, after three frames, so that a fade that runs on, restarts
  // or jumps to the end while muted would show as a different volume.
  const float volume = Music()->volume();
  AudioManager::set_bgmMute(true);
  EXPECT_FALSE(Music()->enabled());
  EXPECT_FALSE(Music()->isPlaying()) << "a disabled source stops";
  Step(0.1f, 5);
  EXPECT_EQ(m->mBgmStatus, AudioManager::BGM_ST_IN);
  EXPECT_EQ(Music()->volume(), volume);
  AudioManager::set_bgmMute(false);
  // Enabling the source does not resume the music by itself in this test; the manager gets one
  // frame to start it again and carry the fade on from the kept volume.
  Step(0.1f);
  EXPECT_TRUE(Music()->isPlaying());
  EXPECT_GT(Music()->volume(), volume);
}

TEST_F(AudioManagerTest, TracksEndAsTheModeSays) {
  struct Case {
    const char* name;
    BgmMode mode;
    const char* start;
    std::vector<const char*> then;  // the tracks that follow, in order; empty: music stops
  };
  // The album is t1, t2. Starting at t2 therefore tests the end of the album: AlbumLoop goes back
  // to t1 and AlbumOnce stops. Starting AlbumOnce at t1 tests the step to t2.
  const Case cases[] = {
      {"single once stops", BgmMode::SingleOnce, "t1", {}},
      {"single loop restarts", BgmMode::SingleLoop, "t1", {"t1"}},
      {"album loop wraps", BgmMode::AlbumLoop, "t2", {"t1"}},
      {"album once stops at the end", BgmMode::AlbumOnce, "t2", {}},
      {"album once goes on", BgmMode::AlbumOnce, "t1", {"t2"}},
  };
  Tracks({{"t1", 3}, {"t2", 3}});
  AudioManager* m = Manager();
  AudioManager::AddAlbum("al", {"t1", "t2"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioManager::PlayBgm(c.start, "al", c.mode);
    // A looping case leaves its track sounding when it ends, so the next request first has to fade
    // that out. Waiting for the clip's name as well as isPlaying keeps the old track from being
    // taken for the new one.
    StepUntil([&] { return Music()->isPlaying() && Music()->clip()->name() == c.start; });
    ASSERT_TRUE(Music()->isPlaying());
    StepUntil([&] { return !Music()->isPlaying(); });  // the track ends by itself
    for (const char* next : c.then) {
      StepUntil([&] { return Music()->isPlaying(); });
      ASSERT_TRUE(Music()->isPlaying());
      EXPECT_EQ(Music()->clip()->name(), next);
    }
    if (c.then.empty()) {
      // Two seconds without music show that no further track is started, beyond the short gap
      // there may be between tracks.
      Step(0.1f, 20);
      EXPECT_FALSE(Music()->isPlaying());
      EXPECT_FALSE(m->mCurBgm);
      EXPECT_FALSE(m->enabled()) << "idle: the manager switches itself off";
    }
  }
}

TEST_F(AudioManagerTest, AClipOfAnotherNameIsSkipped) {
  Tracks({{"t1", 5}});
  AudioManager* m = Manager();
  AudioManager::PlayBgm("T1");  // the entry is "t1": the clip's name does not match
  StepUntil([&] { return m->mBgmStatus == AudioManager::BGM_ST_LOAD; });
  StepUntil([&] { return m->mBgmStatus != AudioManager::BGM_ST_LOAD; });
  EXPECT_TRUE(Logged(LogType::Warning, "] not match current: [T1]")) << "clip names compare exactly";
  EXPECT_FALSE(m->mCurBgm);
  EXPECT_FALSE(Music()->isPlaying());

  // The album's single track cannot be loaded, and under AlbumLoop the track after it is the same
  // one. The manager gives up with an error instead of asking for it again without end.
  AudioManager::AddAlbum("one", {"missing"});
  AudioManager::PlayAlbum("one", BgmMode::AlbumLoop);
  StepUntil([&] { return !m->mCurBgm; });
  EXPECT_TRUE(Logged(LogType::Warning, "Load Bgm: [null] not match current: [missing]"));
  EXPECT_TRUE(Logged(LogType::Error, "Load Bgm failed and can not change next bgm, bgm force stoped"));
}

TEST_F(AudioManagerTest, RequestsAndAlbumsRefuseBadArgumentsWithTheirTexts) {
  struct Case {
    std::function<void()> call;
    LogType type;
    const char* text;
  };
  const Case before[] = {
      {[] { AudioManager::PlayBgm("x"); }, LogType::Error,
       "AudioManager not init, you must Invoke AudioManager.Init() first!"},
      {[] { AudioManager::Quite(3); }, LogType::Error,
       "AudioManager not init, you must Invoke AudioManager.Init() first!"},
  };
  for (const Case& c : before) {
    // The log is emptied before each call because cases can share a text: both of these expect the
    // same message, and the first would otherwise satisfy the second.
    log_.clear();
    c.call();
    EXPECT_TRUE(Logged(c.type, c.text)) << c.text;
  }
  Manager();
  AudioManager::AddAlbum("al", {"a"});
  // Refusals differ in severity: an unknown album is a warning from PlayBgm but an error from
  // PlayAlbum. A second "al" is refused, so the album added above keeps its track "a".
  const Case cases[] = {
      {[] { AudioManager::AddAlbum("", {"a"}); }, LogType::Error,
       "AudioManager.AddAlbum(name, bgms) the arg name can not be null or empty!"},
      {[] { AudioManager::AddAlbum("x", {}); }, LogType::Error,
       "AudioManager.AddAlbum(name, bgms) the arg bgms can not be null or empty!"},
      {[] { AudioManager::AddAlbum("al", {"b"}); }, LogType::Error,
       "AudioManager.AddAlbum(name, bgms) the name of album already exists!"},
      {[] { AudioManager::AddAlbum("blank", {"", ""}); }, LogType::Error,
       "AudioManager.AddAlbum(name, bgms) the element of arg bgms is all empty!"},
      {[] { AudioManager::PlayBgm(""); }, LogType::Error,
       "AudioManager.PlayBgm(bgmName, mode) the arg bgmName can not be null or empty!"},
      {[] { AudioManager::PlayBgm("", "al"); }, LogType::Error,
       "AudioManager.PlayBgm(bgmName, albumName, mode) the arg bgmName can not be null or empty!"},
      {[] { AudioManager::PlayBgm("a", "nope"); }, LogType::Warning,
       "AudioManager.PlayBgm(bgmName, albumName, mode) the album[nope] not exists!"},
      {[] { AudioManager::PlayAlbum(""); }, LogType::Error,
       "AudioManager.PlayAlbum(albumName, mode) the arg albumName can not be null or empty!"},
      {[] { AudioManager::PlayAlbum("nope"); }, LogType::Error,
       "AudioManager.PlayAlbum(albumName, mode) the album[nope] not exists!"},
  };
  for (const Case& c : cases) {
    log_.clear();
    c.call();
    EXPECT_TRUE(Logged(c.type, c.text)) << c.text;
  }
  // An album whose names are all empty is not registered at all.
  EXPECT_FALSE(AudioManager::FindAlbum("blank"));
  // SearchAlbum looks for an album by a track in it, FindAlbum by the album's own name. Here "A"
  // matches track "a" of "al".
  EXPECT_EQ(AudioManager::SearchAlbum("A"), AudioManager::FindAlbum("al")) << "albums ignore case";
  EXPECT_FALSE(AudioManager::SearchAlbum(""));
}

TEST_F(AudioManagerTest, QuiteRunsOnRealTimeEvenAtTimeScaleZero) {
  AudioManager* m = Manager();
  engine::Time::set_timeScale(0);
  AudioManager::Quite(3);
  EXPECT_TRUE(engine::AudioListener::pause());
  EXPECT_TRUE(m->enabled());
  // Five frames of 0.5 s make 2.5 s, short of the 3 s asked for. The sixth reaches 3.0 exactly,
  // and the end counts as over, so the pause is lifted in that frame.
  Step(0.5f, 5);
  EXPECT_TRUE(engine::AudioListener::pause());
  EXPECT_TRUE(m->enabled()) << "a pending quiet period keeps the manager on";
  Step(0.5f, 1);  // lands on the end exactly
  EXPECT_FALSE(engine::AudioListener::pause());
  EXPECT_FALSE(m->enabled());
  engine::Time::set_timeScale(1);
  AudioManager::Quite(3);
  // A length of 0 ends the pending quiet period at once, without waiting for a frame.
  AudioManager::Quite(0);
  EXPECT_FALSE(engine::AudioListener::pause());
}

TEST_F(AudioManagerTest, AMissingMusicSourceIsSoughtAtMostEveryTenSeconds) {
  AudioManager* m = Manager();
  ASSERT_TRUE(Music());
  // Destroyed immediately, not at the end of a frame, so the sources are already gone when PlayBgm
  // is called.
  engine::DestroyImmediate(camera_->gameObject());  // the listener and both sources go
  log_.clear();
  // The request gives the manager work that needs a music source. Thirty frames of one second,
  // with one search every ten seconds, log the missing listener 3 times.
  AudioManager::PlayBgm("x");
  Step(1.0f, 30);
  EXPECT_EQ(CountLogged("AudioManager need [AudioListener], But the scene not contain!"), 3);
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Camera2");
  go->AddComponent<engine::Camera>();
  // The new camera is noticed at the next search, not at once; 20 frames of one second are enough
  // to cover the ten-second wait.
  StepUntil([&] { return Music() != nullptr; }, 1.0f, 20);
  ASSERT_TRUE(Music());
  EXPECT_EQ(AudioManager::listener()->gameObject(), go.Get()) << "any camera when there is no main one";
  EXPECT_GT(m->mCheckBgmSourceTime, 0);
}

TEST_F(AudioManagerTest, ConfiguredAlbumsAreTrimmedAndReplaceThoseOfTheirName) {
  InitManager();
  // Albums are kept for the whole class, so they can be added before there is an instance.
  AudioManager::AddAlbum("al", {"old"});
  AudioManager::AddAlbum("keep", {"k"});
  // Init is called directly instead of through Manager(), because mAlbums has to be filled before
  // the first frame, in which the start-up reads it.
  AudioManager* m = AudioManager::Init();
  m->mAlbums = {Album("al", {"", "x", ""}), Album("new", {"n"})};
  Step();  // the start-up
  ASSERT_TRUE(AudioManager::FindAlbum("al"));
  // The configured "al" replaces the one added earlier and loses its empty names, whereas AddAlbum
  // would have refused a name already in use. "keep" is not in the configuration and survives.
  EXPECT_EQ(AudioManager::FindAlbum("al")->bgms, (std::vector<std::string>{"x"}));
  EXPECT_TRUE(AudioManager::FindAlbum("keep"));
  EXPECT_EQ(AudioManager::SearchAlbum("n"), AudioManager::FindAlbum("new"));
}

TEST(AlbumRules, NextRandomAndGet) {
  const Album album("al", {"a", "B", "c"});
  struct Case {
    const char* bgm;
    bool loop;
    std::optional<std::string> next;
  };
  // Names match without regard to case, so "b" finds "B" and gives "c". After the last track,
  // looping wraps to "a" and otherwise there is no next. An unknown or empty name acts as if
  // nothing had been played yet: looping gives the first track, and without it there is none.
  const Case cases[] = {
      {"a", false, "B"}, {"b", true, "c"},  {"c", true, "a"},     {"c", false, std::nullopt},
      {"x", true, "a"},  {"x", false, std::nullopt}, {"", true, "a"}, {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bgm) + (c.loop ? " loop" : ""));
    EXPECT_EQ(album.GetNext(c.bgm, c.loop), c.next);
  }
  const Album one("one", {"only"});
  EXPECT_EQ(one.GetNext("only", true), "only");
  EXPECT_EQ(one.GetNext("only", false), std::nullopt);
  EXPECT_EQ(one.GetRandom(), "only");
  EXPECT_EQ(Album().GetRandom(), std::nullopt);
  // Get clamps its index to the album: -4 becomes 0 and 9 becomes 2.
  EXPECT_EQ(album.Get(-4), "a");
  EXPECT_EQ(album.Get(9), "c");
  EXPECT_TRUE(album.Contains("C"));
  EXPECT_FALSE(album.Contains(""));
  engine::Random::InitState(7);
  std::vector<std::string> first;
  // Dereferencing is fine here because the album has tracks; an empty one gives no value.
  // Resetting the same seed must repeat all eight picks, which ties GetRandom to the engine's
  // random generator.
  for (int i = 0; i < 8; ++i) first.push_back(*album.GetRandom());
  engine::Random::InitState(7);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(*album.GetRandom(), first[static_cast<size_t>(i)]) << "seeded";
  Album trimmed("t", {"", "x", "", "y"});
  // Removes the empty names and keeps the others in their order.
  trimmed.TrimEmpty();
  EXPECT_EQ(trimmed.bgms, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace orlith::test
