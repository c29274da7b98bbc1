// audio/soe_set.h
#pragma once
// SoeSet: a sound set, a data asset holding a fixed list of effect clips that are
// found by position or by a short name. The short name of a clip drops
// `mNamePart` '_'-separated parts of its name: leading ones for a positive count,
// trailing ones for a negative count (0 keeps the name; a name with too few parts
// stays whole). The name map is built on the first lookup by name; a later clip
// with the same short name wins.
//
// In a package it is an entry of the kind "soeset" (".soeset"):
//   {"namePart": 1, "clips": ["ui_btn_click", "ui_btn_back", null]}
// whose clips name audio entries of the same package (null: no clip at that
// place). RegisterSoeSetKind makes the package reader and the packer know it.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/text_asset.h"

namespace orlith {

class SoeSet : public engine::DataAsset {
  ENGINE_OBJECT(SoeSet, engine::DataAsset)

 public:
  static constexpr char split = '_';
  static constexpr std::string_view kKind = "soeset";

  SoeSet() = default;
  // `json`: the text it was read from, when it was.
  static engine::Ref<SoeSet> Create(int32_t namePart, std::vector<engine::Ref<engine::AudioClip>> clips,
                                    std::string name = {}, std::string json = {});

  int32_t mNamePart = 0;
  std::vector<engine::Ref<engine::AudioClip>> mClips;  // order significant; entries may be none

  int32_t Count() const { return static_cast<int32_t>(mClips.size()); }
  // None for a negative index, one at or past Count, or no clip there.
  engine::Ref<engine::AudioClip> Get(int32_t index) const;
  // By short name; none when no clip has it.
  engine::Ref<engine::AudioClip> Get(std::string_view name) const;
  // Builds the name map once (lookups by name call it).
  void CheckCache() const;
  bool hasCache() const { return cache_.has_value(); }
  std::string GetName(std::string_view nm) const;

 protected:
  void ReleaseHeld() override;

 private:
  mutable std::optional<std::unordered_map<std::string, engine::Ref<engine::AudioClip>>> cache_;
};

// Registers the "soeset" package kind (idempotent). False, logged, when refused.
bool RegisterSoeSetKind();

}  // namespace orlith
