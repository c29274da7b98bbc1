/*
 * Turns a list of package names into slots of assets. Request lets go of the previous load,
 * records the names and sizes the slots, then asks AssetManager for each name with this loader as
 * the receiver. OnAssetAdd puts matching assets into the slots, and the getters and progress
 * methods read them from there. The generation counter ties a running Request to its own load,
 * since Dispose changes it.
 */
#include "assets/core/multi_asset_loader.h"

#include <algorithm>

#include "assets/core/asset_manager.h"
#include "core/type_util.h"
#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(MultiAssetLoader, "Orlith.MultiAssetLoader", "Orlith.Assets")

ENGINE_REFLECT(MultiAssetLoader) {
  r.Field("mAssetNames", &MultiAssetLoader::mAssetNames, engine::Visibility::NonPublic);
  r.Field("async", &MultiAssetLoader::async);
  r.Field("mDisposeRes", &MultiAssetLoader::mDisposeRes, engine::Visibility::NonPublic);
}

void MultiAssetLoader::Start() {
  // Slots already present mean a load was requested before Start ran, and that load is kept.
  if (mAssetNames.empty() || mAssets) return;
  Request(mAssetNames, async);
}

void MultiAssetLoader::LoadAsync(std::vector<std::string> names) { Request(std::move(names), true); }

void MultiAssetLoader::Load(std::vector<std::string> names) { Request(std::move(names), false); }

void MultiAssetLoader::Request(std::vector<std::string> names, bool async) {
  Dispose();
  // Empty names go before the slots are sized: "a", "", "b" gives two slots, not three.
  std::erase_if(names, [](const std::string& n) { return n.empty(); });
  if (names.empty()) return;
  mAssetNames = names;
  // Names and slots must both be in place before the first manager call, because OnAssetAdd
  // ignores an asset while either is missing.
  mAssets.emplace(names.size());
  // Read after Dispose above, so this request's own bump does not count as a cancellation.
  uint32_t generation = generation_;
  for (const std::string& name : names) {
    // A callback told at once may have disposed or reloaded this loader; the
    // rest of this request is then void.
    if (generation != generation_) return;
    if (async) {
      AssetManager::LoadAssetAsync(name, this);
    } else {
      AssetManager::LoadAsset(name, this);
    }
  }
}

void MultiAssetLoader::OnAssetAdd(Asset* asset) {
  if (!asset || !mAssets || mAssetNames.empty()) return;
  if (std::find(mAssetNames.begin(), mAssetNames.end(), asset->mName) == mAssetNames.end()) return;
  // An asset fills one slot at most, however often it is added.
  if (Contains(asset)) return;
  // The first empty slot is taken, so an index follows the order in which assets were added, not
  // the order of the names.
  for (engine::Ref<Asset>& slot : *mAssets) {
    if (!slot.Raw()) {
      slot = engine::Ref<Asset>(asset);
      return;
    }
  }
}

bool MultiAssetLoader::Contains(const Asset* asset) const {
  if (!asset || !mAssets) return false;
  for (const engine::Ref<Asset>& slot : *mAssets) {
    if (slot.Raw() == asset) return true;
  }
  return false;
}

void MultiAssetLoader::Dispose() {
  // Bumped even when no slots are held, so that a Request still in its loop stops.
  ++generation_;
  mAssetNames.clear();
  if (!mAssets) return;
  // Out of the member first: releasing may call back into this loader.
  std::vector<engine::Ref<Asset>> slots = std::move(*mAssets);
  mAssets.reset();
  RemoveAsset(slots, mDisposeRes);
}

Asset* MultiAssetLoader::DoneSlot(int32_t index) const {
  if (!mAssets || index < 0 || static_cast<size_t>(index) >= mAssets->size()) return nullptr;
  Asset* a = (*mAssets)[static_cast<size_t>(index)].Get();
  return a && a->isDone() ? a : nullptr;
}

engine::Ref<engine::Object> MultiAssetLoader::GetAsset(int32_t index, const engine::Type* type) {
  if (!type) return {};
  Asset* a = DoneSlot(index);
  return a ? a->GetAsset(*type) : engine::Ref<engine::Object>();
}

engine::Ref<engine::Object> MultiAssetLoader::GetAsset(int32_t index, std::string_view typeName) {
  // A name that resolves to no type arrives as null, which the other overload answers with an
  // empty reference.
  return GetAsset(index, TypeUtil::GetType(typeName));
}

bool MultiAssetLoader::doneAndProcess(float& progress) const {
  progress = 0;
  // With nothing requested this reports done while progress stays 0.
  if (!mAssets || mAssets->empty()) return true;
  bool done = true;
  for (const engine::Ref<Asset>& slot : *mAssets) {
    const Asset* a = slot.Get();
    if (!a) {
      // The empty slot adds nothing to the sum but still counts in the divisor: slots at 1, 0.5
      // and empty give 1.5 / 3 = 0.5.
      done = false;
      continue;
    }
    progress += a->process();
    if (done) done = a->isDone();
  }
  progress /= static_cast<float>(mAssets->size());
  return done;
}

float MultiAssetLoader::process() const {
  float progress = 0;
  doneAndProcess(progress);
  return progress;
}

bool MultiAssetLoader::isDone() const {
  if (!mAssets) return true;
  for (const engine::Ref<Asset>& slot : *mAssets) {
    // An empty slot is skipped, so slots that are all empty count as done here.
    if (const Asset* a = slot.Get(); a && !a->isDone()) return false;
  }
  return true;
}

}  // namespace orlith
