#include "core/env.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <limits>

#include <fmt/format.h>

#include "core/utf16.h"
#include "core/value_format.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"

namespace orlith {

using engine::NativeArrayPtr;
using Text = std::optional<std::string>;

namespace {

std::shared_ptr<engine::NativeClass>& ClassSlot() {
  static std::shared_ptr<engine::NativeClass> cls;
  return cls;
}

engine::NativeClass& Tool() { return ENV::EnvClass(); }

// A signed 64-bit decimal with optional surrounding white space, else 0.
int64_t ReadLong(std::string_view token) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!token.empty() && space(token.front())) token.remove_prefix(1);
  while (!token.empty() && space(token.back())) token.remove_suffix(1);
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc() || end != token.data() + token.size() || token.empty()) return 0;
  return v;
}

// Whole MB of a byte count, kept inside the int range.
int32_t Megabytes(int64_t bytes) {
  int64_t mb = bytes >> 20;
  return mb > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(mb);
}

// The three byte-array reads: copied out, the bridge object released whatever
// happens, every failure giving none.
std::optional<std::vector<uint8_t>> ReadArray(std::string_view method, std::string_view arg) {
  NativeArrayPtr array;
  try {
    array = Tool().Call<NativeArrayPtr>(method, arg);
    std::optional<std::vector<uint8_t>> out;
    if (array && array->RawReference()) {
      std::span<const uint8_t> bytes = array->Bytes();
      out.emplace(bytes.begin(), bytes.end());
    }
    if (array) array->Release();
    return out;
  } catch (const std::exception& e) {
    if (array) array->Release();
    engine::Log::Warning(fmt::format("ENV.{}({}) failed: {}", method, arg, e.what()));
  }
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------
// MemoryInfo

ENV::MemoryInfo::MemoryInfo(std::string_view inf) {
  if (inf.empty()) return;
  int32_t i = 0;
  totalMem = Parse(inf, i);
  if (totalMem <= 0) totalMem = engine::Application::systemMemorySize();
  availMem = Parse(inf, i);
  if (availMem <= 0) availMem = Megabytes(ENV::GetSystemAvailableMemory());
  appUseMem = Parse(inf, i);
  availPercent = static_cast<float>(availMem) / static_cast<float>(totalMem);
  appUsePercent = static_cast<float>(appUseMem) / static_cast<float>(totalMem);
}

ENV::MemoryInfo::MemoryInfo(int64_t total, int64_t avail, int64_t appUse)
    : totalMem(Megabytes(total)), availMem(Megabytes(avail)), appUseMem(Megabytes(appUse)) {
  availPercent = static_cast<float>(availMem) / static_cast<float>(totalMem);
  appUsePercent = static_cast<float>(appUseMem) / static_cast<float>(totalMem);
}

int32_t ENV::MemoryInfo::Parse(std::string_view inf, int32_t& i) {
  if (i < 0) return 0;
  size_t from = static_cast<size_t>(i);
  std::string_view token;
  if (from > inf.size()) {
    i = -1;
  } else if (size_t comma = inf.find(',', from); comma != std::string_view::npos) {
    token = inf.substr(from, comma - from);
    i = comma + 1 > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(comma + 1);
  } else {
    token = inf.substr(from);
    i = -1;
  }
  int64_t bytes = ReadLong(token);
  return bytes > 0 ? Megabytes(bytes) : 0;
}

std::string ENV::MemoryInfo::ToString() const {
  return fmt::format("totalMem:{}MB  availMem:{}MB  appUseMem:{}MB", totalMem, availMem, appUseMem);
}

std::string ENV::MemoryInfo::GetMemoryStr(int64_t memByte) {
  if (memByte < 10000) return std::to_string(memByte) + "B";
  double x = static_cast<double>(memByte);
  std::string_view unit;
  if (x < 1024000) {
    x /= 1024;
    unit = "KB";
  } else if (x < 1048576000) {
    x /= 1048576;
    unit = "MB";
  } else {
    x /= 1073741824;
    unit = "GB";
  }
  return *detail::FormatNumber(engine::Value(x), "F2") + std::string(unit);
}

// ---------------------------------------------------------------------------
// ENV

engine::NativeClass& ENV::EnvClass() {
  std::shared_ptr<engine::NativeClass>& cls = ClassSlot();
  if (!cls) {
    cls = engine::NativeSdk::OpenClass(engine::kNativeToolClass);
    // The native side learns the streaming-assets path with its first handle.
    cls->Call<void>("SetStreamAssetPath", engine::Application::streamingAssetsPath());
  }
  return *cls;
}

Text ENV::BundleIdentifier() { return Tool().Call<Text>("GetBundleIdentifier"); }
Text ENV::BundleVersion() { return Tool().Call<Text>("GetVersionName"); }
int32_t ENV::BundleVersionCode() { return Tool().Call<int32_t>("GetVersionCode"); }
Text ENV::GetAppMetaData(std::string_view key) { return Tool().Call<Text>("GetApplicationMetaData", key); }
Text ENV::GetActivityMetaData(std::string_view key) { return Tool().Call<Text>("GetActivityMetaData", key); }
Text ENV::GetDownloadPath() { return Tool().Call<Text>("GetDownloadPath"); }
Text ENV::GetCountryCode() { return Tool().Call<Text>("GetCountryCode"); }
Text ENV::GetLanguage() { return Tool().Call<Text>("GetLanguage"); }
Text ENV::DeviceId() { return Tool().Call<Text>("GetDeviceId"); }
Text ENV::GetPhoneNum() { return Tool().Call<Text>("GetPhoneNum"); }
bool ENV::WifiEnabled() { return Tool().Call<bool>("GetWifiEnabled"); }
int32_t ENV::GetBatteryLevel() { return Tool().Call<int32_t>("GetBatteryLevel"); }
int64_t ENV::GetSystemAvailableMemory() { return Tool().Call<int64_t>("GetSystemAvailableMemory"); }

ENV::MemoryInfo ENV::GetMemoryInfo() {
  Text report = Tool().Call<Text>("GetMemoryInfo");
  return MemoryInfo(report ? std::string_view(*report) : std::string_view());
}

void ENV::InstallAPK(std::string_view path) { Tool().Call<void>("InstallAPK", path); }

void ENV::CopyToClipboard(Text txt, Text tip) {
  Tool().Call<void>("CopyToClipboard", std::move(txt), tip ? std::move(tip) : Text(""));
}

int32_t ENV::GetAssetsDataLength(std::string_view fileName) {
  return Tool().Call<int32_t>("GetAssetsDataLength", fileName);
}
std::optional<std::vector<uint8_t>> ENV::GetAssetsData(std::string_view fileName) {
  return ReadArray("GetAssetsData", fileName);
}
int32_t ENV::GetFileLength(std::string_view path) { return Tool().Call<int32_t>("GetFileLength", path); }
std::optional<std::vector<uint8_t>> ENV::GetFileData(std::string_view path) { return ReadArray("GetFileData", path); }

void ENV::SetStreamAssetPath(Text path) {
  if (!path) path = engine::Application::streamingAssetsPath();
  Tool().Call<void>("SetStreamAssetPath", std::move(path));
}
int32_t ENV::GetStreamAssetLength(std::string_view name) { return Tool().Call<int32_t>("GetStreamAssetLength", name); }
std::optional<std::vector<uint8_t>> ENV::LoadStreamAsset(std::string_view name) {
  return ReadArray("LoadStreamAsset", name);
}

Text ENV::GetPersistString(std::string_view name) { return Tool().Call<Text>("GetPersistString", name); }
int32_t ENV::GetPersistInt(std::string_view name) { return Tool().Call<int32_t>("GetPersistInt", name); }
int64_t ENV::GetPersistLong(std::string_view name) { return Tool().Call<int64_t>("GetPersistLong", name); }
float ENV::GetPersistFloat(std::string_view name) { return Tool().Call<float>("GetPersistFloat", name); }
bool ENV::SetPersistString(std::string_view name, std::string_view value) {
  return Tool().Call<bool>("SetPersistString", name, value);
}
bool ENV::SetPersistInt(std::string_view name, int32_t value) { return Tool().Call<bool>("SetPersistInt", name, value); }
bool ENV::SetPersistLong(std::string_view name, int64_t value) {
  return Tool().Call<bool>("SetPersistLong", name, value);
}
bool ENV::SetPersistFloat(std::string_view name, float value) {
  return Tool().Call<bool>("SetPersistFloat", name, value);
}

std::string ENV::DeviceInfo() {
  std::string os = engine::Application::operatingSystem();
  if (Utf16Length(os) <= 48) return os;
  return detail::Utf16ToUtf8(std::u16string_view(detail::Utf8ToUtf16(os)).substr(0, 48));
}

Text ENV::IntPtrToUTF8String(const void* ptr) {
  if (!ptr) return std::nullopt;
  std::string_view bytes(static_cast<const char*>(ptr));
  if (bytes.empty()) return std::string();
  // Decoded as UTF-8: a malformed sequence reads as U+FFFD.
  return detail::Utf16ToUtf8(detail::Utf8ToUtf16(bytes));
}

namespace detail {
void ResetEnvClass() { ClassSlot().reset(); }
}  // namespace detail

}  // namespace orlith
