/*
 * Plays music and sound effects over process-wide state: settings, albums, the listener and two
 * sources live in one static record, while the wanted track and fade status live on the manager
 * instance. A music request ends in Play, which stores the track and enables the instance. Step
 * then moves through the states frame by frame (steady, out, load, in) and switches the instance
 * off when no track is wanted and no quiet period is running. Effects skip the state machine and
 * go straight to their source. Start has to run first to read the preferences and connect the
 * sources.
 */
#include "audio/audio_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/core/asset_manager.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AudioManager, "Orlith.AudioManager", "Orlith.Core")

namespace {

constexpr const char* kNotInit = "AudioManager not init, you must Invoke AudioManager.Init() first!";

// Shared by the static functions and the instance's Step. The sources are references that can go
// dead with their scene objects, so users fetch them with Get() and test the result.
struct Statics {
  bool bgmMute = false;
  float bgmVolume = 1;
  bool soeMute = false;
  float soeVolume = 1;
  // Real time at which the quiet period ends; 0 means none is running.
  double quite = 0;
  engine::Ref<engine::AudioListener> listener;
  engine::Ref<engine::AudioSource> bgmSource, soeSource;
  // Registration order; names compare exactly.
  std::vector<std::shared_ptr<Album>> albums;
  // Start time of the repeat guard, which applies only to lastSoeClip. A different clip passes at
  // once and takes over both fields.
  double lastSoeTimestamp = 0;
  engine::Ref<engine::AudioClip> lastSoeClip;
  engine::Event<> onBgm, onSoe;
};

Statics& S() {
  // Allocated once and never deleted, so the record stays reachable even from code that runs
  // during static destruction.
  static auto* s = new Statics();
  return *s;
}

double Now() { return engine::Time::realtimeSinceStartup(); }

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The music source plays only while music is on and audible, so a mute kept in the
// preferences holds after a restart too.
void ApplyBgmEnabled() {
  if (engine::AudioSource* src = S().bgmSource.Get()) src->set_enabled(!S().bgmMute && S().bgmVolume > 0);
}

bool Usable(const engine::Behaviour* b) { return b && b->isActiveAndEnabled(); }

std::string ClipName(const engine::AudioClip* clip) { return clip ? clip->name() : "null"; }

// Adds an album, or replaces the one of exactly the same name at its old position, so the search
// order stays. Replacing swaps the pointer and leaves the old Album untouched: a manager that
// holds it in mCurAlbum goes on with the old track list.
void StoreAlbum(Album album) {
  auto& list = S().albums;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a->name == album.name; });
  auto stored = std::make_shared<Album>(std::move(album));
  if (it != list.end()) {
    *it = std::move(stored);
  } else {
    list.push_back(std::move(stored));
  }
}

// Both roles share this discovery; `other` is the other role's source.
void CheckSource(engine::AudioSource* given, engine::Ref<engine::AudioSource>& stored,
                 const engine::Ref<engine::AudioSource>& other, bool effects) {
  AudioManager::CheckListener();
  engine::Ref<engine::AudioSource> chosen;
  if (given) {
    // The source already in use must be caught here, or the next line would destroy the very
    // component being assigned.
    if (stored.Raw() == given && stored.Live()) return;
    if (engine::AudioSource* old = stored.Get()) engine::Destroy(old);
    chosen = engine::Ref<engine::AudioSource>(given);
  } else {
    if (stored.Live()) return;
    engine::AudioListener* listener = S().listener.Get();
    // Without a listener there is no object to search or to add a source to, so the role stays
    // empty and a later call can try again.
    if (!listener) return;
    engine::GameObject* go = listener->gameObject();
    std::vector<engine::Ref<engine::Component>> found;
    go->GetComponents(engine::AudioSource::StaticType(), found);
    for (const engine::Ref<engine::Component>& c : found) {
      // Skips the source the other role already uses. Sharing one would let music fades change the
      // volume of effects, and StopSoe stop the music.
      if (c.Live() && c.Raw() != other.Raw()) {
        chosen = engine::RefCast<engine::AudioSource>(c);
        break;
      }
    }
    if (!chosen.Live()) chosen = go->AddComponent<engine::AudioSource>();
  }
  stored = chosen;
  if (effects && chosen.Live()) chosen->set_priority(AudioManager::kSoePriority);
}

}  // namespace

