/*
 * Keeps the pause as one flag for the whole process, which the mixer reads once per Mix, so a
 * change counts from the next block.
 */
#include "platform/engine/audio/audio_listener.h"

#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(AudioListener, "Engine.AudioListener", "Engine.AudioModule")

ENGINE_REFLECT(AudioListener) { r.StaticProperty("pause", &AudioListener::pause, &AudioListener::set_pause); }

namespace {
bool gPause = false;
}

bool AudioListener::pause() { return gPause; }
void AudioListener::set_pause(bool pause) { gPause = pause; }

}  // namespace engine
