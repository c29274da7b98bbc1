#include "core/list_extend.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/engine/log.h"

namespace orlith {

std::optional<std::vector<int32_t>> ArrayExtend::CastToInt(const std::vector<std::optional<std::string>>* strings,
                                                           int32_t def) {
  if (!strings) return std::nullopt;
  std::vector<int32_t> out;
  out.reserve(strings->size());
  for (const auto& s : *strings) out.push_back(s ? SystemExtend::ParseToInt(*s, def) : def);
  return out;
}

namespace detail {
namespace {

constexpr char kMagic[4] = {'O', 'L', 'S', 'T'};
constexpr uint16_t kVersion = 1;

}  // namespace

void WriteListHeader(std::string& out, std::string_view typeName, uint32_t count) {
  out.append(kMagic, sizeof kMagic);
  ListElement<uint16_t>::Write(out, kVersion);
  ListElement<uint16_t>::Write(out, static_cast<uint16_t>(typeName.size()));
  out += typeName;
  ListElement<uint32_t>::Write(out, count);
}

ListHeader ReadListHeader(std::span<const uint8_t>& in, std::string_view typeName, uint32_t& count,
                          std::string& reason) {
  if (in.size() < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
    reason = "not a list file";
    return ListHeader::Damaged;
  }
  in = in.subspan(sizeof kMagic);
  uint16_t version = 0, nameLength = 0;
  if (!ListElement<uint16_t>::Read(in, version) || version != kVersion) {
    reason = "unknown list file version";
    return ListHeader::Damaged;
  }
  if (!ListElement<uint16_t>::Read(in, nameLength) || nameLength > in.size()) {
    reason = "truncated element type name";
    return ListHeader::Damaged;
  }
  std::string_view name(reinterpret_cast<const char*>(in.data()), nameLength);
  in = in.subspan(nameLength);
  if (!ListElement<uint32_t>::Read(in, count)) {
    reason = "truncated count";
    return ListHeader::Damaged;
  }
  return name == typeName ? ListHeader::Ok : ListHeader::OtherType;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& reason) {
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      reason = "cannot create " + temp;
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      reason = "write failed";
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    reason = ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "cannot open the file";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    reason = "read failed";
    return std::nullopt;
  }
  return bytes;
}

void LogListFailure(std::string_view what, const std::string& path, std::string_view reason) {
  engine::Log::Info("ListExtend." + std::string(what) + " " + path + ": " + std::string(reason));
}

}  // namespace detail
}  // namespace orlith