// ---- settings

bool AudioManager::bgmMute() { return S().bgmMute; }
float AudioManager::bgmVolume() { return S().bgmVolume; }
bool AudioManager::soeMute() { return S().soeMute; }
float AudioManager::soeVolume() { return S().soeVolume; }
engine::Event<>& AudioManager::onBgmVolumeChange() { return S().onBgm; }
engine::Event<>& AudioManager::onSoeVolumeChange() { return S().onSoe; }

// The flag changes before ApplyBgmEnabled reads it, and the event comes last so that handlers see
// the new state everywhere.
void AudioManager::set_bgmMute(bool mute) {
  Statics& s = S();
  if (mute == s.bgmMute) return;
  s.bgmMute = mute;
  engine::PlayerPrefs::SetInt(FN_BGM_MUTE, mute ? 1 : 0);
  ApplyBgmEnabled();
  // Unmuting wakes the instance so that Step can resume the current track. With the source enabled
  // and no track wanted, Step turns it off again.
  if (AudioManager* m = Instance()) m->set_enabled(!mute);
  s.onBgm.Raise();
}

void AudioManager::set_bgmVolume(float volume) {
  Statics& s = S();
  volume = Clamp01(volume);
  // Compared after clamping, so a call with 1.5 while 1 is stored writes no preference and raises
  // no event.
  if (volume == s.bgmVolume) return;
  s.bgmVolume = volume;
  engine::PlayerPrefs::SetFloat(FN_BGM_VOL, volume);
  ApplyBgmEnabled();
  AudioManager* m = Instance();
  if (!m) return;
  m->set_enabled(volume > 0);
  // Only the steady state takes the volume at once. During a fade-in Step is already heading for
  // bgmVolume, and a fade-out is on its way to 0, so setting it here would make the fade jump.
  if (engine::AudioSource* src = s.bgmSource.Get(); src && m->mBgmStatus == BGM_ST_DEF) src->set_volume(volume);
  s.onBgm.Raise();
}

// Leaves the effects source alone: PlaySoe tests the flag for each new effect, and StopSoe is what
// ends one that is already sounding.
void AudioManager::set_soeMute(bool mute) {
  Statics& s = S();
  if (mute == s.soeMute) return;
  s.soeMute = mute;
  engine::PlayerPrefs::SetInt(FN_SOE_MUTE, mute ? 1 : 0);
  s.onSoe.Raise();
}

void AudioManager::set_soeVolume(float volume) {
  Statics& s = S();
  volume = Clamp01(volume);
  if (volume == s.soeVolume) return;
  s.soeVolume = volume;
  engine::PlayerPrefs::SetFloat(FN_SOE_VOL, volume);
  s.onSoe.Raise();
}

// ---- effects

void AudioManager::Quite(float time) {
  // Starts or ends a quiet period. A second call with a positive time replaces the end time
  // instead of adding to it.
  Statics& s = S();
  if (time > 0) {
    AudioManager* m = Instance();
    if (!m) {
      engine::Log::Error(kNotInit);
      return;
    }
    s.quite = Now() + time;
    engine::AudioListener::set_pause(true);
    // Step is what lifts the pause, and an idle manager is disabled, so it has to be woken here or
    // the listener would stay paused.
    m->set_enabled(true);
  } else {
    s.quite = 0;
    engine::AudioListener::set_pause(false);
  }
}

void AudioManager::PlaySoe(std::string_view name, float volume, float pitch) {
  PlaySoe(AssetManager::LoadAudioClip(name), volume, pitch);
}

