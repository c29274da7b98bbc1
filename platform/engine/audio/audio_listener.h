// platform/engine/audio/audio_listener.h
#pragma once
// AudioListener: the ear of the scene. Its one global setting, the pause, holds
// every voice where it is and makes the mixer output silence until it is lifted.
// Main thread only.

#include "platform/engine/behaviour.h"

namespace engine {

class AudioListener : public Behaviour {
  ENGINE_OBJECT(AudioListener, Behaviour)

 public:
  AudioListener() = default;

  // Global, not per listener: while set, voices keep their place and the output
  // gets silence.
  static bool pause();
  static void set_pause(bool pause);
};

}  // namespace engine
