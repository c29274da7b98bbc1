// ui/buttons/ui_button_soe.h
#pragma once
// UIButtonSoe: a click plays a sound effect, loaded by name from the asset system.
// It holds its one asset as a loader and takes the clip once the asset is done; a
// click before that, or while the component is disabled, is silent. Main thread
// only.

#include <string>

#include "assets/core/asset.h"
#include "assets/core/asset_interfaces.h"
#include "platform/canvas/event_handlers.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class UIButtonSoe final : public engine::ScriptBehaviour, public IAssetLoader, public canvas::IPointerClickHandler {
  ENGINE_SCRIPT(UIButtonSoe, engine::ScriptBehaviour)

 public:
  std::string mSoeName;
  engine::Ref<Asset> mAsset;
  engine::Ref<engine::AudioClip> mClip;

  const std::string& soeName() const { return mSoeName; }
  // A different, non-empty name loads its asset.
  void set_soeName(std::string name);

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override { return asset && mAsset.Raw() == asset; }
  engine::Object* LoaderObject() override { return this; }
  void OnPointerClick(canvas::PointerEventData& e) override;

 protected:
  void Start() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  void Load();
};

}  // namespace orlith