// Tests run in a fixed order: mute, repeat guard, volume, then source. A muted call returns before
// anything is recorded, so it does not arm the guard.
void AudioManager::PlaySoe(engine::Ref<engine::AudioClip> clip, float volume, float pitch) {
  Statics& s = S();
  if (s.soeMute) return;
  const double now = Now();
  // With a clip recorded at 10.00, the same clip at 10.03 is dropped and at 10.06 passes. A
  // dropped call does not move the timestamp, so a steady stream of calls still gets through about
  // every 0.05 s.
  if (clip.Live() && clip == s.lastSoeClip && now < s.lastSoeTimestamp + kSoeRepeatGuard) return;
  // Recorded before the volume test, so a call too quiet to play still arms the guard.
  s.lastSoeClip = clip;
  s.lastSoeTimestamp = now;
  // The product of both volumes counts: 0.5 * 0.01 = 0.005 is dropped. The negated test also drops
  // a NaN volume, for which every comparison is false.
  if (!clip.Live() || !(s.soeVolume * volume > 0.01f)) return;
  // Finds the source again if it is gone, for example after a scene change destroyed it. It can
  // still be missing when there is no listener, hence the test below.
  CheckSoeSource(nullptr);
  engine::AudioSource* src = s.soeSource.Get();
  if (!Usable(s.listener.Get()) || !src || !src->enabled()) return;
  src->set_pitch(pitch);
  src->PlayOneShot(clip, s.soeVolume * volume);
}

void AudioManager::StopSoe() {
  Statics& s = S();
  engine::AudioSource* src = s.soeSource.Get();
  if (!Usable(s.listener.Get()) || !src || !src->enabled()) return;
  src->Stop();
}

// ---- albums and music requests

void AudioManager::AddAlbum(std::string_view name, std::vector<std::string> bgms) {
  if (name.empty()) {
    engine::Log::Error("AudioManager.AddAlbum(name, bgms) the arg name can not be null or empty!");
    return;
  }
  if (bgms.empty()) {
    engine::Log::Error("AudioManager.AddAlbum(name, bgms) the arg bgms can not be null or empty!");
    return;
  }
  // Refuses a name that is already taken, unlike Start, whose configured albums replace one of the
  // same name through StoreAlbum.
  if (FindAlbum(name)) {
    engine::Log::Error("AudioManager.AddAlbum(name, bgms) the name of album already exists!");
    return;
  }
  Album album(std::string(name), std::move(bgms));
  album.TrimEmpty();
  // Tested again after trimming, since a list holding only empty names passes the earlier size
  // test.
  if (album.empty()) {
    engine::Log::Error("AudioManager.AddAlbum(name, bgms) the element of arg bgms is all empty!");
    return;
  }
  StoreAlbum(std::move(album));
}

// The shared pointer keeps the album alive for the caller even if StoreAlbum later replaces the
// entry.
std::shared_ptr<const Album> AudioManager::FindAlbum(std::string_view albumName) {
  for (const auto& a : S().albums) {
    if (a->name == albumName) return a;
  }
  return nullptr;
}

std::shared_ptr<const Album> AudioManager::SearchAlbum(std::string_view bgmName) {
  if (bgmName.empty()) return nullptr;
  for (const auto& a : S().albums) {
    if (a->Contains(bgmName)) return a;
  }
  return nullptr;
}

void AudioManager::PlayBgm(std::string_view bgmName, BgmMode mode) {
  if (bgmName.empty()) {
    engine::Log::Error("AudioManager.PlayBgm(bgmName, mode) the arg bgmName can not be null or empty!");
    return;
  }
  AudioManager* m = Instance();
  if (!m) {
    engine::Log::Error(kNotInit);
    return;
  }
  // The track may be in no album. The null album then makes GetNextBgm return nothing, so the
  // album modes stop after this track.
  m->Play(bgmName, SearchAlbum(bgmName), mode);
}

void AudioManager::PlayBgm(std::string_view bgmName, std::string_view albumName, BgmMode mode) {
  if (bgmName.empty()) {
    engine::Log::Error("AudioManager.PlayBgm(bgmName, albumName, mode) the arg bgmName can not be null or empty!");
    return;
  }
  AudioManager* m = Instance();
  if (!m) {
    engine::Log::Error(kNotInit);
    return;
  }
  if (albumName.empty()) {
    m->Play(bgmName, nullptr, mode);
    return;
  }
  std::shared_ptr<const Album> album = FindAlbum(albumName);
  // An unknown album is only a warning: the track still plays, with no album to go on from.
  // PlayAlbum has to refuse instead, because it takes its first track from the album.
  if (!album) {
    engine::Log::Warning("AudioManager.PlayBgm(bgmName, albumName, mode) the album[" + std::string(albumName) +
                         "] not exists!");
  }
  m->Play(bgmName, album, mode);
}

