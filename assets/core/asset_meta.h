// assets/core/asset_meta.h
#pragma once
// AssetMeta: what the asset system knows of one asset package (name, in-package
// folder, version, CRC, size, flags, sub-package, grouping mark), and its flag set
// AssetMetaTag. Records live in the manager's metadata tables (asset_manager.h) and
// are shared by identity: an Asset holds the very record of its table, so an update
// from the server is seen by the asset at once. Every field is public and scripts
// read and write them all. Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/object.h"

namespace orlith {

enum class AssetMetaTag : int32_t {
  None = 0,
  PreLoad = 1,  // only selects records in tag searches
  Async = 2,    // always load asynchronously
  Fixed = 4,    // never released
  HasSub = 8,   // another sub-package has a record of the same name
  IsExt = 4096,       // known to the server: a downloaded copy takes precedence
  CrcChecked = 8192,  // the local package's trailer was checked in this run
};

constexpr AssetMetaTag operator|(AssetMetaTag a, AssetMetaTag b) {
  return static_cast<AssetMetaTag>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr AssetMetaTag operator&(AssetMetaTag a, AssetMetaTag b) {
  return static_cast<AssetMetaTag>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr AssetMetaTag operator~(AssetMetaTag a) { return static_cast<AssetMetaTag>(~static_cast<int32_t>(a)); }

class AssetMeta final : public engine::Object {
  ENGINE_OBJECT(AssetMeta, engine::Object)

 public:
  // Every field 0 and the name empty.
  AssetMeta() = default;
  // A record for a bare name: path -1 (folder inferred from the name), the rest 0.
  explicit AssetMeta(std::string assetName);
  static engine::Ref<AssetMeta> New(std::string assetName) { return engine::New<AssetMeta>(std::move(assetName)); }

  std::string name;
  int32_t path = 0;  // index into the manager's in-package folders; -1: from the name
  int32_t size = 0;
  int32_t ver = 0;
  int32_t crc = 0;   // 0: no external copy known
  AssetMetaTag tag = AssetMetaTag::None;
  int32_t sub = 0;   // index of the sub-package whose table holds the record
  int32_t bundleSize = 0;
  int32_t mark = 0;

  void AddTag(AssetMetaTag t) { tag = tag | t; }
  void RemoveTag(AssetMetaTag t) { tag = tag & ~t; }
  void SwitchTag(AssetMetaTag t, bool on) { on ? AddTag(t) : RemoveTag(t); }
  // All bits of t set (so None is always had).
  bool HasTag(AssetMetaTag t) const { return (tag & t) == t; }
  // At least one bit of t set.
  bool AnyTag(AssetMetaTag t) const { return (tag & t) != AssetMetaTag::None; }

  std::string ToString() const override;
};

}  // namespace orlith
