/*
 * Opens packages from a file or from bytes and turns their entries into objects on demand. Both
 * loaders hand the opened data to Open, which puts the package on a list that holds a Ref until
 * the package is destroyed. Both LoadAsset forms choose an entry by kind and leave the decoding to
 * Entry, which caches the object and is called again for entries that object refers to. The
 * request classes run these same loaders when they are stepped. Unload destroys the package, and
 * OnDestroyObject takes it off the list and closes its data.
 */
#include "platform/engine/assets/asset_bundle.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/assets/asset_types.h"
#include "platform/engine/assets/detail/decode.h"
#include "platform/engine/assets/detail/package_reader.h"
#include "platform/engine/assets/detail/session.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_TYPE(AssetBundle, "Engine.AssetBundle", "Engine.AssetBundleModule")

namespace {

// Open packages, in the order they opened. They stay open until unloaded, whoever
// still holds a Ref.
std::vector<Ref<AssetBundle>>& Open() {
  // Allocated once and never freed, so no package is released by static destruction when the
  // process exits.
  static auto* open = new std::vector<Ref<AssetBundle>>();
  return *open;
}

}  // namespace

AssetBundle::AssetBundle() = default;
AssetBundle::~AssetBundle() = default;

Ref<AssetBundle> AssetBundle::Open(std::unique_ptr<detail::BundleData> data) {
  Ref<AssetBundle> bundle(new AssetBundle());
  bundle->data_ = std::move(data);
  bundle->SetLoadedInstanceID(Object::NewLoadedInstanceID());
  ::engine::Open().push_back(bundle);
  detail::EnsureAssetSession();
  return bundle;
}

Ref<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
  EnsureAssetTypes();
  std::string error;
  std::unique_ptr<detail::BundleData> data = detail::OpenPackageFile(path, &error);
  if (!data) {
    Log::Error(fmt::format("package {}: {}; not loaded", path, error));
    return {};
  }
  // The check comes after the file was opened because it compares the path stored in the opened
  // data. On a match the new data is dropped and the first package stays as it was. Memory
  // packages have an empty path and are passed over.
  for (const Ref<AssetBundle>& b : ::engine::Open()) {
    if (b.Live() && !b->data_->path.empty() && b->data_->path == data->path) {
      Log::Error(fmt::format("package {}: cannot be loaded because the same file is already loaded", path));
      return {};
    }
  }
  if (!error.empty()) Log::Error(fmt::format("package {}: {}", path, error));
  return Open(std::move(data));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  std::shared_ptr<AssetBundleCreateRequest> request(new AssetBundleCreateRequest(path));
  request->Start();
  return request;
}

void AssetBundleCreateRequest::Run() { bundle_ = AssetBundle::LoadFromFile(path_); }

Ref<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string source) {
  EnsureAssetTypes();
  std::string error;
  std::unique_ptr<detail::BundleData> data = detail::OpenPackageMemory(std::move(bytes), source, &error);
  if (!data) {
    Log::Error(fmt::format("package {}: {}; not loaded", source, error));
    return {};
  }
  if (!error.empty()) Log::Error(fmt::format("package {}: {}", source, error));
  return Open(std::move(data));
}

std::vector<Ref<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<Ref<AssetBundle>> out;
  for (const Ref<AssetBundle>& b : ::engine::Open()) {
    if (b.Live()) out.push_back(b);
  }
  return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // A copy is walked because each Unload erases its package from the open list, which would
  // invalidate iteration over the list itself.
  std::vector<Ref<AssetBundle>> all = ::engine::Open();
  for (const Ref<AssetBundle>& b : all) {
    if (b.Live()) b->Unload(unloadAllObjects);
  }
}

void detail::UnloadAllBundlesAtSessionEnd() { AssetBundle::UnloadAllAssetBundles(true); }

const std::string& AssetBundle::path() const {
  static const std::string kNone;
  return data_ ? data_->path : kNone;
}

int32_t AssetBundle::version() const { return data_ ? data_->trailer.version : 0; }
int32_t AssetBundle::crc() const { return data_ ? data_->trailer.crc : 0; }

bool AssetBundle::Contains(std::string_view name) const { return data_ && data_->Find(name); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  if (!data_) return out;
  for (const detail::ManifestEntry& e : data_->entries) out.push_back(e.name);
  return out;
}

