/*
 * Start or a name change requests the asset, OnAssetAdd records it, OnAssetComplete takes its clip
 * and a click plays that clip.
 */
#include "ui/buttons/ui_button_soe.h"

#include <utility>

#include "assets/core/asset_manager.h"
#include "audio/audio_manager.h"
#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIButtonSoe, "Orlith.UIButtonSoe", "Orlith.UI")

ENGINE_REFLECT(UIButtonSoe) {
  r.Field("mSoeName", &UIButtonSoe::mSoeName, engine::Visibility::Protected);
  r.Property("soeName", &UIButtonSoe::soeName, &UIButtonSoe::set_soeName);
}

void UIButtonSoe::Load() { AssetManager::LoadAsset(mSoeName, this); }

void UIButtonSoe::Start() {
  if (!mSoeName.empty()) Load();
}

void UIButtonSoe::set_soeName(std::string name) {
  if (name == mSoeName || name.empty()) return;
  mSoeName = std::move(name);
  Load();
}

void UIButtonSoe::OnAssetAdd(Asset* asset) {
  // Ignores an asset whose name is no longer wanted, and a repeat of the held one, which would
  // otherwise have this loader removed from it.
  if (!asset || asset->name() != mSoeName || mAsset.Raw() == asset) return;
  if (Asset* old = mAsset.Get()) old->RemoveLoader(this);
  mAsset = engine::Ref<Asset>(asset);
  // The old clip goes with the old asset, so clicks stay silent until the new one completes.
  mClip = nullptr;
}

void UIButtonSoe::OnAssetComplete(Asset* asset) {
  if (asset && asset == mAsset.Raw() && asset->isDone()) mClip = asset->audio();
}

void UIButtonSoe::OnPointerClick(canvas::PointerEventData&) {
  if (enabled() && mClip) AudioManager::PlaySoe(mClip);
}

void UIButtonSoe::OnDestroy() {
  if (Asset* a = mAsset.Get()) a->RemoveLoader(this);
}

void UIButtonSoe::ReleaseHeld() {
  mAsset = nullptr;
  mClip = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