void AudioManager::PlayAlbum(std::string_view albumName, BgmMode mode) {
  if (albumName.empty()) {
    engine::Log::Error("AudioManager.PlayAlbum(albumName, mode) the arg albumName can not be null or empty!");
    return;
  }
  AudioManager* m = Instance();
  if (!m) {
    engine::Log::Error(kNotInit);
    return;
  }
  std::shared_ptr<const Album> album = FindAlbum(albumName);
  if (!album) {
    engine::Log::Error("AudioManager.PlayAlbum(albumName, mode) the album[" + std::string(albumName) +
                       "] not exists!");
    return;
  }
  // Start stores configured albums without an emptiness test, so an empty one can be found here,
  // and Get(0) would have no track to give.
  if (album->empty()) {
    engine::Log::Error("AudioManager.PlayAlbum(albumName, mode) the album[" + std::string(albumName) +
                       "] is empty!");
    return;
  }
  // The first track opens the album in every mode; AlbumRandom picks at random only from the
  // second track on.
  m->Play(*album->Get(0), album, mode);
}

// Only records the request. Resetting the status to BGM_ST_DEF abandons a running fade or load,
// and the next Step compares the new name with the clip in the source to decide whether a change
// is needed.
void AudioManager::Play(std::string_view bgm, std::shared_ptr<const Album> album, BgmMode mode) {
  if (bgm.empty()) {
    engine::Log::Error("AudioManager play bgm then name can not be null or empty");
    return;
  }
  mCurBgm = std::string(bgm);
  mBgmMode = mode;
  mCurAlbum = std::move(album);
  mBgmStatus = BGM_ST_DEF;
  set_enabled(true);
}

// Gives the track that follows mCurBgm, or nothing if the music should end. SingleLoop also gets
// nothing here: Step repeats the clip itself and asks this function only when that track failed to
// load.
std::optional<std::string> AudioManager::GetNextBgm() const {
  if (!mCurAlbum) return std::nullopt;
  const std::string cur = mCurBgm.value_or("");
  switch (mBgmMode) {
    case BgmMode::AlbumOnce: return mCurAlbum->GetNext(cur, false);
    case BgmMode::AlbumLoop: return mCurAlbum->GetNext(cur, true);
    case BgmMode::AlbumRandom: return mCurAlbum->GetRandom();
    default: return std::nullopt;
  }
}

// ---- discovery

engine::AudioListener* AudioManager::listener() { return S().listener.Get(); }
engine::AudioSource* AudioManager::bgmSource() { return S().bgmSource.Get(); }
engine::AudioSource* AudioManager::soeSource() { return S().soeSource.Get(); }

void AudioManager::CheckListener() {
  Statics& s = S();
  // A listener that is alive but inactive does not pass, so an active one elsewhere in the scene
  // can take over. If none is found, the live one is kept and no second listener is added.
  if (Usable(s.listener.Get())) return;
  for (const auto& l : engine::FindObjectsOfType<engine::AudioListener>()) {
    if (Usable(l.Get())) {
      s.listener = l;
      break;
    }
  }
  if (s.listener.Live()) return;
  // Last resort: put a listener on the main camera, or on any camera found if there is no main
  // one.
  engine::Ref<engine::Camera> camera = engine::Camera::main();
  if (!camera.Live()) camera = engine::FindObjectOfType<engine::Camera>();
  if (camera.Live()) s.listener = camera->gameObject()->AddComponent<engine::AudioListener>();
  if (!s.listener.Live()) engine::Log::Warning("AudioManager need [AudioListener], But the scene not contain!");
}

void AudioManager::CheckBgmSource(engine::AudioSource* source) {
  CheckSource(source, S().bgmSource, S().soeSource, false);
}

