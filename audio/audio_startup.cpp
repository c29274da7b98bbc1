/*
 * Registers the audio types and the sound-set kind, then gives Main a callback, so that
 * AudioManager::Init runs when Main uses the slot and not during installation.
 */
#include "audio/audio_startup.h"

#include "audio/audio_manager.h"
#include "audio/soe_set.h"
#include "audio/soe_set_player.h"
#include "core/main.h"
#include "platform/engine/audio/audio_types.h"
#include "platform/engine/type.h"

namespace orlith {

void EnsureAudioCoreTypes() {
  engine::EnsureAudioTypes();
  engine::EnsureRegistered<AudioManager, SoeSet, SoeSetPlayer>();
}

void InstallAudio() {
  EnsureAudioCoreTypes();
  RegisterSoeSetKind();
  Main::SetCoreModuleInit("AudioManager", [] { AudioManager::Init(); });
}

}  // namespace orlith
