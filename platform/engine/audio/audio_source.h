// platform/engine/audio/audio_source.h
#pragma once
// AudioSource: plays one clip at a time (Play, Stop, isPlaying) and overlays any
// number of one-shot clips on it. The mixer (audio_mixer.h) turns each playing
// clip into a voice at the end of every frame; `isPlaying` turns false once the
// mixer has played the clip to its end. Disabling the source (or deactivating its
// object) stops it, one-shots included. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/behaviour.h"

namespace engine {

namespace detail {
// A clip on its way through the mixer. Positions are in the clip's sample frames.
struct VoiceState {
  Ref<AudioClip> clip;
  double position = 0;
  float gainScale = 1;   // one-shot volume scale; 1 for the source's own clip
  float lastGain = -1;   // gain at the end of the last mixed frame; <0: not mixed yet
  uint64_t serial = 0;   // start order, for equal priorities
};
}  // namespace detail

class AudioSource : public Behaviour {
  ENGINE_OBJECT(AudioSource, Behaviour)

 public:
  static constexpr int32_t kDefaultPriority = 128;

  AudioSource() = default;

  Ref<AudioClip> clip() const { return clip_; }
  // Takes effect with the next Play; the clip playing now stops.
  void set_clip(Ref<AudioClip> clip);

  // 0..1 (clamped); changes ramp over the next mixed frame.
  float volume() const { return volume_; }
  void set_volume(float volume);
  // Playback speed and pitch as one factor; negative values count as 0.
  float pitch() const { return pitch_; }
  void set_pitch(float pitch);
  // 0 is the most important, 256 the least (clamped). Past the mixer's voice limit
  // the least important voices are silent but keep time.
  int32_t priority() const { return priority_; }
  void set_priority(int32_t priority);

  // Starts the clip from its beginning (again, when it plays). Nothing without a
  // clip or while the source is not active and enabled.
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // The source's own clip is playing (one-shots do not count).
  bool isPlaying() const { return playing_; }
  // Overlays the clip once at volume * volumeScale, next to what plays.
  void PlayOneShot(Ref<AudioClip> clip, float volumeScale);
  void PlayOneShot(Ref<AudioClip> clip) { PlayOneShot(std::move(clip), 1.0f); }
  // One-shots still sounding.
  int32_t oneShotCount() const { return static_cast<int32_t>(oneShots_.size()); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  friend class AudioMixer;
  Ref<AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  int32_t priority_ = kDefaultPriority;
  bool playing_ = false;
  detail::VoiceState main_;
  std::vector<detail::VoiceState> oneShots_;
};

}  // namespace engine
