/*
 * Holds the playback state that the mixer reads and moves on; no sound is made here. Play fills
 * main_ and PlayOneShot appends to oneShots_, both only while the source is active and enabled.
 * OnEnable puts the source on the mixer's list, and OnDisable takes it off and clears both.
 */
#include "platform/engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/audio/detail/sources.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(AudioSource, "Engine.AudioSource", "Engine.AudioModule")

ENGINE_REFLECT(AudioSource) {
  r.Property("clip", &AudioSource::clip, &AudioSource::set_clip);
  r.Property("volume", &AudioSource::volume, &AudioSource::set_volume);
  r.Property("pitch", &AudioSource::pitch, &AudioSource::set_pitch);
  r.Property("priority", &AudioSource::priority, &AudioSource::set_priority);
  r.Property("isPlaying", &AudioSource::isPlaying);
  r.Method("Play", &AudioSource::Play);
  r.Method("Stop", &AudioSource::Stop);
  r.Method("PlayOneShot", static_cast<void (AudioSource::*)(Ref<AudioClip>)>(&AudioSource::PlayOneShot));
  r.Method("PlayOneShot", static_cast<void (AudioSource::*)(Ref<AudioClip>, float)>(&AudioSource::PlayOneShot));
}

void AudioSource::set_clip(Ref<AudioClip> clip) {
  // Setting the same clip again lets it play on. One-shots continue either way.
  if (clip == clip_) return;
  clip_ = std::move(clip);
  playing_ = false;
  main_ = {};
}

void AudioSource::set_volume(float volume) {
  // The finite test comes first because clamp would let NaN through; infinity gives 0, not 1.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::set_pitch(float pitch) { pitch_ = std::isfinite(pitch) && pitch > 0 ? pitch : 0.0f; }

void AudioSource::set_priority(int32_t priority) { priority_ = std::clamp(priority, 0, 256); }

void AudioSource::Play() {
  if (!clip_.Live() || !isActiveAndEnabled()) return;
  // A new serial makes a restarted clip the latest among equal priorities.
  main_ = detail::VoiceState{clip_, 0, 1, -1, detail::NextVoiceSerial()};
  playing_ = true;
}

void AudioSource::Stop() {
  playing_ = false;
  main_ = {};
  oneShots_.clear();
}

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) {
  if (!clip.Live() || !isActiveAndEnabled()) return;
  // No upper limit: a scale of 2 doubles the gain, and the mixer clamps only the sum.
  const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
  oneShots_.push_back(detail::VoiceState{std::move(clip), 0, scale, -1, detail::NextVoiceSerial()});
}

void AudioSource::OnEnable() {
  detail::EnsureAudioSession();
  detail::EnabledAudioSources().push_back(this);
}

void AudioSource::OnDisable() {
  auto& list = detail::EnabledAudioSources();
  // The list holds raw pointers, so a source must leave it before it is destroyed.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  Stop();
}

void AudioSource::ReleaseHeld() {
  clip_ = nullptr;
  Stop();
  Behaviour::ReleaseHeld();
}

}  // namespace engine
