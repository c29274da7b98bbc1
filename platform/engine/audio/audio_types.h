// platform/engine/audio/audio_types.h
#pragma once
// Registers the audio classes (AudioListener, AudioSource) with the type registry,
// so they can be found by name. Idempotent.

namespace engine {
void EnsureAudioTypes();
}
