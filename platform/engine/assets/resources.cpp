/*
 * Loads single files from a resource folder by a path without extension and keeps each object for
 * reuse. Load cleans the path, looks for a file of a kind that suits the asked type, and returns
 * the stored object if it is live; otherwise it decodes the file and stores the result. The
 * decoder gets callbacks that lead back into Load, so the textures and entries a file names land
 * in the same store. Objects leave it singly, by a sweep of unused ones, or all together at
 * session end.
 */
#include "platform/engine/assets/resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/engine/application.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/assets/detail/builtin.h"
#include "platform/engine/assets/detail/decode.h"
#include "platform/engine/assets/detail/session.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/resource_creator.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace engine {

namespace {

struct Store {
  std::string root;  // empty: follow the built-in folder
  // File path relative to the root -> the object read from it.
  std::map<std::string, Ref<Object>, std::less<>> loaded;
};

Store& S() {
  static auto* store = new Store();
  return *store;
}

// Kinds in the order an untyped lookup tries them.
constexpr ResourceKind kLookupOrder[] = {
    ResourceKind::Template, ResourceKind::Texture, ResourceKind::Sprite, ResourceKind::SpriteAtlas,
    ResourceKind::Material, ResourceKind::Mesh,    ResourceKind::Audio,  ResourceKind::Font,
    ResourceKind::Data,     ResourceKind::AnimatorController, ResourceKind::Text,
};

// "a/b" with "/" separators, no empty, "." or ".." parts and no control characters.
std::optional<std::string> CleanPath(std::string_view path) {
  // Backslashes turn into slashes before the parts are checked, so `ui\..\x` is refused just as
  // `ui/../x` is.
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (p.empty() || p.front() == '/') return std::nullopt;
  size_t start = 0;
  // The `<=` lets a trailing slash be caught: for `ui/` the second round starts at 3, the size,
  // and finds an empty part. With `<` the path would pass.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string_view part(p.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return p;
}

// A kind fits when the type it loads as is the asked one or derives from it. A request for a
// component type also admits templates, since AsAsked can then take the component from the
// GameObject.
bool Matches(ResourceKind kind, const Type& type) {
  return TypeOf(kind).IsA(type) || (kind == ResourceKind::Template && type.IsA(Component::StaticType()));
}

struct Found {
  std::string file;  // relative to the root
  ResourceKind kind;
};

std::optional<Found> Find(std::string_view path, const Type& type, bool logRefusal) {
  std::optional<std::string> clean = CleanPath(path);
  if (!clean) {
    if (logRefusal) Log::Error(fmt::format("Resources: path '{}' is refused (absolute, empty or with '..')", path));
    return std::nullopt;
  }
  const std::filesystem::path root = Resources::root();
  std::error_code ec;
  // The registered kinds come after the built-in ones that load as objects of
  // their own, before the plain data and text kinds.
  std::vector<ResourceKind> order(std::begin(kLookupOrder), std::end(kLookupOrder) - 2);
  for (ResourceKind kind : RegisteredKinds()) order.push_back(kind);
  order.insert(order.end(), std::end(kLookupOrder) - 2, std::end(kLookupOrder));
  for (ResourceKind kind : order) {
    if (!Matches(kind, type)) continue;
    // The first file that exists wins: asked for a plain Object, `hero` gives `hero.prefab` even
    // when `hero.png` lies beside it. With `ec`, a path that cannot be examined counts as absent
    // instead of throwing.
    for (std::string_view ext : ExtensionsOf(kind)) {
      std::string file = *clean + std::string(ext);
      if (std::filesystem::is_regular_file(root / file, ec)) return Found{std::move(file), kind};
    }
  }
  return std::nullopt;
}

// Turns a stored object into what the caller asked for. A template is stored as its GameObject, so
// one entry serves requests for the object and for its components, with the component looked up on
// each call.
Ref<Object> AsAsked(const Ref<Object>& o, const Type& type) {
  if (!o.Live()) return {};
  if (o->GetType().IsA(type)) return o;
  if (auto* go = Cast<GameObject>(o.Get()); go && type.IsA(Component::StaticType())) {
    return Ref<Object>(go->GetComponent(type));
  }
  return {};
}

}  // namespace

std::string Resources::root() {
  const Store& s = S();
  return s.root.empty() ? Application::streamingAssetsPath() : s.root;
}

void Resources::set_root(std::string folder) { S().root = std::move(folder); }

std::optional<std::string> Resources::Resolve(std::string_view path, const Type& type) {
  // A refused path is not logged here, unlike in Load, so callers can use this to probe for a
  // file.
  std::optional<Found> found = Find(path, type, false);
  if (!found) return std::nullopt;
  return found->file;
}

