// platform/engine/assets/asset_bundle.h
#pragma once
// Asset packages (".respk"): zip archives with a manifest of named, typed entries
// and an 8-byte trailer (see docs/package-format.md and package.h).
//
// Opening reads the archive's directory and manifest (a file up to 8 MiB is read
// whole, so its loads touch the disk no more); entries decode on first load
// and stay cached in the package (a loaded object that was destroyed decodes again
// on the next load). Loaded objects are named after their entry and get positive
// instance numbers; templates are scene-object templates. Opening the same file
// twice gives none until the first is unloaded. Bad input (not a zip, truncated, no
// or a bad manifest, a manifest naming missing entries, an entry that does not
// decode as its kind) is logged with the file and what went wrong and gives none;
// entries of an unknown kind are left out (logged) and the rest loads.
//
// A package is an engine object: Unload destroys it, and every Ref then reads none.
// When the Player that was live when a package opened ends, every package is
// unloaded with its objects. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/async_operation.h"
#include "platform/engine/object.h"

namespace engine {

class AssetBundle;
namespace detail {
struct BundleData;
}

class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  // The package when done and it opened; none otherwise.
  Ref<AssetBundle> assetBundle() const { return bundle_; }

 private:
  friend class AssetBundle;
  explicit AssetBundleCreateRequest(std::string path) : path_(std::move(path)) {}
  void Run() override;
  std::string path_;
  Ref<AssetBundle> bundle_;
};

class AssetBundleRequest final : public AsyncOperation {
 public:
  // The loaded object when done; none when nothing loaded.
  Ref<Object> asset() const { return asset_; }

 private:
  friend class AssetBundle;
  AssetBundleRequest(Ref<AssetBundle> bundle, std::string name, const Type* type)
      : bundle_(std::move(bundle)), name_(std::move(name)), type_(type) {}
  void Run() override;
  Ref<AssetBundle> bundle_;
  std::string name_;
  const Type* type_;  // nullptr: a scene object of that name, else any object
  Ref<Object> asset_;
};

class AssetBundle final : public Object {
  ENGINE_OBJECT(AssetBundle, Object)

 public:
  ~AssetBundle() override;

  static Ref<AssetBundle> LoadFromFile(const std::string& path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  // A package from bytes in memory (a download); `source` names it in messages.
  // Memory packages are never refused as duplicates.
  static Ref<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, std::string source = "memory");
  static std::vector<Ref<AssetBundle>> GetAllLoadedAssetBundles();
  // Unloads every open package (see Unload).
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // Packages start without a name (an empty one); the name is free to set.

  // The opened file ("" for a memory package).
  const std::string& path() const;
  // The trailer's version and CRC; 0 when the archive carries none.
  int32_t version() const;
  int32_t crc() const;

  // Entry names are compared without regard to ASCII case.
  bool Contains(std::string_view name) const;
  // Every entry name, in manifest order (a name held by two kinds appears twice).
  std::vector<std::string> GetAllAssetNames() const;

  // The entry of that name whose kind is `type` or derives from it; a component
  // type gives that component of a template's root. None, logged, when the package
  // has no such entry or it does not decode.
  Ref<Object> LoadAsset(std::string_view name, const Type& type);
  template <class T>
  Ref<T> LoadAsset(std::string_view name) {
    return RefCast<T>(LoadAsset(name, T::StaticType()));
  }
  // The template of that name, else the first entry of that name of any kind; none
  // (logged only when the name is missing altogether or does not decode).
  Ref<Object> LoadAsset(std::string_view name);
  // The same, done in the next frame. A package unloaded meanwhile gives none.
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, const Type& type);
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name);

  // Closes the package; with true every object loaded from it is destroyed too
  // (its Refs read none). The package itself reads none afterwards.
  void Unload(bool unloadAllLoadedObjects);

 protected:
  void OnDestroyObject() override;
  void ReleaseHeld() override;

 private:
  AssetBundle();
  static Ref<AssetBundle> Open(std::unique_ptr<detail::BundleData> data);
  std::unique_ptr<detail::BundleData> data_;
};

}  // namespace engine
