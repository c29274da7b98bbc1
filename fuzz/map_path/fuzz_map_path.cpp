// World map texts over any bytes: the map file's parse and the lenient path scanner.
// Neither may crash; a text either refuses leaves the network as it was, and
// whatever it takes keeps the editing invariants.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/world/map_path_build.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "util/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orlith::MapPathBuild* map = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::SetMainThread();
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("fuzz");
    return go->AddComponent<orlith::MapPathBuild>().Get();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  map->nodes.clear();
  map->cities.clear();
  map->paths.clear();
  const std::string empty = map->GetMapText();
  try {
    map->LoadText(text);
  } catch (const zorv::util::Error&) {  // the JSON reader's bad escape: refused before any change
    if (map->GetMapText() != empty) __builtin_trap();
  }
  const std::string before = map->GetMapText();
  try {
    map->BuildPath(text);
  } catch (const zorv::util::Error&) {
    if (map->GetMapText() != before) __builtin_trap();
    return 0;
  }
  if (map->NodeCount() > orlith::MapPathBuild::kMaxCount || !map->paths.empty()) __builtin_trap();
  for (const engine::Vector2& p : map->nodes) {
    if (!(p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767)) __builtin_trap();
  }
  return 0;
}
