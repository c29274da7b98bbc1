// platform/engine/layers.h
#pragma once
// The table of the 32 layer names. The built-in ones are fixed: 0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI"; layers 8..31 are the
// game's own and may be named. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
 public:
  // The name of a layer, empty for an unnamed or out-of-range one.
  static std::string LayerToName(int32_t layer);
  // The layer of that name, -1 when none has it.
  static int32_t NameToLayer(std::string_view name);
  // The bit mask of the named layers (unknown names add nothing).
  static int32_t GetMask(std::initializer_list<std::string_view> names);
  // Names a user layer (8..31); false for built-in or out-of-range layers.
  static bool SetLayerName(int32_t layer, std::string name);
};

}  // namespace engine
