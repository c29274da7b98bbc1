/*
 * Loads a sound set through AssetManager and plays its clips on the audio source found in Awake.
 * Request lets go of the held asset and starts a load, OnAssetAdd takes the asset with the
 * requested name, and OnAssetComplete reads the set out of it. The play methods all ask Target
 * first.
 */
#include "audio/soe_set_player.h"

#include "assets/core/asset_manager.h"
#include "audio/audio_manager.h"

namespace orlith {

ENGINE_DEFINE_TYPE(SoeSetPlayer, "Orlith.SoeSetPlayer", "Orlith.Core")

void SoeSetPlayer::Awake() { mAudio = GetComponent<engine::AudioSource>(); }

void SoeSetPlayer::Start() {
  if (!mAsset.Live() && !mSoeSetName.empty()) Request(mSoeSetName, mImmediate);
}

void SoeSetPlayer::LoadImmediate(std::string_view soeSetName) { Request(soeSetName, true); }
void SoeSetPlayer::Load(std::string_view assetName) { Request(assetName, false); }

void SoeSetPlayer::Request(std::string_view name, bool immediate) {
  Dispose();
  if (name.empty()) return;
  // Start passes a view of mSoeSetName itself, so the text is copied before the assignment. The
  // load uses the member because the view may be stale by then.
  mSoeSetName = std::string(name);
  if (immediate) {
    AssetManager::LoadAsset(mSoeSetName, this);
  } else {
    AssetManager::LoadAssetAsync(mSoeSetName, this);
  }
}

void SoeSetPlayer::OnAssetAdd(Asset* asset) {
  // Only the first match is taken, which works for a new load because Request has emptied mAsset.
  if (asset && !mAsset.Live() && asset->name() == mSoeSetName) mAsset = engine::Ref<Asset>(asset);
}

void SoeSetPlayer::OnAssetComplete(Asset* asset) {
  // The set comes from the held asset, not the argument; with none held, the earlier set stays.
  if (Asset* held = mAsset.Get()) mSoeSet = held->GetAsset<SoeSet>();
  AssetLoader::OnAssetComplete(asset);
}

bool SoeSetPlayer::Contains(const Asset* asset) const { return asset && asset == mAsset.Raw() && mAsset.Live(); }

void SoeSetPlayer::Dispose() {
  if (Asset* held = mAsset.Get()) RemoveAsset(held, false);
  mAsset = nullptr;
}

// A non-null result also means mSoeSet is live, so callers use it unchecked.
engine::AudioSource* SoeSetPlayer::Target() const {
  if (!mSoeSet.Live() || AudioManager::soeMute()) return nullptr;
  return mAudio.Get();
}

void SoeSetPlayer::Play(std::string_view soeName) {
  engine::AudioSource* src = Target();
  if (!src) return;
  // A failed lookup leaves the source's clip and playback untouched.
  if (engine::Ref<engine::AudioClip> clip = mSoeSet->Get(soeName); clip.Live()) {
    src->set_clip(clip);
    src->Play();
  }
}

void SoeSetPlayer::Play(int32_t index) {
  engine::AudioSource* src = Target();
  if (!src) return;
  if (engine::Ref<engine::AudioClip> clip = mSoeSet->Get(index); clip.Live()) {
    src->set_clip(clip);
    src->Play();
  }
}

void SoeSetPlayer::PlayOnce(std::string_view soeName) {
  engine::AudioSource* src = Target();
  if (!src) return;
  if (engine::Ref<engine::AudioClip> clip = mSoeSet->Get(soeName); clip.Live()) {
    src->PlayOneShot(clip, AudioManager::soeVolume());
  }
}

void SoeSetPlayer::PlayOnce(int32_t index) {
  engine::AudioSource* src = Target();
  if (!src) return;
  if (engine::Ref<engine::AudioClip> clip = mSoeSet->Get(index); clip.Live()) {
    src->PlayOneShot(clip, AudioManager::soeVolume());
  }
}

void SoeSetPlayer::ApplySettings() {
  if (engine::AudioSource* src = mAudio.Get()) {
    src->set_volume(AudioManager::soeVolume());
    src->set_enabled(!AudioManager::soeMute());
  }
}

void SoeSetPlayer::OnEnable() {
  // 0 means not subscribed, so a repeated enable adds no second listener. The callback captures a
  // bare this, so OnDisable must remove it.
  if (volumeListener_ == 0) volumeListener_ = AudioManager::onSoeVolumeChange().Add([this] { ApplySettings(); });
  ApplySettings();
}

void SoeSetPlayer::ReleaseHeld() {
  mAsset = nullptr;
  mSoeSet = nullptr;
  mAudio = nullptr;
  AssetLoader::ReleaseHeld();
}

void SoeSetPlayer::OnDisable() {
  AudioManager::onSoeVolumeChange().Remove(volumeListener_);
  volumeListener_ = 0;
}

}  // namespace orlith
