// Typed loads, the game's data files and textures made at run time.

#include <cmath>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/detail/manager_state.h"
#include "util/security/scramble_step.h"
#include "core/type_util.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "util/io/kfile.h"
#include "util/security/encryption.h"
#include "util/security/md5.h"

namespace orlith {

using detail::State;

namespace {

using Bytes = std::optional<std::vector<uint8_t>>;

// A missing read passes straight through, so callers can hand over the result of ReadFile or a
// resource lookup without testing it first.
Bytes Unpack(Bytes bytes) {
  if (!bytes) return bytes;
  return zorv::security::Encryption::Decompress(*bytes, zorv::security::EN_SKIP);
}

// The read of datPath + [subDir] + name: the sub-package's file first when one
// is selected, then the base one.
Bytes ReadDataFile(const std::string& name) {
  // The parts are joined without separators, so datPath and subDir must bring their own trailing
  // slash. With "d/", "s/" and "n", it tries "d/s/n" and then "d/n".
  detail::ManagerState& s = State();
  if (!s.subDir.empty()) {
    if (Bytes bytes = zorv::io::KFile::ReadFile(s.datPath + s.subDir + name)) return bytes;
  }
  return zorv::io::KFile::ReadFile(s.datPath + name);
}

// Shared by CreatTexture and PackTextures, so that plain and packed run-time textures have the
// same name, flags and sampling.
void SetRuntimeTextureState(engine::Texture2D& texture) {
  texture.set_name("temp_texture");
  texture.set_hideFlags(engine::HideFlags::HideAndDontSave);
  texture.set_wrapMode(engine::TextureWrapMode::Clamp);
  texture.set_filterMode(engine::FilterMode::Trilinear);
  texture.set_anisoLevel(4);
}

}  // namespace

// An empty name returns null before LoadAsset is reached. Otherwise the asset is loaded by name
// and then asked for its resource of the given type, so null can mean either no asset or no such
// resource in it.
engine::Ref<engine::Object> AssetManager::Load(std::string_view name, const engine::Type& type) {
  if (name.empty()) return {};
  engine::Ref<Asset> asset = LoadAsset(name);
  return asset ? asset->GetAsset(type) : engine::Ref<engine::Object>();
}

// The type is resolved first: an unknown type name returns null without starting a load.
engine::Ref<engine::Object> AssetManager::Load(std::string_view name, std::string_view typeName) {
  const engine::Type* type = TypeUtil::GetType(typeName, false);
  return type ? Load(name, *type) : engine::Ref<engine::Object>();
}

// The default also stands in for an empty name and for an asset that loads but holds no texture.
// Callers that must tell a failure apart pass loadDefault as false.
engine::Ref<engine::Texture2D> AssetManager::LoadTexture(std::string_view name, bool loadDefault) {
  engine::Ref<engine::Texture2D> texture = Load<engine::Texture2D>(name);
  if (!texture && loadDefault) return defaultTexture();
  return texture;
}

engine::Ref<engine::Material> AssetManager::LoadMaterial(std::string_view name) {
  return Load<engine::Material>(name);
}

engine::Ref<engine::TextAsset> AssetManager::LoadTextAsset(std::string_view name) {
  return Load<engine::TextAsset>(name);
}

engine::Ref<engine::GameObject> AssetManager::LoadPrefab(std::string_view name) {
  return Load<engine::GameObject>(name);
}

engine::Ref<engine::AudioClip> AssetManager::LoadAudioClip(std::string_view name) {
  return Load<engine::AudioClip>(name);
}

// The text is copied out before the unload, because the asset that owns it may go away with
// UnLoadAsset. The unload is asked for even when no text was found. No asset gives nullopt,
// whereas an empty text gives an empty string.
std::optional<std::string> AssetManager::LoadText(std::string_view name, bool unLoad) {
  engine::Ref<engine::TextAsset> asset = LoadTextAsset(name);
  std::optional<std::string> text;
  if (asset) text = std::string(asset->text());
  if (unLoad) UnLoadAsset(name);
  return text;
}

// Works as LoadText does: the bytes are copied before the unload, and an empty file gives an empty
// vector, not nullopt.
std::optional<std::vector<uint8_t>> AssetManager::LoadBytes(std::string_view name, bool unLoad) {
  engine::Ref<engine::TextAsset> asset = LoadTextAsset(name);
  Bytes bytes;
  if (asset) bytes.emplace(asset->bytes().begin(), asset->bytes().end());
  if (unLoad) UnLoadAsset(name);
  return bytes;
}

// Local files are stored under the MD5 of a normalized key, so the same steps must be followed
// wherever such files are named. Example: "cfg\item.v2.bytes" loses its last extension and becomes
// "cfg/item.v2", and the digest of that is the file name.
std::optional<std::vector<uint8_t>> AssetManager::LoadData(std::string_view fileName, bool inEnc) {
  std::string key(fileName);
  size_t folder = key.find_last_of("/\\");
  size_t dot = key.rfind('.');
  // The dot must come after the last folder separator; otherwise "v1.2/item" would be cut to "v1".
  if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) key.erase(dot);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  std::string digest = zorv::security::MD5::Get(key, false);
  detail::ManagerState& s = State();
  // A local file is always packed; only the in-package fallback follows inEnc.
  if (!s.subDir.empty()) {
    // The first file found settles the result: if it does not unpack, the base file and the
    // in-package copy are not tried.
    if (Bytes bytes = zorv::io::KFile::ReadFile(s.datPath + s.subDir + digest)) return Unpack(std::move(bytes));
  }
  if (Bytes bytes = zorv::io::KFile::ReadFile(s.datPath + digest)) return Unpack(std::move(bytes));
  // The in-package store is searched by the readable key, not by the digest.
  return LoadInData(key, inEnc);
}

