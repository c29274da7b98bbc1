// A package's template entry: any bytes must decode to one template root or be
// refused with a logged error; a decoded template must copy and be destroyed
// cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/asset_player.h"
#include "platform/engine/assets/detail/decode.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Player& player = fuzz::AssetPlayer();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  engine::Ref<engine::Object> o =
      engine::detail::DecodeResource(engine::ResourceKind::Template, std::move(bytes), "fuzz", "fuzz", {});
  if (auto* root = engine::Cast<engine::GameObject>(o.Get())) {
    engine::Ref<engine::GameObject> copy = engine::Instantiate(root);
    engine::DestroyImmediate(copy.Get());
    engine::DestroyImmediate(root);
  }
  player.Step(0.02f);
  return 0;
}
