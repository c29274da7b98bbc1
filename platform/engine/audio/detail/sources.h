// platform/engine/audio/detail/sources.h
#pragma once
// The sources the mixer visits: enabled ones on active objects, in enable order,
// and the tie to the live Player. Main thread only.

#include <vector>

namespace engine {
class AudioSource;
}

namespace engine::detail {

std::vector<AudioSource*>& EnabledAudioSources();
// Hooks the mixer into the live Player once (nothing without one or off the main
// thread); the hook goes when that Player ends.
void EnsureAudioSession();
// A fresh start order for a voice.
uint64_t NextVoiceSerial();

}  // namespace engine::detail
