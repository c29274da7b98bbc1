// audio/soe_set_player.h
#pragma once
// SoeSetPlayer: a loader component beside an audio source that loads a sound set
// by asset name (at its first frame when one is authored, or by Load /
// LoadImmediate) and plays its clips on that source, following AudioManager's
// effect mute and volume while it is enabled. A new load first lets go of the held
// asset (without disposing it); the set loaded before stays playable until the
// next one completes. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/core/asset_loader.h"
#include "audio/soe_set.h"
#include "platform/engine/audio/audio_source.h"

namespace orlith {

class SoeSetPlayer : public AssetLoader {
  ENGINE_SCRIPT(SoeSetPlayer, AssetLoader)

 public:
  SoeSetPlayer() = default;

  std::string mSoeSetName;  // authored, or the last name asked for
  bool mImmediate = false;  // authored: load synchronously at the first frame
  engine::Ref<Asset> mAsset;
  engine::Ref<SoeSet> mSoeSet;
  engine::Ref<engine::AudioSource> mAudio;

  const std::string& soeSetName() const { return mSoeSetName; }
  const engine::Ref<Asset>& asset() const { return mAsset; }
  const engine::Ref<engine::AudioSource>& audio() const { return mAudio; }
  const engine::Ref<SoeSet>& soeSet() const { return mSoeSet; }

  void LoadImmediate(std::string_view soeSetName);
  void Load(std::string_view assetName);
  // The clip becomes the source's clip and starts (replacing what played there).
  void Play(std::string_view soeName);
  void Play(int32_t index);
  // The clip overlays the source once at the effect volume.
  void PlayOnce(std::string_view soeName);
  void PlayOnce(int32_t index);
  void Dispose() override;

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void Request(std::string_view name, bool immediate);
  // The source, when playing is allowed now.
  engine::AudioSource* Target() const;
  void ApplySettings();
  int volumeListener_ = 0;
};

}  // namespace orlith
