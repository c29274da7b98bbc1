// Scene and template files come from packages and disk: any bytes must load or be
// refused with a logged error, never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "platform/toolkit/toolkit_types.h"
#include "widgets/effects/effect_widgets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Player* player = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::EnsureRegistered<engine::Camera>();
    // Widget components too: the frame animations and timers read arrays and rates,
    // the toolkit's and the effect widgets' fields windows, counts and lists.
    toolkit::EnsureToolkitTypes();
    orlith::EnsureEffectWidgetTypes();
    return new engine::Player();
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<engine::Ref<engine::GameObject>> roots;
  engine::LoadTemplateText(text, "fuzz", roots);
  // Templates never wake; their instances do, and draw a frame.
  std::vector<engine::Ref<engine::GameObject>> copies;
  for (auto& root : roots) copies.push_back(engine::Instantiate(root.Get()));
  player->Step(0.02f);
  for (auto& copy : copies) engine::DestroyImmediate(copy.Get());
  for (auto& root : roots) engine::DestroyImmediate(root.Get());
  player->Step(0.02f);
  return 0;
}
