// Packages arrive from disk and downloads: any bytes must open as a package or be
// refused with a logged error, and every entry must load or fail alone, without a
// crash or a leak. Templates also bring the asset layer's records (stripped
// references, hub entries): they are restored on the stored object and on a copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/core/asset_manager.h"
#include "assets/core/asset_startup.h"
#include "assets/core/asset_stripper.h"
#include "assets/links/asset_hub.h"
#include "audio/soe_set.h"
#include "fuzz/support/asset_player.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Player& player = fuzz::AssetPlayer();
  // Sound sets name other entries of their package: their lookups are fuzzed too.
  static const bool kinds = [] {
    orlith::RegisterSoeSetKind();
    orlith::EnsureAssetCoreTypes();
    orlith::InstallAssetStripper();
    orlith::InstallAssetHub();
    return true;
  }();
  (void)kinds;
  engine::Ref<engine::AssetBundle> bundle =
      engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz");
  if (bundle.Live()) {
    (void)bundle->version();
    for (const std::string& name : bundle->GetAllAssetNames()) {
      engine::Ref<engine::Object> entry = bundle->LoadAsset(name);
      if (auto* go = engine::Cast<engine::GameObject>(entry.Get())) {
        orlith::AssetStripper::RestoreGo(go);
        // A copy wakes: its stripper and hub run their records.
        engine::Ref<engine::GameObject> copy = engine::Instantiate(go);
        engine::DestroyImmediate(copy.Get());
      }
      (void)bundle->LoadAsset(name, engine::Object::StaticType());
    }
    bundle->Unload(true);
  }
  player.Step(0.02f);
  // The records name assets: forget them, so inputs do not pile up state.
  orlith::detail::ResetAssetManager();
  return 0;
}
