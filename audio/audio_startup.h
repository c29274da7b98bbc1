// audio/audio_startup.h
#pragma once
// Brings the audio layer into the start-up: registers its types and the "soeset"
// package kind, and fills the start-up slot "AudioManager" (AudioManager::Init).
// Call once, after InstallAssetSystem. Main thread.

namespace orlith {
void EnsureAudioCoreTypes();
void InstallAudio();
}  // namespace orlith
