// assets/packing/packer_state.h
#pragma once
// The texture packer's shared state (the static members of PackTexture), in one
// place so the pages, the entries and the registry reach it alike. Main thread.

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

#include "assets/packing/pack.h"
#include "assets/packing/packable.h"
#include "platform/engine/game_object.h"
#include "util/collections/weak_key_dictionary.h"

namespace orlith::detail {

struct PackerState {
  int32_t packTextureSize = 2048;
  int32_t textureMaxSize = 512;
  int32_t padding = 1;
  bool allowRotation = false;
  int32_t maxPackQty = 4;
  engine::Ref<engine::Material> rotationMat, normalMat;
  zorv::collections::WeakKeyDictionary<PackableRef, int32_t> holders{64};
  std::unordered_map<int32_t, std::shared_ptr<Entry>> entries;
  std::array<std::shared_ptr<Pack>, 8> packs;
  std::array<std::shared_ptr<Pack>, 8> sortPacks;
  engine::Ref<engine::GameObject> rebuild;  // a destroyed one reads as none
  bool rebuildTag = false;
  std::function<void(bool)> onPackTextureChanged;

  bool RebuildPending() const { return rebuild.Live(); }
};

PackerState& Packer();
// A fresh state (tests); the old pages' textures are destroyed.
void ResetPacker();

// Holder registry helpers that never throw on a dead key.
bool IsRegistered(const PackableRef& ref);
void Unregister(const PackableRef& ref);

// The drawing materials, made on first use and kept; none (with a warning each
// time) while the shader is missing.
engine::Material* RotationMat();
engine::Material* NormalMat();

// When no rebuild is pending, the next request may start one again.
void ResetReBuildTag();
void SortPacks();

// Calls the holder, logging what it throws.
void Tell(IPackable* holder, int32_t index, const Matrix2D& m2d);

}  // namespace orlith::detail
