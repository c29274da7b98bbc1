// components/core/lua_asset_loader.h
#pragma once
// LuaAssetLoader: the asset loader through which a script component, and scripts
// directly, load assets by name. It holds what it asked for by name, in the order
// first added (one entry a name), reports their combined progress, and on each
// completion calls the function named onLuaAssetLoad of `lua`'s table, then the
// base's onAssetLoad. Destroying it detaches it from every held asset, so a load
// that finishes later makes no Lua call.
//
// LuaOnAssetLoad forwards the completion of the asset loader on its own object to a
// named function of a script component's table.
//
// Main thread only.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/core/asset_loader.h"
#include "components/core/lua_cmp.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class LuaAssetLoader : public AssetLoader {
  ENGINE_SCRIPT(LuaAssetLoader, AssetLoader)

 public:
  engine::Ref<LuaCmp> lua;
  bool transferSelf = false;
  std::string onLuaAssetLoad;  // empty: no call
  // By asset name, in insertion order.
  std::vector<std::pair<std::string, engine::Ref<Asset>>> mAssets;

  // ---- own slots, in order
  virtual engine::Ref<Asset> Load(std::string_view name);
  virtual engine::Ref<Asset> LoadAsync(std::string_view name);
  virtual void Remove(std::string_view name);
  virtual engine::Ref<engine::Object> LoadAsset(std::string_view name, const engine::Type* type);
  virtual bool doneAndProcess(float& progress) const;

  // ---- the loader contract and progress
  void OnAssetAdd(Asset* asset) override;
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;
  // Detaches from every held asset (none disposed), then empties the map.
  void Dispose() override;
  // The same, disposing each asset when `dispose`.
  void Dispose(bool dispose);
  // As Remove, disposing the asset when `dispose`.
  void Dispose(std::string_view name, bool dispose);
  float process() const override;
  bool isDone() const override;
  bool isTimeOut() const override { return false; }

  // The held asset of that name; none for an empty or unknown name.
  engine::Ref<Asset> GetAsset(std::string_view name) const;
  // Its object of that type; none unless held and done.
  engine::Ref<engine::Object> GetAsset(std::string_view name, const engine::Type* type) const;
  // The type by name (an unknown name gives none).
  engine::Ref<engine::Object> GetAsset(std::string_view name, std::string_view typeName) const;

  // Registers the script class "LuaAssetLoader" (base "AssetLoader") in the open module.
  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  using Entry = std::pair<std::string, engine::Ref<Asset>>;
  std::vector<Entry>::iterator Find(std::string_view name);
  std::vector<Entry>::const_iterator Find(std::string_view name) const;
};

class LuaOnAssetLoad : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaOnAssetLoad, engine::ScriptBehaviour)

 public:
  engine::Ref<LuaCmp> lua;
  bool transferLoader = false;
  std::string onLuaAssetLoad;
  engine::Ref<AssetLoader> loader;

  void OnAssetLoad(AssetLoader* reporting, Asset* asset);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace orlith
