// pack package --tree FILE: records a finished package in an asset tree file, so
// a fresh data folder starts with a tree that knows the shipped packages.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "apps/pack/commands.h"
#include "assets/core/asset_tree.h"
#include "platform/engine/assets/package.h"
#include "util/io/kfile.h"

namespace orlith::pack {

namespace {

// Returns the exit code 1, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "pack package --tree: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Reads the package summary, loads the tree or starts an empty one, changes one record in memory
// and writes the whole tree back. The checks come before the write, so a refused package or tree
// leaves the tree file untouched.
int AddToAssetTree(const std::string& treeFile, const std::string& packageFile) {
  std::string error;
  std::optional<engine::PackageSummary> summary = engine::ReadPackageSummary(packageFile, &error);
  if (!summary) return Fail(packageFile + ": " + error);
  std::filesystem::path package(packageFile);
  // The asset name is the file name without folder and extension: "out/ui.respk" gives "ui".
  std::string name = package.stem().string();
  if (package.extension() != ".respk") return Fail(packageFile + ": a package file ends with .respk");
  if (!IsSafeAssetName(name)) return Fail("[" + name + "] is no asset name (no folders, \"..\" or control characters)");

  AssetTreeData tree;
  std::error_code ec;
  if (std::filesystem::exists(treeFile, ec)) {
    std::ifstream in(treeFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit and is caught here, before the empty text could
    // pass for the content of the tree.
    if (!in.good() && !in.eof()) return Fail(treeFile + ": can not be read");
    std::optional<AssetTreeData> read = AssetTreeData::Parse(text, &error);
    // A tree that does not read is left as it is.
    if (!read) return Fail(treeFile + ": " + error);
    tree = std::move(*read);
  }
  // A new tree, or one read with empty lists, gets one default entry in each, so that index 0
  // exists in both.
  if (tree.paths.empty()) tree.paths.emplace_back();
  if (tree.subs.empty()) tree.subs.emplace_back();

  AssetTreeData::Record record;
  // An existing record of this name in sub 0 is the starting point, so fields not set below keep
  // their values. Records of the same name in other subs are left alone.
  for (const AssetTreeData::Record& r : tree.assets) {
    if (r.name == name && r.sub == 0) record = r;
  }
  record.name = name;
  record.ver = summary->trailer.version;
  record.crc = summary->trailer.crc;
  // The size field is 32-bit, so a larger file is recorded at the limit: 3000000000 bytes become
  // 2147483647.
  record.bundleSize = static_cast<int32_t>(std::min<uint64_t>(summary->fileSize, INT32_MAX));
  tree.SetRecord(record);

  std::string json = tree.ToJson();
  if (!zorv::io::KFile::WriteFile(treeFile, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()),
                                                                     json.size()))) {
    return Fail(treeFile + ": can not be written");
  }
  std::printf("tree %s: %s ver %d crc %08x size %d\n", treeFile.c_str(), name.c_str(), record.ver,
              static_cast<uint32_t>(record.crc), record.bundleSize);
  return 0;
}

}  // namespace orlith::pack
