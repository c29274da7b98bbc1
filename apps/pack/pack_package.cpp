// apps/pack/pack_package.cpp
// pack package / pack list: asset packages (docs/package-format.md).
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "apps/pack/commands.h"
#include "platform/engine/assets/package.h"

namespace orlith::pack {

// Writes the package, then reads its summary back from disk, so a file that cannot be read again
// fails the command even though the write succeeded. The printed figures come from that second
// read.
int RunPackage(const PackageOptions& options) {
  std::string error;
  if (!engine::WritePackage(options.src, options.out, options.version, &error)) {
    fmt::print(stderr, "pack package: {}\n", error);
    return 1;
  }
  std::optional<engine::PackageSummary> summary = engine::ReadPackageSummary(options.out, &error);
  if (!summary) {
    fmt::print(stderr, "pack package: {} was written but does not read back: {}\n", options.out, error);
    return 1;
  }
  // The signed CRC is cast so that a negative value prints as plain hex: -1 becomes ffffffff.
  fmt::print("{}: {} entries, {} bytes, version {}, crc {:08x}\n", options.out, summary->entries.size(),
             summary->fileSize, summary->trailer.version, static_cast<uint32_t>(summary->trailer.crc));
  return 0;
}

int RunList(const std::string& file) {
  std::string error;
  std::optional<engine::PackageSummary> summary = engine::ReadPackageSummary(file, &error);
  if (!summary) {
    fmt::print(stderr, "pack list: {}: {}\n", file, error);
    return 1;
  }
  // The widths are minimums, so a longer name or path pushes its row out of line but is not cut.
  fmt::print("{:<32} {:<12} {:<48} {:>10}\n", "name", "kind", "path", "size");
  for (const engine::PackageEntryInfo& e : summary->entries) {
    fmt::print("{:<32} {:<12} {:<48} {:>10}\n", e.name, engine::ToString(e.kind), e.path, e.size);
  }
  const engine::PackageTrailer& t = summary->trailer;
  // The CRC is computed afresh from the file and compared with the trailer. With 16 stored and 17
  // computed, the line reads "crc 16 (00000010), but the bytes give 00000011".
  std::optional<int32_t> actual = engine::ComputePackageCrc(file);
  fmt::print("version {}\ncrc {} ({:08x}){}\n", t.version, t.crc, static_cast<uint32_t>(t.crc),
             !actual ? ", cannot be checked" : *actual == t.crc ? "" : fmt::format(", but the bytes give {:08x}",
                                                                                 static_cast<uint32_t>(*actual)));
  // A CRC that cannot be computed counts as a failure too, so scripts can rely on the exit code.
  return actual && *actual == t.crc ? 0 : 1;
}

}  // namespace orlith::pack
