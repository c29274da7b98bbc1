// assets/core/asset_manager.h
#pragma once
// AssetManager: the game's one asset manager, a core module (core_module.h) that
// the engine calls each frame. All its state is class-wide, so every operation
// works without the instance; the instance only drives the per-frame work (the
// loading pump, then the memory check and pending release) and hears the pause
// notices.
//
// What lives where:
//   asset_manager.cpp    folders, URLs, the asset tree, metadata tables, lookups,
//                        sub-packages, paths
//   asset_loading.cpp    LoadAsset / LoadAssetAsync, the pump, the load routine
//   asset_local.cpp      package trailers, the ".rpkl" side record, CheckBundle,
//                        DeleteLocalAsset
//   asset_release.cpp    ReleaseAsset, the memory check, single-resource unloads
//   asset_typed.cpp      typed loads, data files, run-time textures
//
// Folders under the persistent data folder (made at start-up): "usr/", "crc/"
// (data files), "tmp/", "res/" (downloaded packages); "voice/" under the cache
// folder. docs/asset-tree.md describes them, the asset tree and the server list.
//
// Download hook: loading an external asset whose local copy is missing or stale
// calls the slot DownloadHook() from inside the asset's load routine (when the
// server is configured, hasWebAsset). Its shape:
//
//   LoadRoutine Download(LoadContext& ctx);
//
// a routine run as part of the load routine, across frames: it waits a frame with
// `co_await NextStep{}`, renews the load's expiry with ctx.asset->ResetExpiredTime()
// whenever it makes progress, may raise ctx.asset->mPercent, and on return leaves
// an open package in ctx.bundle (the load goes on with it) or none (the load falls
// back to the in-package copy, then the resource store); a failure that should make
// the load end interrupted sets ctx.interrupt. ctx carries the local file path, the
// package URL (GetExtUrl, not yet made dynamic) and the size. While the slot is
// empty the load behaves as a failed download: interrupt set, no package.
//
// onReleaseAsset: one C++ event with two kinds of listener. Native code subscribes
// with OnReleaseAsset().Add; scripts write the property "onReleaseAsset", which sets
// the script slot (SetScriptReleaseHandler). A release pass raises the native
// listeners in the order added, then the script slot last; an exception from any
// of them is logged and the pass goes on with the next one.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_meta.h"
#include "assets/core/load_routine.h"
#include "core/core_module.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/event.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"

namespace engine {
class AssetBundle;
class Font;
class Shader;
class Material;
class Mesh;
class AudioClip;
class TextAsset;
class Transform;
}  // namespace engine

namespace orlith {

// What an asset's load routine carries across frames; the download step reads and
// writes it (see the header comment).
struct LoadContext {
  Asset* asset = nullptr;
  int64_t size = 0;        // chooses asynchronous steps; starts as bundleSize
  bool interrupt = false;  // the load ends interrupted when nothing is found
  std::string fileName;    // asset name + ".respk"
  std::string localPath;   // the package in the local resource folder
  std::string url;         // the package on the server (before Url::Dynamic)
  engine::Ref<engine::AssetBundle> bundle;  // the download's result
};

class AssetManager final : public CoreModule<AssetManager> {
  ENGINE_SCRIPT(AssetManager, CoreModule<AssetManager>)

 public:
  using MetaTable = std::vector<engine::Ref<AssetMeta>>;  // in table order
  using AssetRequest = Asset::AssetRequest;

  // ---- constants
  static constexpr float MEM_RELEASE_THRESHOLD = 0.35f;
  static constexpr float MEM_THRESHOLD_STEP = 0.05f;
  static constexpr float MEM_THRESHOLD_STEP_CHECK = 0.15f;
  static constexpr int32_t ASSET_RELEASE_THRESHOLD = 80;

  // ---- settings scripts read and write
  static int32_t& TIME_OUT();        // seconds without progress before a load times out
  static float& checkMemInterval();  // seconds between memory checks
  static float& releaseInterval();   // minimum seconds between release passes
  static int32_t maxParallelCount();
  // Values below 2 are stored as 1.
  static void set_maxParallelCount(int32_t count);

