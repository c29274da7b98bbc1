// assets/core/asset_tree.h
#pragma once
// The built-in asset tree ("Data/dat_asset_tree" in the resource store) in its
// JSON form (docs/asset-tree.md): read by the manager at start-up, written by the
// packer when it adds a package. Any thread (plain data).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlith {

struct AssetTreeData {
  struct Record {
    std::string name;
    int32_t path = -1;
    int32_t size = 0;
    int32_t ver = 0;
    int32_t crc = 0;
    int32_t tag = 0;
    int32_t sub = 0;
    int32_t bundleSize = 0;
    int32_t mark = 0;
  };

  int32_t version = 0;
  std::string preferredSub;
  // Resource-store paths of the default textures and the main font; a shader name.
  std::string defaultTexture, defaultAvatar, loadingTexture, mainFont, commonShader;
  std::vector<std::string> paths;
  std::vector<std::string> subs;
  std::vector<Record> assets;

  // None, with the reason in `error`, for text that is not a JSON object. Absent
  // members read as empty, 0 (and -1 for a record's path); lists of other kinds
  // are skipped.
  static std::optional<AssetTreeData> Parse(std::string_view json, std::string* error = nullptr);
  // The JSON form, one record per line.
  std::string ToJson() const;

  // Replaces the record of that name and sub-package, or appends it.
  void SetRecord(const Record& record);
};

// A name safe as a package file name and in URLs: not empty, and no "/", "\",
// "..", nor control characters.
bool IsSafeAssetName(std::string_view name);

}  // namespace orlith
