// Packages arrive from disk and downloads: any bytes must open as a package or be
// refused with a logged error, and every entry must load or fail alone, without a
// crash or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Player* player = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::EnsureAssetTypes();
    engine::EnsureRegistered<engine::Camera>();
    return new engine::Player();
  }();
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
  player->Step(0.02f);
  return 0;
}
