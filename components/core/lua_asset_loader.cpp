/*
 * Tracks assets by name for a script component and calls a named Lua function when one completes.
 * Load and LoadAsync only pass the request to AssetManager along with this loader; entries enter
 * mAssets through OnAssetAdd, completion comes back through OnAssetComplete, and the progress and
 * lookup methods read that same list. The Dispose overloads take entries off the list before
 * detaching them. The second class keeps no list: it hooks its handler into the onAssetLoad
 * delegate of the loader on its own object when it wakes, and unhooks it when destroyed.
 */
#include "components/core/lua_asset_loader.h"

#include <algorithm>

#include "assets/core/asset_manager.h"
#include "components/core/lua_cmp.h"
#include "core/type_util.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaAssetLoader, "Orlith.LuaAssetLoader", "Orlith.Components")

ENGINE_REFLECT(LuaAssetLoader) {
  r.Field("lua", &LuaAssetLoader::lua);
  r.Field("transferSelf", &LuaAssetLoader::transferSelf);
  r.Field("onLuaAssetLoad", &LuaAssetLoader::onLuaAssetLoad);
}

ENGINE_DEFINE_TYPE(LuaOnAssetLoad, "Orlith.LuaOnAssetLoad", "Orlith.Components")

ENGINE_REFLECT(LuaOnAssetLoad) {
  r.Field("lua", &LuaOnAssetLoad::lua);
  r.Field("transferLoader", &LuaOnAssetLoad::transferLoader);
  r.Field("onLuaAssetLoad", &LuaOnAssetLoad::onLuaAssetLoad);
  // Not serialized, since Awake looks it up afresh on the same object and overwrites what it held.
  r.Field("loader", &LuaOnAssetLoad::loader, engine::FieldOptions{.serialized = false});
}

// ---------------------------------------------------------------------------
// LuaAssetLoader

void LuaAssetLoader::Awake() {
  // A component set in the scene wins. LuaCmp::EnsureAssetLoader stores only the component's
  // handle to a loader it adds, so the way back to the component is found here.
  if (!lua.Live() && gameObject()) lua = gameObject()->GetComponent<LuaCmp>();
}

void LuaAssetLoader::OnDestroy() {
  AssetLoader::OnDestroy();
  // The component usually points back here (mAssetLoader): handles hold their
  // objects, so the pair would keep each other after both are gone.
  lua = nullptr;
}

std::vector<LuaAssetLoader::Entry>::iterator LuaAssetLoader::Find(std::string_view name) {
  return std::find_if(mAssets.begin(), mAssets.end(), [&](const Entry& e) { return e.first == name; });
}

std::vector<LuaAssetLoader::Entry>::const_iterator LuaAssetLoader::Find(std::string_view name) const {
  return std::find_if(mAssets.begin(), mAssets.end(), [&](const Entry& e) { return e.first == name; });
}

engine::Ref<Asset> LuaAssetLoader::Load(std::string_view name) {
  if (name.empty()) return {};
  return AssetManager::LoadAsset(name, this);
}

engine::Ref<Asset> LuaAssetLoader::LoadAsync(std::string_view name) {
  if (name.empty()) return {};
  return AssetManager::LoadAssetAsync(name, this);
}

void LuaAssetLoader::Remove(std::string_view name) { Dispose(name, false); }

// The load is requested before the type is looked at: a null type still loads by name and only the
// result is empty.
engine::Ref<engine::Object> LuaAssetLoader::LoadAsset(std::string_view name, const engine::Type* type) {
  engine::Ref<Asset> asset = Load(name);
  if (!asset.Live() || !type) return {};
  return asset->GetAsset(*type);
}

void LuaAssetLoader::OnAssetAdd(Asset* asset) {
  if (!asset || Find(asset->name()) != mAssets.end()) return;
  mAssets.emplace_back(asset->name(), engine::Ref<Asset>(asset));
}

void LuaAssetLoader::OnAssetComplete(Asset* asset) {
  // A Lua error leaves here: the base's delegate is skipped for this asset, and the
  // asset's notification goes on with its other loaders.
  if (LuaCmp* cmp = lua.Get(); cmp && !onLuaAssetLoad.empty()) {
    if (transferSelf) {
      cmp->CallFunction(onLuaAssetLoad, this, asset);
    } else {
      cmp->CallFunction(onLuaAssetLoad, asset);
    }
  }
  // Reached also when the table has no such function, since CallFunction then just returns false.
  AssetLoader::OnAssetComplete(asset);
}

