// assets/core/asset.h
#pragma once
// Asset: the one record of a named asset for the whole run. It carries the asset's
// metadata, its load state, the open package and the loaded main object, a use
// count that orders release, a load expiry, and the parties waiting for it: loaders
// (IAssetLoader, held weakly) and one-shot callbacks (AssetRequest).
//
// Only the manager makes assets in normal use (AssetManager::CreateAsset); the
// record is never removed, so an Asset* taken from the manager stays valid for the
// run. Loading is the manager's pump (asset_manager.h); this class holds the state
// and the steps that belong to one asset. Nothing here reports errors: a failed load
// is the interrupted state without a main object (isInvalid). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "assets/core/asset_meta.h"
#include "core/callback.h"
#include "platform/engine/object.h"
#include "util/collections/weak_hash_set.h"

namespace engine {
class AssetBundle;
class GameObject;
class Texture2D;
class Material;
class AudioClip;
class TextAsset;
}  // namespace engine

namespace orlith {

class LoadRoutine;
struct LoadContext;

enum class AssetStatus : uint8_t {
  NotLoaded = 0,
  Loading = 1,  // done once real time passes mExpiredTime (timed out)
  Loaded = 2,
  Interrupted = 3,  // failed, abandoned or released
};

namespace detail {
// A loader as the weak set keeps it: the loader and the engine object it is.
struct LoaderRef {
  engine::Ref<engine::Object> object;
  IAssetLoader* loader = nullptr;
};
}  // namespace detail

}  // namespace orlith

namespace zorv::collections {
template <>
struct WeakTraits<orlith::detail::LoaderRef>
    : PinningWeakTraits<orlith::detail::LoaderRef, &orlith::detail::LoaderRef::loader> {};
}  // namespace zorv::collections

namespace orlith {

class Asset final : public engine::Object, public IProgress {
  ENGINE_OBJECT(Asset, engine::Object)

 public:
  // A one-shot callback told when the asset is done.
  using AssetRequest = Callback<void(Asset*)>;
  // Release order: below 0 when a goes before b, above 0 when after.
  using WeightComp = std::function<int32_t(Asset* a, Asset* b)>;
  // Asked before a large download over the carrier network (answer: SetDataNetPerm).
  using DataNetPermRequest = std::function<void(Asset*)>;

  // ---- class-wide settings (scripts read and write them)
  static inline int32_t aysncDownSize = 524288;   // larger packages open asynchronously
  static inline int32_t quickDownSize = 1048576;  // smaller downloads take one request
  static inline int32_t dataBlockSize = 102400;   // step of ranged download requests
  // Empty means ascending use count.
  static WeightComp& weightComp();
  static DataNetPermRequest& requestDataNetPerm();

  // Made from a record (its name) or from a bare name (a fresh record, path -1).
  Asset() : Asset(std::string()) {}
  explicit Asset(engine::Ref<AssetMeta> meta);
  explicit Asset(std::string name);
  ~Asset() override;
  static engine::Ref<Asset> New(engine::Ref<AssetMeta> meta) { return engine::New<Asset>(std::move(meta)); }
  static engine::Ref<Asset> New(std::string name) { return engine::New<Asset>(std::move(name)); }

  // ---- fields
  const std::string mName;
  int32_t mUseCount = 0;
  AssetStatus mStatus = AssetStatus::NotLoaded;
  float mExpiredTime = 0;
  float mPercent = 0;
  engine::Ref<engine::AssetBundle> mBundle;
  engine::Ref<engine::Object> mRes;
  engine::Ref<AssetMeta> mMeta;  // never null
  uint8_t mDataNetPerm = 0;      // 0 not answered, 1 allowed, 2 refused
  std::shared_ptr<LoadRoutine> mLoadCoroutine;
  std::string mProcessMsg;

  // ---- read-only properties
  const std::string& name() const { return mName; }
  AssetMeta* meta() const { return mMeta.Raw(); }
  int32_t size() const { return mMeta->size; }
  int32_t useCount() const { return mUseCount; }
  const engine::Ref<engine::Object>& res() const { return mRes; }
  bool isExternal() const { return mMeta->HasTag(AssetMetaTag::IsExt) && mMeta->crc != 0; }
  bool isInvalid() const;
  bool hasLoader() const;
  bool hasCallback() const { return mCallback && !mCallback->empty(); }
  bool hasRefer() const { return hasLoader() || hasCallback(); }
  // isDone, and the clamped progress through `progress`.
  bool doneAndProcess(float& progress) const;

  // IProgress
  float process() const override;
  bool isDone() const override;
  bool isTimeOut() const override;
  std::string processMsg() const override { return mProcessMsg; }
  void set_processMsg(std::string msg) override { mProcessMsg = std::move(msg); }