void AudioManager::CheckSoeSource(engine::AudioSource* source) {
  CheckSource(source, S().soeSource, S().bgmSource, true);
}

// ---- loader

void AudioManager::OnAssetAdd(Asset* asset) { mBgmClipAsset = engine::Ref<Asset>(asset); }

// True only for the asset the manager holds now, and only on the current instance. Once another
// track is requested from the loader, the earlier asset no longer counts.
bool AudioManager::Contains(const Asset* asset) const {
  return asset && mBgmClipAsset.Raw() == asset && Instance() == this;
}

// ---- frames

void AudioManager::Start() {
  // A second instance must not overwrite the shared settings and sources.
  if (Instance() != this) return;
  Statics& s = S();
  // The current value is the default, so a missing preference changes nothing. Only a stored 1
  // means muted.
  s.bgmMute = engine::PlayerPrefs::GetInt(FN_BGM_MUTE, s.bgmMute ? 1 : 0) == 1;
  s.soeMute = engine::PlayerPrefs::GetInt(FN_SOE_MUTE, s.soeMute ? 1 : 0) == 1;
  // The store holds any float (an older build, a hand edit): clamped as the setters
  // clamp, so a stored 5 is not an effect five times too loud.
  s.bgmVolume = Clamp01(engine::PlayerPrefs::GetFloat(FN_BGM_VOL, s.bgmVolume));
  s.soeVolume = Clamp01(engine::PlayerPrefs::GetFloat(FN_SOE_VOL, s.soeVolume));
  for (Album& album : mAlbums) {
    album.TrimEmpty();
    StoreAlbum(album);
  }
  // Effects choose first: if neither source is configured and the listener's object has two,
  // effects take the first and music the second.
  CheckSoeSource(mSoeSource.Get());
  CheckBgmSource(mBgmSource.Get());
  // Needs both the loaded settings and the music source, so it follows them. The manager then
  // sleeps until a request enables it.
  ApplyBgmEnabled();
  set_enabled(false);
}

void AudioManager::Update() { Step(); }

// The asset holds this loader's memory while it waits; letting go here ends that
// loop when the manager is destroyed.
void AudioManager::ReleaseHeld() {
  mBgmClipAsset = nullptr;
  mBgmSource = nullptr;
  mSoeSource = nullptr;
  mCurAlbum.reset();
  mAlbums.clear();
  CoreModule<AudioManager>::ReleaseHeld();
}

