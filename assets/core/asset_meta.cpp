/*
 * Registers the record's engine type; the by-name constructor hands set_name the field, since the
 * parameter has already been moved from.
 */
#include "assets/core/asset_meta.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AssetMeta, "Orlith.AssetMeta", "Orlith.Assets")

AssetMeta::AssetMeta(std::string assetName) : name(std::move(assetName)), path(-1) { set_name(name); }

std::string AssetMeta::ToString() const {
  return name + " (ver " + std::to_string(ver) + ", crc " + std::to_string(crc) + ", tag " +
         std::to_string(static_cast<int32_t>(tag)) + ", sub " + std::to_string(sub) + ")";
}

}  // namespace orlith
