// audio/audio_manager.h
#pragma once
// AudioManager: background music and sound effects in one place. It owns the
// global sound settings (music and effect mute and volume, kept in the engine's
// preferences under "BGM", "BGM_VOL", "SOE", "SOE_VOL"), raises onBgmVolumeChange
// and onSoeVolumeChange after a setting changed, finds or makes the scene's audio
// listener and its two sources (music; effects at priority 50), keeps named albums
// of track names, and runs a per-frame state machine that fades the current track
// out over at most 2.5 s, loads the next one through the asset system and fades it
// in. Time is the real time since start-up and the unscaled frame time, so a time
// scale of 0 stops neither fades nor quiet periods.
//
// Settings, albums and the sources are process-wide (static); the music state
// lives on the module instance, which runs its frame step only while a request
// keeps it enabled. The manager never loops a source: a finished track is noticed
// because it no longer plays. Track names are asset names and compare exactly
// with the clip that loads (a track asked for in another letter case than its
// entry loads a clip of the entry's name and is skipped with the "not match
// current" warning); albums match track names ignoring case. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_interfaces.h"
#include "audio/album.h"
#include "core/core_module.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/audio/audio_listener.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/event.h"

namespace orlith {

enum class BgmMode : int32_t { SingleOnce = 0, SingleLoop = 1, AlbumOnce = 2, AlbumLoop = 3, AlbumRandom = 4 };

class AudioManager final : public CoreModule<AudioManager>, public IAssetLoader {
  ENGINE_SCRIPT(AudioManager, CoreModule<AudioManager>)

 public:
  using Album = orlith::Album;

  static constexpr int32_t BGM_ST_DEF = 0;   // steady or idle
  static constexpr int32_t BGM_ST_OUT = 1;   // fading out
  static constexpr int32_t BGM_ST_LOAD = 2;  // loading the wanted track
  static constexpr int32_t BGM_ST_IN = 3;    // fading in
  static constexpr std::string_view FN_BGM_MUTE = "BGM";
  static constexpr std::string_view FN_BGM_VOL = "BGM_VOL";
  static constexpr std::string_view FN_SOE_MUTE = "SOE";
  static constexpr std::string_view FN_SOE_VOL = "SOE_VOL";
  static constexpr int32_t kSoePriority = 50;
  static constexpr float kFadeRate = 0.4f;         // volume per second
  static constexpr double kSoeRepeatGuard = 0.05;  // the same effect again within this is dropped
  static constexpr double kBgmSourceRetry = 10;    // seconds between looks for a missing music source

  AudioManager() = default;

  // ---- settings (a setter of the stored value does nothing)
  static bool bgmMute();
  static void set_bgmMute(bool mute);
  static float bgmVolume();
  static void set_bgmVolume(float volume);  // clamped to 0..1
  static bool soeMute();
  static void set_soeMute(bool mute);
  static float soeVolume();
  static void set_soeVolume(float volume);  // clamped to 0..1
  static engine::Event<>& onBgmVolumeChange();
  static engine::Event<>& onSoeVolumeChange();

  // ---- effects
  // time > 0: pauses all sound for that many seconds of real time; <= 0 ends it.
  static void Quite(float time);
  static void PlaySoe(std::string_view name, float volume = 1, float pitch = 1);
  static void PlaySoe(engine::Ref<engine::AudioClip> clip, float volume = 1, float pitch = 1);
  static void StopSoe();

  // ---- music
  static void AddAlbum(std::string_view name, std::vector<std::string> bgms);
  static void PlayBgm(std::string_view bgmName, BgmMode mode = BgmMode::SingleLoop);
  static void PlayBgm(std::string_view bgmName, std::string_view albumName, BgmMode mode = BgmMode::AlbumLoop);
  static void PlayAlbum(std::string_view albumName, BgmMode mode = BgmMode::AlbumLoop);
  // The first album (in registration order) holding the track; none for "".
  static std::shared_ptr<const Album> SearchAlbum(std::string_view bgmName);
  static std::shared_ptr<const Album> FindAlbum(std::string_view albumName);

  // ---- discovery
  static void CheckListener();
  static void CheckBgmSource(engine::AudioSource* source);
  static void CheckSoeSource(engine::AudioSource* source);
  static engine::AudioListener* listener();
  static engine::AudioSource* bgmSource();
  static engine::AudioSource* soeSource();

  // ---- instance
  void Play(std::string_view bgm, std::shared_ptr<const Album> album, BgmMode mode);
  std::optional<std::string> GetNextBgm() const;

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset*) override {}
  bool Contains(const Asset* asset) const override;
  engine::Object* LoaderObject() override { return this; }

  // Configured on the component (empty when made at run time).
  engine::Ref<engine::AudioSource> mBgmSource, mSoeSource;
  std::vector<Album> mAlbums;

  // Music state (read by tests and tools).
  double mCheckBgmSourceTime = 0;
  int32_t mBgmStatus = BGM_ST_DEF;
  engine::Ref<Asset> mBgmClipAsset;
  BgmMode mBgmMode = BgmMode::SingleLoop;
  std::shared_ptr<const Album> mCurAlbum;
  std::optional<std::string> mCurBgm;

 protected:
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  void Step();
};

namespace detail {
// For tests: every setting, album, source and guard back to its first state.
void ResetAudioManager();
}  // namespace detail

}  // namespace orlith
