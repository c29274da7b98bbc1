// platform/engine/assets/resources.h
#pragma once
// The in-package resource store: the read-only built-in folder, read as resources.
//
// Its root is the folder set with set_root (the client's --builtin DIR), or, while
// none is set, Application::streamingAssetsPath(). A path is relative to the root,
// with "/" between folders and without an extension: the file is found by trying
// the extensions of the asked kind in order (docs/package-format.md has the table;
// a text asset tries ".txt", ".json", ".bytes", ".lua", then the bare name). An
// absolute path or one with a ".." part is refused (logged). A missing file gives
// none without a message; a file that does not decode gives none with one.
//
// Loads are cached: the same path and kind give the same object while it lives.
// When the Player that was live at a load ends, the store forgets its objects and
// destroys them. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/assets/async_operation.h"
#include "platform/engine/object.h"

namespace engine {

class ResourceRequest final : public AsyncOperation {
 public:
  Ref<Object> asset() const { return asset_; }

 private:
  friend class Resources;
  ResourceRequest(std::string path, const Type& type) : path_(std::move(path)), type_(&type) {}
  void Run() override;
  std::string path_;
  const Type* type_;
  Ref<Object> asset_;
};

class Resources {
 public:
  static std::string root();
  // An empty root follows Application::streamingAssetsPath() again.
  static void set_root(std::string folder);

  static Ref<Object> Load(std::string_view path, const Type& type);
  template <class T>
  static Ref<T> Load(std::string_view path) {
    return RefCast<T>(Load(path, T::StaticType()));
  }
  static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path, const Type& type);

  // The file the path names for that kind, relative to the root; none when there is
  // none (or the path is refused).
  static std::optional<std::string> Resolve(std::string_view path, const Type& type);

  // Destroys one loaded resource (from the store or a package); a later load reads
  // it again. Scene objects, components and packages are refused (logged); the
  // built-in textures and shaders are left alone.
  static void UnloadAsset(Object* asset);
  template <class T>
  static void UnloadAsset(const Ref<T>& asset) { UnloadAsset(static_cast<Object*>(asset.Raw())); }

  // In the next frame: destroys every resource loaded from the store that nothing
  // but the store holds any more (templates are kept).
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
  // Objects the store holds now (for tests and memory displays).
  static size_t LoadedCount();
};

}  // namespace engine