  // ---- referrers
  // Attaches a loader (refused when absent or destroyed, or when it declines the
  // asset in OnAssetAdd); a new one counts one use and is told at once when the
  // asset is done already.
  void AddLoader(IAssetLoader* loader);
  void RemoveLoader(IAssetLoader* loader);
  // Counts one use (also for a request added before); calls it now when the asset
  // is done, else queues it once. Absent or dead requests are ignored.
  void AddCallback(const AssetRequest& request);

  // ---- state
  // Finishes a load: loaders still claiming the asset and the pending callbacks
  // are told, in that order.
  void Done(bool interrupt);
  // Back to not loaded when interrupted or timed out, so the next load starts afresh.
  void InterruptRecovery();
  void ResetExpiredTime();
  // Releases the main object (not the package); see asset_release.cpp.
  void Dispose(bool force = false);
  // Drops the object and the package; loads again when something refers to it.
  void Reload();
  // The record re-resolved from the manager's tables; a new record is installed,
  // and with reload the asset reloads.
  void CheckMeta(bool reload);
  // CheckMeta when the record has HasSub and belongs to another sub-package than
  // the selected one.
  void CheckSub(bool reload);

  // ---- loading (asset_loading.cpp)
  // The blocking load (nothing when done).
  void LoadImmediate();
  // One step of the load routine; false when the pump should drop the asset.
  bool Loading();
  // True for a package larger than aysncDownSize, or a record tagged Async.
  bool IsAsync(int64_t size) const;

  // ---- paths
  // The in-package path (under the sub-package folder for a sub-package record).
  std::string GetInPath();
  // folder + [sub folder] + file name.
  std::string GetExtPath(std::string_view folder, std::string_view fileName);
  std::string GetExtUrl(std::string_view fileName);
  // The package file name, asset name + ".respk".
  std::string FileName() const { return mName + ".respk"; }

  // ---- local package files (asset_local.cpp)
  bool CheckBundle(const std::string& path);
  // External and its local package fails CheckBundle.
  bool needDownload();
  void SetDataNetPerm(bool refuse) { mDataNetPerm = refuse ? 2 : 1; }
  // The side record of an unfinished download beside the package path. After its
  // three fields it may hold the server's validator of the file (ETag or
  // Last-Modified); records without one read it as "".
  static void WriteUnFinishedInfo(const std::string& path, int32_t size, int32_t version, int32_t crc,
                                  std::string_view validator = {});
  static bool ReadUnFinishedInfo(const std::string& path, int32_t& size, int32_t& version, int32_t& crc,
                                 std::string* validator = nullptr);
  static void DeleteUnFinishedInfo(const std::string& path);
  static std::string UnFinishedInfoPath(const std::string& path);
  // True when the side record belongs to this record's version and CRC and to
  // `size`; otherwise the record and the package file are deleted.
  bool CheckUnFinishedInfo(const std::string& path, int32_t size);

  // ---- typed access to the loaded object
  engine::Ref<engine::Object> GetAsset(const engine::Type& type);
  engine::Ref<engine::Object> GetAsset(std::string_view typeName);
  engine::Ref<engine::Object> GetAsset(std::string_view assetName, const engine::Type& type);
  engine::Ref<engine::Object> GetAsset(std::string_view assetName, std::string_view typeName);
  template <class T>
  engine::Ref<T> GetAsset() {
    return engine::RefCast<T>(GetAsset(T::StaticType()));
  }
  template <class T>
  engine::Ref<T> GetAsset(std::string_view assetName) {
    return engine::RefCast<T>(GetAsset(assetName, T::StaticType()));
  }
  engine::Ref<engine::GameObject> prefab();
  engine::Ref<engine::Texture2D> texture();
  engine::Ref<engine::Material> material();
  engine::Ref<engine::AudioClip> audio();
  engine::Ref<engine::TextAsset> text();

  std::string ToString() const override;

  // Test access: the number of pending callbacks and registered loaders.
  size_t CallbackCount() const { return mCallback ? mCallback->size() : 0; }
  int32_t LoaderCount() const { return mLoaders ? mLoaders->Count() : 0; }

 private:
  friend class AssetManager;
  using LoaderSet = zorv::collections::WeakHashSet<detail::LoaderRef>;

  // Drops the loaders that are gone or no longer claim the asset.
  void SweepLoaders();
  void DropRoutine() { mLoadCoroutine.reset(); }
  // The pieces of the asynchronous routine (asset_loading.cpp).
  LoadRoutine Routine();
  LoadRoutine OpenLocal(LoadContext& ctx, std::string path);
  LoadRoutine FromPackage(LoadContext& ctx);
  LoadRoutine FromStore(LoadContext& ctx);
  // The main object from the open package, blocking: the scene object of the
  // asset's name, else any object of that name.
  engine::Ref<engine::Object> LoadMainObject();
  void UnloadBundle(bool withObjects);
  void NameBundle();

  std::unique_ptr<LoaderSet> mLoaders;
  std::unique_ptr<std::vector<AssetRequest>> mCallback;
};

}  // namespace orlith
