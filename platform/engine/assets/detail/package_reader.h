// platform/engine/assets/detail/package_reader.h
#pragma once
// Reads a package's archive: opens it, checks the manifest against the archive's
// directory, and reads entry bytes. Bad input gives nullptr / nullopt with the
// reason; callers log it. One reader per package; not thread safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/package.h"
#include "platform/engine/object.h"

struct zip;
struct libdeflate_decompressor;

namespace engine::detail {

inline constexpr std::string_view kManifestPath = "manifest.json";
inline constexpr int kManifestFormat = 1;
// Larger entries are refused, so a hostile size cannot exhaust memory.
inline constexpr uint64_t kMaxEntrySize = uint64_t{256} << 20;
// Package files up to this size are read into memory when they open.
inline constexpr uint64_t kInMemoryPackageSize = uint64_t{8} << 20;

struct ManifestEntry {
  std::string name;
  ResourceKind kind = ResourceKind::Text;
  std::string path;
  int64_t index = -1;  // in the archive
  uint64_t size = 0;
};

// ASCII lower case, the form names are looked up by.
std::string LowerAscii(std::string_view s);

struct BundleData {
  std::string path;    // canonical file path; empty for memory packages
  std::string source;  // names the package in messages
  std::vector<uint8_t> memory;  // the archive, for memory packages
  zip* archive = nullptr;
  libdeflate_decompressor* inflater = nullptr;  // made on first use
  std::vector<ManifestEntry> entries;          // manifest order
  std::unordered_map<std::string, std::vector<size_t>> byName;  // lower-case name -> entries
  PackageTrailer trailer;
  std::vector<Ref<Object>> loaded;             // per entry; none until loaded
  std::vector<uint8_t> decoding;               // per entry, while it decodes (entries that name entries)

  BundleData() = default;
  BundleData(const BundleData&) = delete;
  BundleData& operator=(const BundleData&) = delete;
  ~BundleData();
  void Close();

  const std::vector<size_t>* Find(std::string_view name) const;
};

std::unique_ptr<BundleData> OpenPackageFile(const std::string& path, std::string* error);
std::unique_ptr<BundleData> OpenPackageMemory(std::vector<uint8_t> bytes, std::string source, std::string* error);

// The entry's bytes; nullopt with the reason (a CRC or size mismatch included).
std::optional<std::string> ReadEntry(BundleData& data, const ManifestEntry& entry, std::string* error);

// Parses manifest text; the entries get name, kind and path. Unknown kinds are
// left out and reported in `skipped` ("name: kind"). nullopt with the reason.
std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text, std::vector<std::string>* skipped,
                                                        std::string* error);

}  // namespace engine::detail