// Matches by name, not by pointer.
bool LuaAssetLoader::Contains(const Asset* asset) const { return asset && Find(asset->name()) != mAssets.end(); }

void LuaAssetLoader::Dispose() { Dispose(false); }

void LuaAssetLoader::Dispose(bool dispose) {
  // Taken first: detaching may run code that loads through this loader again.
  std::vector<Entry> held = std::move(mAssets);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before RemoveAsset
  // can lead back here.
  mAssets.clear();
  for (Entry& e : held) RemoveAsset(e.second.Get(), dispose);
}

void LuaAssetLoader::Dispose(std::string_view name, bool dispose) {
  if (name.empty()) return;
  auto it = Find(name);
  if (it == mAssets.end()) return;
  // Moving the handle out keeps the asset held until RemoveAsset returns, although its entry is
  // already gone.
  engine::Ref<Asset> asset = std::move(it->second);
  mAssets.erase(it);
  RemoveAsset(asset.Get(), dispose);
}

bool LuaAssetLoader::doneAndProcess(float& progress) const {
  progress = 0;
  if (mAssets.empty()) return true;
  bool done = true;
  for (const Entry& e : mAssets) {
    const Asset* a = e.second.Get();
    if (!a) continue;
    progress += a->process();
    if (done) done = a->isDone();
  }
  // The divisor is the full entry count, so it cannot be zero after the empty test above. Two
  // assets at 1.0 and 0.5 give 1.5 / 2 = 0.75.
  progress /= static_cast<float>(mAssets.size());
  return done;
}

float LuaAssetLoader::process() const {
  float progress = 0;
  doneAndProcess(progress);
  return progress;
}

// Gives the same answer as doneAndProcess but stops at the first unfinished asset. An empty list
// counts as done, and so does an entry whose asset is gone.
bool LuaAssetLoader::isDone() const {
  for (const Entry& e : mAssets) {
    const Asset* a = e.second.Get();
    if (a && !a->isDone()) return false;
  }
  return true;
}

engine::Ref<Asset> LuaAssetLoader::GetAsset(std::string_view name) const {
  if (name.empty()) return {};
  auto it = Find(name);
  return it == mAssets.end() ? engine::Ref<Asset>() : it->second;
}

engine::Ref<engine::Object> LuaAssetLoader::GetAsset(std::string_view name, const engine::Type* type) const {
  if (!type) return {};
  Asset* a = GetAsset(name).Get();
  // Unlike LoadAsset, this asks for isDone first, so it never reads an object out of an unfinished
  // asset.
  if (!a || !a->isDone()) return {};
  return a->GetAsset(*type);
}

engine::Ref<engine::Object> LuaAssetLoader::GetAsset(std::string_view name, std::string_view typeName) const {
  return GetAsset(name, TypeUtil::GetType(typeName, false));
}

// ---------------------------------------------------------------------------
// LuaOnAssetLoad

void LuaOnAssetLoad::Awake() {
  if (!gameObject()) return;
  loader = gameObject()->GetComponent<AssetLoader>();
  if (AssetLoader* l = loader.Get()) {
    // Combine keeps the handlers already on the delegate; a plain assignment would drop them.
    l->onAssetLoad = AssetLoader::OnAssetLoad::Combine(l->onAssetLoad,
                                                       AssetLoader::OnAssetLoad(this, &LuaOnAssetLoad::OnAssetLoad));
  }
}

void LuaOnAssetLoad::OnDestroy() {
  if (AssetLoader* l = loader.Get()) {
    l->onAssetLoad =
        AssetLoader::OnAssetLoad::Remove(l->onAssetLoad, AssetLoader::OnAssetLoad(this, &LuaOnAssetLoad::OnAssetLoad));
  }
  // A loader destroyed first still holds this handler (and so this object).
  loader = nullptr;
  // If that loader still calls the handler, OnAssetLoad finds no component and returns without a
  // Lua call.
  lua = nullptr;
}

void LuaOnAssetLoad::OnAssetLoad(AssetLoader* reporting, Asset* asset) {
  LuaCmp* cmp = lua.Get();
  if (!cmp || onLuaAssetLoad.empty()) return;
  if (transferLoader) {
    cmp->CallFunction(onLuaAssetLoad, reporting, asset);
  } else {
    cmp->CallFunction(onLuaAssetLoad, asset);
  }
}

}  // namespace orlith