Ref<Object> Resources::Load(std::string_view path, const Type& type) {
  EnsureAssetTypes();
  std::optional<Found> found = Find(path, type, true);
  if (!found) return {};
  Store& s = S();
  auto it = s.loaded.find(found->file);
  // An object destroyed elsewhere leaves a dead entry behind. Such a file is read again, and the
  // new object replaces the entry below.
  if (it != s.loaded.end() && it->second.Live()) return AsAsked(it->second, type);

  const std::filesystem::path full = std::filesystem::path(root()) / found->file;
  std::ifstream in(full, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that did not open has the fail bit set without the end bit. An empty file that opened
  // is no error here and goes on to the decoder.
  if (!in && !in.eof()) {
    Log::Error(fmt::format("Resources: {} cannot be read", full.string()));
    return {};
  }
  auto textures = [](std::string_view name) { return Resources::Load<Texture2D>(name); };
  std::string name = std::filesystem::path(found->file).stem().string();
  auto entries = [](std::string_view entry, ResourceKind kind) { return Resources::Load(entry, TypeOf(kind)); };
  Ref<Object> o = detail::DecodeResource(found->kind, std::move(bytes), name, full.string(), textures, entries);
  // A failed decode is not stored, so the next Load of this path tries again.
  if (!o.Live()) return {};
  s.loaded[found->file] = o;
  detail::EnsureAssetSession();
  return AsAsked(o, type);
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view path, const Type& type) {
  std::shared_ptr<ResourceRequest> request(new ResourceRequest(std::string(path), type));
  request->Start();
  return request;
}

// Goes through the same store as a direct Load, so a path that is already loaded is not read
// twice.
void ResourceRequest::Run() { asset_ = Resources::Load(path_, *type_); }

void Resources::UnloadAsset(Object* asset) {
  if (!asset || asset->destroyed()) return;
  if (asset->IsA<GameObject>() || asset->IsA<Component>() || asset->IsA<AssetBundle>()) {
    Log::Error(fmt::format("Resources.UnloadAsset: {} is refused: only single resources unload, not scene objects, "
                           "components or packages",
                           asset->ToString()));
    return;
  }
  if (detail::IsBuiltinResource(asset)) return;
  Store& s = S();
  // The store is keyed by file, so the object has to be searched for by address.
  std::erase_if(s.loaded, [asset](const auto& e) { return e.second.Raw() == asset; });
  asset->DestroyImmediate();
}

namespace {

class SweepOperation final : public AsyncOperation {
 public:
  static std::shared_ptr<SweepOperation> Make() { return std::shared_ptr<SweepOperation>(new SweepOperation()); }
  using AsyncOperation::Start;

 private:
  SweepOperation() = default;
  void Run() override {
    Store& s = S();
    // Destroying one object can free what it held (a material's texture), so sweep
    // until a pass finds nothing.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto it = s.loaded.begin(); it != s.loaded.end();) {
        Object* o = it->second.Raw();
        if (!o || o->destroyed()) {
          // erase gives the next position, so this path must not advance the iterator as well.
          it = s.loaded.erase(it);
          continue;
        }
        // Templates are held by the scene machinery as well; they stay.
        if (o->RefCount() == 1 && !o->IsA<GameObject>()) {
          // A count of 1 means that only the store holds the object. The Ref moves out before the
          // erase, which keeps the object alive until it has been destroyed.
          Ref<Object> keep = std::move(it->second);
          it = s.loaded.erase(it);
          keep->DestroyImmediate();
          // Asks for another pass: a texture visited while a material still held it had a count of
          // 2, and can be down to 1 now that the material is gone.
          changed = true;
          continue;
        }
        ++it;
      }
    }
  }
};

}  // namespace

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
  std::shared_ptr<SweepOperation> op = SweepOperation::Make();
  op->Start();
  return op;
}

size_t Resources::LoadedCount() {
  size_t n = 0;
  // Destroyed objects can stay in the map until a sweep or a reload, so the map's size could be
  // too high.
  for (const auto& [file, o] : S().loaded) n += o.Live() ? 1 : 0;
  return n;
}

void detail::ForgetStoreAtSessionEnd() {
  std::map<std::string, Ref<Object>, std::less<>> loaded;
  // Swapped out first, so the store is already empty while the objects are destroyed, and code
  // that runs during destruction cannot change the map being walked.
  loaded.swap(S().loaded);
  for (const auto& [file, o] : loaded) {
    if (o.Live()) engine::DestroyImmediate(o.Get());
  }
}

}  // namespace engine
