// A package's template entry: any bytes must decode to one template root or be
// refused with a logged error; a decoded template must copy, wake, draw a frame and
// be destroyed cleanly. The canvas and the framework's rich graphics are known, so
// their out-of-range fields (sizes, modes, gradients) are driven too, and so are
// the effect widgets' (the particle widget's curves, bursts and sheets).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/asset_player.h"
#include "platform/engine/assets/detail/decode.h"
#include "platform/engine/game_object.h"
#include "platform/canvas/canvas_types.h"
#include "platform/engine/template.h"
#include "ui/ui_startup.h"
#include "widgets/effects/effect_widgets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Player& player = fuzz::AssetPlayer();
  static const bool types = [] {
    canvas::EnsureCanvasTypes();
    orlith::EnsureUiTypes();
    orlith::EnsureEffectWidgetTypes();
    return true;
  }();
  (void)types;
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
