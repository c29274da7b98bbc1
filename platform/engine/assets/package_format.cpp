/*
 * Maps resource kinds to their names, file extensions and engine types, and reads the version and
 * CRC at the end of a package. Kind lookups go to one static table of the built-in kinds first and
 * then to the kinds that layers registered, so a built-in name or extension wins. The trailer
 * functions work on raw bytes without opening the archive, so a caller can compare the stored CRC
 * with one computed from the file.
 */
#include <zlib.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/resource_creator.h"
#include "platform/engine/assets/detail/registered_kinds.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "util/string_util.h"

namespace engine {

namespace {

// One row of the built-in table. The views and the span point at static arrays, so what the
// lookups return from here can be kept.
struct KindInfo {
  ResourceKind kind;
  std::string_view name;
  std::span<const std::string_view> extensions;
};

constexpr std::string_view kPng[] = {".png"};
constexpr std::string_view kTemplate[] = {".prefab", ".template"};
constexpr std::string_view kText[] = {".txt", ".json", ".bytes", ".lua", ""};
constexpr std::string_view kData[] = {".asset"};
constexpr std::string_view kFont[] = {".ttf", ".otf"};
constexpr std::string_view kWav[] = {".wav"};
constexpr std::string_view kMat[] = {".mat"};
constexpr std::string_view kMesh[] = {".mesh"};
constexpr std::string_view kSprite[] = {".sprite"};
constexpr std::string_view kAtlas[] = {".spriteatlas"};
constexpr std::string_view kController[] = {".controller"};

// In enum order.
constexpr KindInfo kKinds[] = {
    {ResourceKind::Texture, "texture", kPng},    {ResourceKind::Template, "template", kTemplate},
    {ResourceKind::Text, "text", kText},         {ResourceKind::Data, "data", kData},
    {ResourceKind::Font, "font", kFont},         {ResourceKind::Audio, "audio", kWav},
    {ResourceKind::Material, "material", kMat},  {ResourceKind::Mesh, "mesh", kMesh},
    {ResourceKind::Sprite, "sprite", kSprite},   {ResourceKind::SpriteAtlas, "spriteatlas", kAtlas},
    {ResourceKind::AnimatorController, "animator", kController},
};

// Puts the value together byte by byte, lowest first, so neither the host's byte order nor the
// pointer's alignment matters: 01 02 00 00 gives 0x0201, which is 513. Each byte turns unsigned
// before its shift, because an int shifted by 24 could run into the sign bit.
int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Lets unique_ptr close the file on each early return; for a failed fopen it holds null and does
// not call this.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The table has 11 rows for the values 0 to 10, so 32 fails here and goes to the registered kinds.
// A new enum value needs its row at the same position, or indexing would give another kind's data.
bool BuiltIn(ResourceKind kind) { return static_cast<size_t>(kind) < std::size(kKinds); }

}  // namespace

std::string_view ToString(ResourceKind kind) {
  if (BuiltIn(kind)) return kKinds[static_cast<size_t>(kind)].name;
  // The view returned below points into the creator's own string, which the registry keeps in
  // place and does not rename.
  const ResourceCreator* c = FindResourceCreator(kind);
  return c ? std::string_view(c->kind) : std::string_view("unknown");
}

std::optional<ResourceKind> ResourceKindFromString(std::string_view text) {
  for (const KindInfo& k : kKinds) {
    if (k.name == text) return k.kind;
  }
  for (ResourceKind kind : RegisteredKinds()) {
    // Needs no null test: the listed kinds come from the registry, and nothing is removed from it.
    if (FindResourceCreator(kind)->kind == text) return kind;
  }
  return std::nullopt;
}

std::optional<ResourceKind> ResourceKindFromExtension(std::string_view extension) {
  for (const KindInfo& k : kKinds) {
    for (std::string_view e : k.extensions) {
      if (zorv::util::EqualsIgnoreCase(e, extension)) return k.kind;
    }
  }
  for (ResourceKind kind : RegisteredKinds()) {
    for (std::string_view e : detail::RegisteredExtensions(kind)) {
      if (zorv::util::EqualsIgnoreCase(e, extension)) return kind;
    }
  }
  return std::nullopt;
}

std::span<const std::string_view> ExtensionsOf(ResourceKind kind) {
  if (BuiltIn(kind)) return kKinds[static_cast<size_t>(kind)].extensions;
  return detail::RegisteredExtensions(kind);
}

const Type& TypeOf(ResourceKind kind) {
  // A value that nobody registered falls back to the base Object type, as a reference cannot be
  // null.
  if (!BuiltIn(kind)) {
    const ResourceCreator* c = FindResourceCreator(kind);
    return c ? *c->type : Object::StaticType();
  }
  switch (kind) {
    case ResourceKind::Texture: return Texture2D::StaticType();
    case ResourceKind::Template: return GameObject::StaticType();
    case ResourceKind::Text: return TextAsset::StaticType();
    case ResourceKind::Data: return DataAsset::StaticType();
    case ResourceKind::Font: return Font::StaticType();
    case ResourceKind::Audio: return AudioClip::StaticType();
    case ResourceKind::Material: return Material::StaticType();
    case ResourceKind::Mesh: return Mesh::StaticType();
    case ResourceKind::Sprite: return Sprite::StaticType();
    case ResourceKind::SpriteAtlas: return SpriteAtlas::StaticType();
    case ResourceKind::AnimatorController: return AnimatorController::StaticType();
    default: break;
  }
  return Object::StaticType();
}

std::optional<PackageTrailer> ReadPackageTrailer(std::span<const uint8_t> bytes) {
  // Exactly 8 bytes would be a trailer with no archive before it.
  if (bytes.size() <= 8) return std::nullopt;
  const uint8_t* t = bytes.data() + bytes.size() - 8;
  return PackageTrailer{ReadLe32(t), ReadLe32(t + 4)};
}

std::optional<PackageTrailer> ReadPackageTrailer(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return std::nullopt;
  long size = std::ftell(f.get());
  // The size test comes before the seek, so the offset stays positive; it also catches the -1 of a
  // failed ftell.
  if (size <= 8 || std::fseek(f.get(), size - 8, SEEK_SET) != 0) return std::nullopt;
  uint8_t t[8];
  if (std::fread(t, 1, 8, f.get()) != 8) return std::nullopt;
  return PackageTrailer{ReadLe32(t), ReadLe32(t + 4)};
}

std::optional<int32_t> ComputePackageCrc(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return std::nullopt;
  long size = std::ftell(f.get());
  if (size < 8 || std::fseek(f.get(), 0, SEEK_SET) != 0) return std::nullopt;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::array<uint8_t, 1 << 16> buf;
  long left = size - 8;
  // Works in 64 KiB blocks, so a large package is not held in memory: 100008 bytes leave 100000 to
  // check, read as 65536 and then 34464. A short read gives none rather than the CRC of a part.
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<long>(left, static_cast<long>(buf.size())));
    if (std::fread(buf.data(), 1, want, f.get()) != want) return std::nullopt;
    crc = crc32(crc, buf.data(), static_cast<uInt>(want));
    left -= static_cast<long>(want);
  }
  // zlib's uLong can be 64 bits wide, so it is cut to 32 bits before the top bit becomes the sign,
  // as in the trailer.
  return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

}  // namespace engine
