// assets/core/asset_stock.h
#pragma once
// AssetStock: a component with a fixed list of resources set up with the scene,
// looked up by name instead of being loaded. Main thread only.

#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"

namespace orlith {

class AssetStock final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(AssetStock, engine::ScriptBehaviour)

 public:
  std::vector<engine::Ref<engine::Object>> refs;

  // The first live entry of that name, and of that type when one is given.
  engine::Ref<engine::Object> GetAsset(std::string_view assetName, const engine::Type* type) const;
  template <class T>
  engine::Ref<T> GetAsset(std::string_view assetName) const {
    return engine::RefCast<T>(GetAsset(assetName, &T::StaticType()));
  }
};

}  // namespace orlith
