// platform/engine/audio/audio_mixer.h
#pragma once
// The software mixer. At the end of every frame (after the end-of-frame routines)
// it mixes exactly the sample frames of that frame's unscaled time at 48,000 Hz
// stereo, carrying the fraction to the next frame, and hands them to the output.
//
// Every playing source and every one-shot is a voice. A voice reads its clip at
// clip rate x pitch, resampled linearly (copied when that equals the mixer's rate);
// a mono clip feeds both channels, a clip of more channels gives its first two.
// A change of gain ramps linearly over the frame; a new voice starts at its gain.
// The sum is clamped to -1..1. At most kMaxVoices voices sound: the rest, the
// least important by priority (then the latest started), are silent but keep time.
// While the listener pause is set the output gets silence and the voices hold.
//
// The mixer ties itself to the live Player when a source is enabled or an output
// is set, and lets go when that Player ends. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/engine/audio/audio_output.h"

namespace engine {

class AudioMixer {
 public:
  static constexpr int32_t kSampleRate = 48000;
  static constexpr int32_t kChannels = 2;
  static constexpr int32_t kMaxVoices = 32;

  // Closes the current output and installs this one (none: the null output).
  static void SetOutput(std::unique_ptr<AudioOutput> output);
  static AudioOutput& output();
  // Closes the output and puts the null output back.
  static void CloseOutput();

  // Mixes the frames due for `seconds` (negative or non-finite counts as 0),
  // carrying the fraction of a frame to the next call.
  static void MixSeconds(double seconds);
  // Mixes exactly `frames` sample frames.
  static void Mix(int32_t frames);

  // Of the last Mix: voices found, and of them those that sounded.
  static int32_t lastVoiceCount();
  static int32_t lastSoundingCount();
};

}  // namespace engine