// Looks under the sub-package folder first, then at the plain path. The path is used as given, so
// an extension is not removed here as it is in LoadData.
std::optional<std::vector<uint8_t>> AssetManager::LoadInData(std::string_view path, bool isEnc) {
  detail::ManagerState& s = State();
  engine::Ref<engine::TextAsset> asset;
  if (!s.subDir.empty()) asset = engine::Resources::Load<engine::TextAsset>(s.subDir + std::string(path));
  if (!asset) asset = engine::Resources::Load<engine::TextAsset>(path);
  if (!asset) return std::nullopt;
  // The bytes are copied because the resource is unloaded on the next line; a view into it would
  // be left dangling.
  Bytes bytes(std::in_place, asset->bytes().begin(), asset->bytes().end());
  engine::Resources::UnloadAsset(asset);
  return isEnc ? Unpack(std::move(bytes)) : bytes;
}

// Unlike LoadData, this uses the file name as it stands, without a digest or a removed extension,
// lets isEnc decide about unpacking for files on disk, and has no in-package fallback.
std::optional<std::vector<uint8_t>> AssetManager::LoadExtData(std::string_view fileName, bool isEnc) {
  Bytes bytes = ReadDataFile(std::string(fileName));
  return isEnc ? Unpack(std::move(bytes)) : bytes;
}

engine::Ref<engine::Texture2D> AssetManager::CreatTexture(int32_t width, int32_t height,
                                                          engine::TextureFormat format) {
  engine::Ref<engine::Texture2D> texture = engine::Texture2D::Create(width, height, format, false);
  SetRuntimeTextureState(*texture);
  return texture;
}

// With apply false, the caller can go on changing pixels and has to call Apply itself when done.
engine::Ref<engine::Texture2D> AssetManager::CreatTexture(int32_t width, int32_t height, engine::Color color,
                                                          engine::TextureFormat format, bool apply) {
  engine::Ref<engine::Texture2D> texture = CreatTexture(width, height, format);
  texture->SetPixels(color);
  if (apply) texture->Apply();
  return texture;
}

// Packs the textures into one and returns their rectangles. Whatever material referred to before
// is replaced by a new material showing the packed texture.
std::vector<engine::Rect> AssetManager::PackTextures(std::span<const engine::Ref<engine::Texture2D>> textures,
                                                     engine::Ref<engine::Material>& material, bool unloadTexs,
                                                     int32_t padding, int32_t maxSize) {
  engine::Ref<engine::Texture2D> packed = CreatTexture(1, 1, engine::TextureFormat::RGBA32);
  packed->Apply();
  std::vector<engine::Texture2D*> inputs;
  inputs.reserve(textures.size());
  // An empty reference is kept as a null pointer, so that positions in inputs still match those in
  // textures.
  for (const auto& t : textures) inputs.push_back(t.Get());
  std::vector<engine::Rect> rects = packed->PackTextures(inputs, padding, maxSize, true);
  // The sources may be unloaded only now, since packing reads their pixels through the raw
  // pointers in inputs.
  if (unloadTexs) UnLoadTexture(textures);
  SetRuntimeTextureState(*packed);
  material = engine::Material::Create();
  material->set_mainTexture(packed);
  return rects;
}

// Estimates the size from the length alone, at 4000 per unit of length and rounded up: a length of
// 2.5 gives 10000, and 1.0001 gives 4001. Channels and format play no part.
int32_t AssetManager::GetAudioClipSize(const engine::AudioClip* clip) {
  if (!clip) return 0;
  return static_cast<int32_t>(std::ceil(static_cast<double>(clip->length()) * 4000.0));
}

// Meshes count as 0, so a total built from this leaves them out.
int32_t AssetManager::GetMeshSize(const engine::Mesh*) { return 0; }

}  // namespace orlith
