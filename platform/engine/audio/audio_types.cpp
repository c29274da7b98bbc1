/*
 * Hands the audio classes to EnsureRegistered; a class added to this list is registered too.
 */
#include "platform/engine/audio/audio_types.h"

#include "platform/engine/audio/audio_listener.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/type.h"

namespace engine {
void EnsureAudioTypes() { EnsureRegistered<AudioListener, AudioSource>(); }
}  // namespace engine
