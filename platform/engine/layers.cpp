/*
 * Keeps the 32 layer names in one table that name lookups, bit masks and renaming all share.
 */
#include "platform/engine/layers.h"

#include <array>

namespace engine {

namespace {

std::array<std::string, 32>& Names() {
  // Created on first use and never destroyed, so static destructors can still read it.
  static auto* names = new std::array<std::string, 32>{
      "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  return *names;
}

}  // namespace

std::string LayerMask::LayerToName(int32_t layer) {
  if (layer < 0 || layer > 31) return {};
  return Names()[static_cast<size_t>(layer)];
}

int32_t LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold an empty string, so without this check an empty name would match one.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// Example: "Default" and "UI" give bits 0 and 5, so 33.
int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names) {
    int32_t layer = NameToLayer(n);
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int32_t>(mask);
}

bool LayerMask::SetLayerName(int32_t layer, std::string name) {
  if (layer < 8 || layer > 31) return false;
  Names()[static_cast<size_t>(layer)] = std::move(name);
  return true;
}

}  // namespace engine
