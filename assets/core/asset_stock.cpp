/*
 * A linear walk skips empty entries and returns the first one whose name matches and whose type
 * is, or derives from, the requested one, else an empty reference.
 */
#include "assets/core/asset_stock.h"

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AssetStock, "Orlith.AssetStock", "Orlith.Assets")
ENGINE_REFLECT(AssetStock) { r.Field("refs", &AssetStock::refs); }

engine::Ref<engine::Object> AssetStock::GetAsset(std::string_view assetName, const engine::Type* type) const {
  for (const auto& entry : refs) {
    engine::Object* o = entry.Get();
    if (!o || o->name() != assetName) continue;
    if (type && !o->GetType().IsA(*type)) continue;
    return entry;
  }
  return {};
}

}  // namespace orlith
