// Packages arrive from disk and downloads: any bytes must open as a package or be
// refused with a logged error, and every entry must load or fail alone, without a
// crash or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/soe_set.h"
#include "fuzz/support/asset_player.h"
#include "platform/engine/assets/asset_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Player& player = fuzz::AssetPlayer();
  // Sound sets name other entries of their package: their lookups are fuzzed too.
  static const bool kinds = orlith::RegisterSoeSetKind();
  (void)kinds;
  engine::Ref<engine::AssetBundle> bundle =
      engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz");
  if (bundle.Live()) {
    (void)bundle->version();
    for (const std::string& name : bundle->GetAllAssetNames()) {
      (void)bundle->LoadAsset(name);
      (void)bundle->LoadAsset(name, engine::Object::StaticType());
    }
    bundle->Unload(true);
  }
  player.Step(0.02f);
  return 0;
}