  // ---- folders and URLs
  static const std::string& rootPath();
  static const std::string& userPath();
  static const std::string& userRecPath();
  static const std::string& svrPath();
  static const std::string& datPath();
  static const std::string& resPath();
  static const std::string& streamPath();
  static const std::string& voicePath();
  static const std::string& tempPath();
  static const std::string& rootUrl();
  static const std::string& svrUrl();
  static const std::string& datUrl();
  static const std::string& resUrl();
  // Empty parts take "server.dat", "dat/" and "res/adr/".
  static void ApplyUrl(std::string_view rootUrl, std::string_view svr, std::string_view dat, std::string_view res);
  static bool hasWebAsset();
  static bool isDataNet();

  // ---- built-in resources
  static engine::Ref<engine::Texture2D> blankTexture();
  static void set_blankTexture(engine::Ref<engine::Texture2D> texture);
  static engine::Ref<engine::Texture2D> defaultTexture();
  static engine::Ref<engine::Texture2D> defaultAvatar();
  static engine::Ref<engine::Texture2D> loadingTexture();
  static engine::Ref<engine::Shader> commonShader();
  static engine::Ref<engine::Font> mainFont();
  static void set_mainFont(engine::Ref<engine::Font> font);
  static int32_t baseAssetVersion();
  // The callback that does nothing.
  static const AssetRequest& defaultCallback();
  // An inactive object "__GarbageDump__", made again when it was destroyed.
  static engine::Transform* garbageDump();

  // ---- asset tree, tables, sub-packages
  // Reads "Data/dat_asset_tree" from the resource store once.
  static void LoadAssetTree();
  // True (and logged) when the tables cannot be used.
  static bool NotInit();
  static const std::vector<std::string>& InPaths();
  static const std::vector<std::string>& Subs();
  // The table of sub-package index i (0: the base set); none outside the list.
  static const MetaTable* MetaTableOf(int32_t index);
  static const std::string& subName();
  static const std::string& subDir();
  static int32_t subDirIndex();
  // Selects a sub-package by name (empty: none).
  static void SetSub(std::string_view subName);
  // Every asset re-checks its record with reload.
  static void CheckAssetSub();

  // The selected sub-package's record, then the base one's.
  static engine::Ref<AssetMeta> GetAssetMeta(std::string_view name);
  // A server record; none for an empty name or when NotInit.
  static engine::Ref<AssetMeta> SetAssetMeta(std::string_view name, int32_t ver, std::string_view crc,
                                             int32_t bundleSize, AssetMetaTag tag, std::string_view sub,
                                             int32_t mark);
  // The server's list (docs/asset-tree.md). A malformed escape in the text raises
  // the utility library's format error (zorv::util::Error).
  static void SyncFromJson(std::string_view json);

  // The one Asset of the name (made when missing), after InterruptRecovery.
  static engine::Ref<Asset> CreateAsset(std::string_view name);
  // The existing Asset, or none.
  static engine::Ref<Asset> GetAsset(std::string_view name);

  static std::vector<engine::Ref<AssetMeta>> FindMetaByTag(AssetMetaTag tag);
  static std::vector<engine::Ref<AssetMeta>> FindMetaByAnyTag(AssetMetaTag tag);
  static std::vector<engine::Ref<AssetMeta>> FindMetaByMark(int32_t mark);
  static std::vector<engine::Ref<Asset>> FindAssetByTag(AssetMetaTag tag);
  static void LoadAssetByTag(AssetMetaTag tag, IAssetLoader* loader);
  static std::optional<std::vector<engine::Ref<Asset>>> LoadAssetByTag(AssetMetaTag tag);
  static void LoadAssetByAnyTag(AssetMetaTag tag, IAssetLoader* loader);
  static std::optional<std::vector<engine::Ref<Asset>>> LoadAssetByAnyTag(AssetMetaTag tag);

  // ---- paths of assets
  static std::string GetInPath(const AssetMeta* meta);
  static std::string GetInPath(std::string_view name);
  // The folder of a path id; none outside the list.
  static std::optional<std::string> GetInPath(int32_t pathId);
  static std::string InferInDir(std::string_view name);

  // ---- loading (asset_loading.cpp)
  static engine::Ref<Asset> LoadAsset(std::string_view name, IAssetLoader* loader = nullptr);
  static engine::Ref<Asset> LoadAssetAsync(std::string_view name);
  static engine::Ref<Asset> LoadAssetAsync(std::string_view name, IAssetLoader* loader);
  static engine::Ref<Asset> LoadAssetAsync(std::string_view name, const AssetRequest& callback);
  // An open package named with the lower-case asset name (an unnamed one that
  // contains the name is named so).
  static engine::Ref<engine::AssetBundle> FindAssetBundle(std::string_view name);
  static int32_t loadingCount();
  static float loadingProgress();
  static float GetLoadingProgress(int32_t total);
  static bool GetLoadingProgress(std::span<const engine::Ref<Asset>> assets, float& progress);
  // The download step (see the header comment).
  using DownloadStep = std::function<LoadRoutine(LoadContext& ctx)>;
  static DownloadStep& DownloadHook();
  // The loading list, head first.
  static const std::vector<engine::Ref<Asset>>& LoadingList();

