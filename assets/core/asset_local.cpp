// Local package files: the trailer, the side record of an unfinished download,
// the validity check and deletion.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/detail/manager_state.h"
#include "platform/engine/log.h"
#include "util/io/kfile.h"
#include "util/io/kpath.h"

namespace orlith {

namespace {

int32_t ReadInt32LE(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

void WriteInt32LE(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The last `n` bytes of a file longer than `n`; false when it is not (or on a
// failure, which is logged).
bool ReadTail(const std::string& path, uint8_t* out, size_t n, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Error(std::string(what) + ": can not open [" + path + "]");
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length < 0) {
    engine::Log::Error(std::string(what) + ": can not read [" + path + "]");
    return false;
  }
  if (length <= static_cast<std::streamoff>(n)) return false;
  in.seekg(length - static_cast<std::streamoff>(n));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  if (in.gcount() != static_cast<std::streamsize>(n)) {
    engine::Log::Error(std::string(what) + ": can not read [" + path + "]");
    return false;
  }
  return true;
}

}  // namespace

int32_t AssetManager::GetAssetCRCAndVer(const std::string& path, int32_t& version) {
  version = 0;
  uint8_t tail[8];
  if (!ReadTail(path, tail, 8, "GetAssetCRCAndVer")) return 0;
  version = ReadInt32LE(tail);
  return ReadInt32LE(tail + 4);
}

int32_t AssetManager::GetAssetCRC(const std::string& path) {
  uint8_t tail[4];
  if (!ReadTail(path, tail, 4, "GetAssetCRC")) return 0;
  return ReadInt32LE(tail);
}

void AssetManager::DeleteLocalAsset(std::string_view name) {
  detail::ManagerState& s = detail::State();
  std::string folder = s.resPath;
  if (s.subDirIdx > 0 && s.metas && static_cast<size_t>(s.subDirIdx) < s.metas->size() &&
      (*s.metas)[static_cast<size_t>(s.subDirIdx)].Find(name)) {
    folder = zorv::io::KPath::Concat(folder, s.subDir);
  }
  std::string base = zorv::io::KPath::Concat(folder, name);
  zorv::io::KFile::Delete(base + ".respk");
  zorv::io::KFile::Delete(base + ".rpkl");
}

// ---- the side record

std::string Asset::UnFinishedInfoPath(const std::string& path) {
  return std::filesystem::path(path).replace_extension(".rpkl").string();
}

void Asset::WriteUnFinishedInfo(const std::string& path, int32_t size, int32_t version, int32_t crc,
                                std::string_view validator) {
  std::vector<uint8_t> record(12 + validator.size());
  WriteInt32LE(record.data(), size);
  WriteInt32LE(record.data() + 4, version);
  WriteInt32LE(record.data() + 8, crc);
  std::copy(validator.begin(), validator.end(), record.begin() + 12);
  if (!zorv::io::KFile::WriteFile(UnFinishedInfoPath(path), std::span<const uint8_t>(record))) {
    engine::Log::Error("can not write the download record of [" + path + "]");
  }
}

bool Asset::ReadUnFinishedInfo(const std::string& path, int32_t& size, int32_t& version, int32_t& crc,
                               std::string* validator) {
  size = version = crc = 0;
  if (validator) validator->clear();
  std::string record = UnFinishedInfoPath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(record, ec)) return false;
  std::ifstream in(record, std::ios::binary);
  if (!in) return false;
  // The fields, and a validator of any sane length after them.
  constexpr size_t kMaxValidator = 1024;
  uint8_t bytes[12 + kMaxValidator] = {};
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A short record reads 0 for the fields it lacks.
  size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
  if (got >= 4) size = ReadInt32LE(bytes);
  if (got >= 8) version = ReadInt32LE(bytes + 4);
  if (got >= 12) crc = ReadInt32LE(bytes + 8);
  if (validator && got > 12) validator->assign(reinterpret_cast<const char*>(bytes) + 12, got - 12);
  return true;
}

void Asset::DeleteUnFinishedInfo(const std::string& path) { zorv::io::KFile::Delete(UnFinishedInfoPath(path)); }

bool Asset::CheckUnFinishedInfo(const std::string& path, int32_t size) {
  int32_t recSize = 0, recVer = 0, recCrc = 0;
  if (ReadUnFinishedInfo(path, recSize, recVer, recCrc) && recVer == mMeta->ver && recCrc == mMeta->crc &&
      recSize > 0 && recSize == size) {
    return true;
  }
  DeleteUnFinishedInfo(path);
  zorv::io::KFile::Delete(path);
  return false;
}

// ---- validity of a local package

bool Asset::CheckBundle(const std::string& path) {
  AssetMeta& meta = *mMeta;
  if (meta.crc == 0) {
    if (zorv::io::KFile::Length(path) > 0) {
      zorv::io::KFile::Delete(path);
      DeleteUnFinishedInfo(path);
    }
    return false;
  }
  int32_t recSize = 0, recVer = 0, recCrc = 0;
  if (ReadUnFinishedInfo(path, recSize, recVer, recCrc)) {
    if (recVer == meta.ver && recCrc == meta.crc && recSize > 0) {
      // A partial file stays for the download to resume; it is not checked yet.
      if (zorv::io::KFile::Length(path) != recSize) return false;
      // At full size it counts only once its trailer is the record's.
      int32_t version = 0;
      int32_t crc = AssetManager::GetAssetCRCAndVer(path, version);
      if (version == meta.ver && crc == meta.crc) {
        DeleteUnFinishedInfo(path);
        meta.AddTag(AssetMetaTag::CrcChecked);
        return true;
      }
    }
    zorv::io::KFile::Delete(path);
    DeleteUnFinishedInfo(path);
    return false;
  }
  if (zorv::io::KFile::Length(path) <= 0) return false;
  if (meta.HasTag(AssetMetaTag::CrcChecked)) return true;
  int32_t version = 0;
  int32_t crc = AssetManager::GetAssetCRCAndVer(path, version);
  meta.AddTag(AssetMetaTag::CrcChecked);
  if (version == meta.ver && crc == meta.crc) return true;
  zorv::io::KFile::Delete(path);
  return false;
}

bool Asset::needDownload() {
  return isExternal() && !CheckBundle(GetExtPath(AssetManager::resPath(), FileName()));
}

}  // namespace orlith