namespace {

// The entry's object, decoded on first use and again after it was destroyed.
Ref<Object> Entry(detail::BundleData& data, size_t index) {
  if (data.loaded[index].Live()) return data.loaded[index];
  const detail::ManifestEntry& e = data.entries[index];
  std::string why;
  std::optional<std::string> bytes = detail::ReadEntry(data, e, &why);
  if (!bytes) {
    Log::Error(fmt::format("package {}: entry '{}' cannot be read: {}", data.source, e.name, why));
    return {};
  }
  // Lets the decoder fetch a texture of this package by name. The nested Entry call uses the
  // cache, so entries naming the same live texture share one object.
  auto textures = [&data](std::string_view name) -> Ref<Texture2D> {
    if (const std::vector<size_t>* found = data.Find(name)) {
      for (size_t i : *found) {
        if (data.entries[i].kind == ResourceKind::Texture) return RefCast<Texture2D>(Entry(data, i));
      }
    }
    return {};
  };
  auto entries = [&data](std::string_view name, ResourceKind kind) -> Ref<Object> {
    if (const std::vector<size_t>* found = data.Find(name)) {
      for (size_t i : *found) {
        if (data.entries[i].kind == kind) return Entry(data, i);
      }
    }
    return {};
  };
  // An entry that names itself, directly or around a loop, finds none there.
  data.decoding.resize(data.entries.size());
  // Example: entry 0 needs entry 1, and entry 1 needs entry 0. Loading 0 sets its flag, decoding 1
  // asks for 0 again and gets none here, so 1 is decoded without it, and then 0 receives whatever
  // 1 gave.
  if (data.decoding[index]) return {};
  data.decoding[index] = 1;
  Ref<Object> o = detail::DecodeResource(e.kind, std::move(*bytes), e.name, data.source, textures, entries);
  data.decoding[index] = 0;
  // A failed decode stores none, which is not live, so the next load tries the entry again.
  data.loaded[index] = o;
  return o;
}

// The entries of that name, or none with a warning.
const std::vector<size_t>* FindEntries(const detail::BundleData& data, std::string_view name) {
  const std::vector<size_t>* found = data.Find(name);
  if (!found) Log::Warning(fmt::format("package {}: no entry '{}'", data.source, name));
  return found;
}

}  // namespace

Ref<Object> AssetBundle::LoadAsset(std::string_view name, const Type& type) {
  if (!data_) return {};
  const std::vector<size_t>* found = FindEntries(*data_, name);
  if (!found) return {};
  for (size_t i : *found) {
    if (TypeOf(data_->entries[i].kind).IsA(type)) return Entry(*data_, i);
  }
  // Reached when no entry's own type fits. The first template of that name decides: its root is
  // decoded and asked for the component, and a root without one gives none without the warning
  // below.
  if (type.IsA(Component::StaticType())) {
    for (size_t i : *found) {
      if (data_->entries[i].kind != ResourceKind::Template) continue;
      Ref<GameObject> root = RefCast<GameObject>(Entry(*data_, i));
      return root.Live() ? Ref<Object>(root->GetComponent(type)) : Ref<Object>();
    }
  }
  Log::Warning(fmt::format("package {}: entry '{}' is a {}, not a {}", data_->source, name,
                           engine::ToString(data_->entries[found->front()].kind), type.FullName()));
  return {};
}

Ref<Object> AssetBundle::LoadAsset(std::string_view name) {
  if (!data_) return {};
  const std::vector<size_t>* found = FindEntries(*data_, name);
  if (!found) return {};
  for (size_t i : *found) {
    if (data_->entries[i].kind == ResourceKind::Template) return Entry(*data_, i);
  }
  return Entry(*data_, found->front());
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, const Type& type) {
  std::shared_ptr<AssetBundleRequest> request(new AssetBundleRequest(Ref<AssetBundle>(this), std::string(name), &type));
  request->Start();
  return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name) {
  std::shared_ptr<AssetBundleRequest> request(new AssetBundleRequest(Ref<AssetBundle>(this), std::string(name), nullptr));
  request->Start();
  return request;
}

void AssetBundleRequest::Run() {
  // A package unloaded since the request was made reads none here, so asset_ stays none while the
  // request is still marked done.
  if (!bundle_.Live()) return;
  asset_ = type_ ? bundle_->LoadAsset(name_, *type_) : bundle_->LoadAsset(name_);
  bundle_ = nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  // Unloading twice, or again while the package is being destroyed, does nothing.
  if (destroyed() || destroying()) return;
  // With true, the cached objects that are still live are destroyed before the package. With false
  // they are left alive and only the package goes.
  if (unloadAllLoadedObjects && data_) {
    std::vector<Ref<Object>> loaded = std::move(data_->loaded);
    for (const Ref<Object>& o : loaded) {
      if (o.Live()) engine::DestroyImmediate(o.Get());
    }
  }
  DestroyImmediate();
}

void AssetBundle::OnDestroyObject() {
  auto& open = ::engine::Open();
  // Once off the list, the same file can be opened again, since the duplicate check walks this
  // list.
  std::erase_if(open, [this](const Ref<AssetBundle>& b) { return b.Raw() == this; });
  if (data_) data_->Close();
  Object::OnDestroyObject();
}

void AssetBundle::ReleaseHeld() {
  // Destruction closes the data but leaves data_ in place; it is freed here, and the getters then
  // fall back to their null cases.
  data_.reset();
  Object::ReleaseHeld();
}

}  // namespace engine