  // ---- release (asset_release.cpp)
  static void ReleaseAsset(int32_t level);
  static void UnLoadAsset(std::string_view name, bool force = false);
  static std::vector<engine::Ref<Asset>> GetAvailableAssets();
  static engine::Event<int32_t>& OnReleaseAsset();
  using ReleaseHandler = std::function<void(int32_t level)>;
  static void SetScriptReleaseHandler(ReleaseHandler handler);
  static const ReleaseHandler& ScriptReleaseHandler();
  static int32_t lastReleaseLevel();
  static int32_t pendingReleaseLevel();
  static bool inBackground();
  static void UnLoadTexture(engine::Texture* texture);
  static void UnLoadTexture(std::span<const engine::Ref<engine::Texture2D>> textures);
  static void UnLoadMaterial(engine::Material* material);
  static void UnLoadMaterial(std::span<const engine::Ref<engine::Material>> materials);
  static void UnLoadMaterials(std::span<const engine::Ref<engine::Material>> materials);
  static void UnLoadObject(engine::Object* object);
  static void UnLoadObject(std::span<const engine::Ref<engine::Object>> objects);

  // ---- local package files (asset_local.cpp)
  // The trailer's CRC and version; 0 and 0 when the file is 8 bytes or shorter or
  // cannot be read (logged).
  static int32_t GetAssetCRCAndVer(const std::string& path, int32_t& version);
  static int32_t GetAssetCRC(const std::string& path);
  static void DeleteLocalAsset(std::string_view name);

  // ---- typed loads, data files, textures (asset_typed.cpp)
  static engine::Ref<engine::Object> Load(std::string_view name, const engine::Type& type);
  static engine::Ref<engine::Object> Load(std::string_view name, std::string_view typeName);
  template <class T>
  static engine::Ref<T> Load(std::string_view name) {
    return engine::RefCast<T>(Load(name, T::StaticType()));
  }
  static engine::Ref<engine::Texture2D> LoadTexture(std::string_view name, bool loadDefault = true);
  static engine::Ref<engine::Material> LoadMaterial(std::string_view name);
  static engine::Ref<engine::TextAsset> LoadTextAsset(std::string_view name);
  static engine::Ref<engine::GameObject> LoadPrefab(std::string_view name);
  static engine::Ref<engine::AudioClip> LoadAudioClip(std::string_view name);
  static std::optional<std::string> LoadText(std::string_view name, bool unLoad);
  static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view name, bool unLoad);
  static std::optional<std::vector<uint8_t>> LoadData(std::string_view fileName, bool inEnc);
  static std::optional<std::vector<uint8_t>> LoadInData(std::string_view path, bool isEnc);
  static std::optional<std::vector<uint8_t>> LoadExtData(std::string_view fileName, bool isEnc);
  static engine::Ref<engine::Texture2D> CreatTexture(int32_t width, int32_t height, engine::TextureFormat format);
  static engine::Ref<engine::Texture2D> CreatTexture(int32_t width, int32_t height, engine::Color color,
                                                     engine::TextureFormat format, bool apply);
  static std::vector<engine::Rect> PackTextures(std::span<const engine::Ref<engine::Texture2D>> textures,
                                                engine::Ref<engine::Material>& material, bool unloadTexs,
                                                int32_t padding, int32_t maxSize);
  static int32_t GetAudioClipSize(const engine::AudioClip* clip);
  static int32_t GetMeshSize(const engine::Mesh* mesh);

 protected:
  void OnInit() override;
  void Update() override;
  void OnApplicationPause(bool pause) override;

 private:
  friend class Asset;
  static void set_subDirIndex(int32_t index);
  // The per-frame pump and the memory check.
  static void UpdateLoading();
  static void UpdateRelease();
};

namespace detail {
// For tests: forget every table, asset, setting and hook, as at a fresh start.
void ResetAssetManager();
}  // namespace detail

}  // namespace orlith
