// game/ui/ui_atlas.h
#pragma once
// UIAtlas: a data asset holding a list of engine sprites, found by name. An atlas
// can be superseded by another of the same name, set directly or delivered later
// by the asset system as an external (downloaded) asset; every lookup then goes to
// the last atlas of the replacement chain. A chain that would lead back to the atlas
// itself is refused (logged). Holders that draw from an atlas register with it, held
// weakly, and are told to fetch their sprites again when it changes; a holder must
// not register or unregister inside UpdateAtlasSprite (the set raises "WeakHashSet
// was modified").
//
// Name matching: GetSprite compares exactly; GetSprites(match) first takes the
// sprites named match without case, else those whose names hold every space-
// separated word of match. Both fold ASCII letters only.
//
// In a package it is an entry of the kind "uiatlas" (".uiatlas"):
//   {"sprites": ["icon_gold", null, "icon_gem"]}
// whose names are sprite entries of the same package (null: no sprite there; the
// list is compacted). RegisterUIAtlasKind makes the package reader and the packer
// know it. Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "util/collections/weak_hash_set.h"

namespace orlith {

class UIAtlas;

class IAtlasHolder {
 public:
  virtual UIAtlas* atlas() const = 0;
  virtual void UpdateAtlasSprite() = 0;
  // The engine object this holder is; its destruction ends the holder.
  virtual engine::Object* HolderObject() = 0;

 protected:
  ~IAtlasHolder() = default;
};

namespace detail {
// A holder as the weak set keeps it: the holder and the engine object it is.
struct HolderRef {
  engine::Ref<engine::Object> object;
  IAtlasHolder* holder = nullptr;
};
}  // namespace detail

}  // namespace orlith

namespace zorv::collections {
template <>
struct WeakTraits<orlith::detail::HolderRef>
    : PinningWeakTraits<orlith::detail::HolderRef, &orlith::detail::HolderRef::holder> {};
}  // namespace zorv::collections

namespace orlith {

class UIAtlas : public engine::DataAsset, public IAssetLoader {
  ENGINE_OBJECT(UIAtlas, engine::DataAsset)

 public:
  static constexpr std::string_view kKind = "uiatlas";
  static constexpr int32_t kTrimStep = 16;

  UIAtlas() = default;
  // Runs the creation step: compacts the list, indexes it, checks for an external
  // replacement. `json`: the text it was read from, when it was.
  static engine::Ref<UIAtlas> Create(std::vector<engine::Ref<engine::Sprite>> sprites, std::string name = {},
                                     std::string json = {});

  // The atlas's own sprites; the replacement is not followed.
  int32_t spriteCount() const { return static_cast<int32_t>(mSprites.size()); }
  const std::vector<engine::Ref<engine::Sprite>>& sprites() const { return mSprites; }
  UIAtlas* replacement() const { return mRep.Live() ? mRep.Get() : nullptr; }
  // Itself is stored as none; a chain back to this atlas is refused (logged).
  void set_replacement(UIAtlas* atlas);

  engine::Ref<engine::Sprite> GetSprite(std::string_view spriteName) const;
  int32_t GetSprites(std::span<engine::Ref<engine::Sprite>> sprites) const;
  int32_t GetSprites(std::span<engine::Ref<engine::Sprite>> sprites, std::string_view match) const;

  // Ignores a gone holder, one drawing from another atlas and one registered already.
  void Register(IAtlasHolder* holder);
  // A null holder raises the set's argument error.
  void UnRegister(IAtlasHolder* holder);
  void NotifyHolderUpdate();
  bool InvalidHolder(IAtlasHolder* holder) const;
  int32_t holderCount() const { return mHolder.Count(); }
  int32_t holderTrimCount() const { return mHolderTrimCount; }
  void CheckReplacement();

  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;
  engine::Object* LoaderObject() override { return this; }

 protected:
  void ReleaseHeld() override;

 private:
  using HolderSet = zorv::collections::WeakHashSet<detail::HolderRef>;

  // The last atlas of the replacement chain.
  const UIAtlas& Resolved() const;
  // The atlas an asset delivered, when it may replace this one.
  UIAtlas* Candidate(const Asset* asset) const;
  void TrimHolders() const;

  std::vector<engine::Ref<engine::Sprite>> mSprites;
  engine::Ref<UIAtlas> mRep;
  std::unordered_map<std::string, engine::Ref<engine::Sprite>> mSpriteDic;
  mutable HolderSet mHolder;
  int32_t mHolderTrimCount = kTrimStep;
};

// Registers the "uiatlas" package kind (idempotent). False, logged, when refused.
bool RegisterUIAtlasKind();

}  // namespace orlith