void AudioManager::Step() {
  Statics& s = S();
  const double now = Now();
  // Over at its end time, not only after it: the idle test below keeps the manager
  // on only while the end is still ahead, so a frame that lands on the end exactly
  // would otherwise switch it off with the listener still paused.
  if (s.quite > 0 && s.quite <= now) {
    engine::AudioListener::set_pause(false);
    s.quite = 0;
  }
  engine::AudioSource* src = s.bgmSource.Get();
  if (!src) {
    // The retry time starts at 0, so the first look is immediate. A look at 42 s sets it to 52,
    // which keeps the scene search from running every frame while no source exists.
    if (mCheckBgmSourceTime < now) {
      mCheckBgmSourceTime = now + kBgmSourceRetry;
      CheckBgmSource(nullptr);
      ApplyBgmEnabled();
    }
    return;
  }
  // Muted or silent music freezes the state machine where it is. The quiet period is handled above
  // this return, so it still ends on time.
  if (!src->enabled()) return;
  const float dt = engine::Time::unscaledDeltaTime();
  const engine::AudioClip* clip = src->clip().Get();
  // True if the source holds the wanted track, playing or not. Wanted but not playing means the
  // track has finished; not wanted means another one was requested.
  const bool wanted = clip && mCurBgm && clip->name() == *mCurBgm;
  switch (mBgmStatus) {
    case BGM_ST_DEF: {
      if (!mCurBgm) {
        if (src->isPlaying()) src->Stop();
        // Stays enabled through a quiet period even without music, because only a later Step can
        // lift the pause.
        if (!(s.quite > 0 && s.quite > now)) set_enabled(false);
        return;
      }
      if (wanted && src->isPlaying()) return;
      mBgmStatus = BGM_ST_OUT;
      return;
    }
    case BGM_ST_OUT: {
      if (src->isPlaying() && src->volume() > 0) {
        // At 0.4 per second a fade from 1 takes 2.5 s, and one from 0.5 takes 1.25 s. A finished
        // track is not playing and skips the fade.
        src->set_volume(src->volume() - kFadeRate * dt);
        return;
      }
      src->set_volume(0);
      src->Stop();
      // The track ran out by itself: repeat it or move on. After a new request this is false, and
      // mCurBgm already names the track to load.
      if (wanted) {
        if (mBgmMode == BgmMode::SingleLoop) {
          mBgmStatus = BGM_ST_IN;
          return;
        }
        mCurBgm = GetNextBgm();
      }
      if (!mCurBgm || mCurBgm->empty()) {
        mCurBgm.reset();
        mBgmStatus = BGM_ST_DEF;
        return;
      }
      // An asset already held under that name is reused, for instance when a request for the same
      // track interrupted its loading.
      if (!(mBgmClipAsset.Live() && mBgmClipAsset->name() == *mCurBgm)) {
        mBgmClipAsset = AssetManager::LoadAssetAsync(*mCurBgm, this);
      }
      mBgmStatus = BGM_ST_LOAD;
      return;
    }
    case BGM_ST_LOAD: {
      const std::string cur = mCurBgm.value_or("");
      if (!mBgmClipAsset.Live() || mBgmClipAsset->name() != cur) {
        // The request is kept: mCurBgm is unchanged, so the steady state sends it round through
        // fade-out and loading again.
        mBgmStatus = BGM_ST_DEF;
        engine::Log::Warning("Load Bgm Asset : [" + (mBgmClipAsset.Live() ? mBgmClipAsset->name() : "null") +
                             "] not match current: [" + cur + "]");
        return;
      }
      if (!mBgmClipAsset->isDone()) return;
      engine::Ref<engine::AudioClip> loaded = mBgmClipAsset->audio();
      if (!loaded.Live() || loaded->name() != cur) {
        engine::Log::Warning("Load Bgm: [" + ClipName(loaded.Get()) + "] not match current: [" + cur + "]");
        std::optional<std::string> next = GetNextBgm();
        // The same name again would fail in an endless loop, so the music stops. An empty result
        // differs from the current name and takes the other branch, which leaves nothing wanted
        // and lets the manager go idle.
        if (next == mCurBgm) {
          mCurBgm.reset();
          engine::Log::Error("Load Bgm failed and can not change next bgm, bgm force stoped");
        } else {
          mCurBgm = std::move(next);
        }
        mBgmStatus = BGM_ST_DEF;
        return;
      }
      src->set_clip(loaded);
      mBgmStatus = BGM_ST_IN;
      return;
    }
    case BGM_ST_IN: {
      // Starts at volume 0, set at the end of the fade-out, both for a new clip and for a
      // SingleLoop repeat.
      if (!src->isPlaying()) src->Play();
      if (src->volume() < s.bgmVolume) {
        src->set_volume(src->volume() + kFadeRate * dt);
      } else {
        // The last step can overshoot by up to kFadeRate * dt, so the exact setting is written
        // before the state becomes steady.
        src->set_volume(s.bgmVolume);
        mBgmStatus = BGM_ST_DEF;
      }
      return;
    }
    default: mBgmStatus = BGM_ST_DEF; return;
  }
}

// Resets the shared record only; a living instance keeps its own track and status. Handlers are
// cleared first, and the fields are written directly, so no event is raised and no preference
// changes.
void detail::ResetAudioManager() {
  Statics& s = S();
  s.onBgm.Clear();
  s.onSoe.Clear();
  s.bgmMute = false;
  s.bgmVolume = 1;
  s.soeMute = false;
  s.soeVolume = 1;
  s.quite = 0;
  s.listener = nullptr;
  s.bgmSource = nullptr;
  s.soeSource = nullptr;
  s.albums.clear();
  s.lastSoeTimestamp = 0;
  s.lastSoeClip = nullptr;
  engine::AudioListener::set_pause(false);
}

}  // namespace orlith
