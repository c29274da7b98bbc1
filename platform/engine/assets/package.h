// platform/engine/assets/package.h
#pragma once
// Writing and inspecting asset packages (docs/package-format.md). The packer and
// tests write them; the asset layer reads trailers. Safe on any thread (no engine
// objects are touched).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Type;

// Resource kinds of package entries and store files. Layers above add kinds of
// their own (resource_creator.h); those take values from 32 on.
enum class ResourceKind : uint8_t {
  Texture,
  Template,
  Text,
  Data,
  Font,
  Audio,
  Material,
  Mesh,
  Sprite,
  SpriteAtlas,
  AnimatorController,
};

// "texture", "template", ... as the manifest spells them.
std::string_view ToString(ResourceKind kind);
std::optional<ResourceKind> ResourceKindFromString(std::string_view text);
// The kind a file's extension stands for (".png" -> Texture; case is ignored).
std::optional<ResourceKind> ResourceKindFromExtension(std::string_view extension);
// The extensions tried for a kind, in order (Text ends with "", the bare name).
std::span<const std::string_view> ExtensionsOf(ResourceKind kind);
// The engine type that a kind loads as (Texture -> Texture2D, Template -> GameObject).
const Type& TypeOf(ResourceKind kind);

struct PackageTrailer {
  int32_t version = 0;
  int32_t crc = 0;  // CRC-32 of every byte before the trailer, as a signed value
};

// The last 8 bytes of a file; none when it cannot be read or is 8 bytes or shorter.
std::optional<PackageTrailer> ReadPackageTrailer(const std::string& path);
std::optional<PackageTrailer> ReadPackageTrailer(std::span<const uint8_t> bytes);
// The CRC-32 of a file's bytes before its last 8; none when it cannot be read.
std::optional<int32_t> ComputePackageCrc(const std::string& path);

struct PackageEntryInfo {
  std::string name;
  ResourceKind kind = ResourceKind::Text;
  std::string path;  // inside the archive
  uint64_t size = 0;  // uncompressed bytes
};

struct PackageSummary {
  std::vector<PackageEntryInfo> entries;
  uint64_t fileSize = 0;
  PackageTrailer trailer;
};

// Writes every file below `srcFolder` (sub-folders too; names starting with "."
// are skipped) into `outFile`, with its manifest and a trailer of `version` and the
// CRC. False, with a reason in `error`, when a file has an unknown extension, two
// files give the same entry name and kind, or something cannot be read or written;
// no output file is left then.
bool WritePackage(const std::string& srcFolder, const std::string& outFile, int32_t version, std::string* error);

// The manifest and trailer of a package file, checked as opening would; none with
// a reason in `error`.
std::optional<PackageSummary> ReadPackageSummary(const std::string& path, std::string* error);

}  // namespace engine
