#include "platform/engine/native_sdk_desktop.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "platform/engine/application.h"
#include "platform/engine/detail/native_sdk_desktop_main.h"
#include "platform/engine/log.h"
#include "platform/engine/native_sdk_store.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// SHA-256 and HMAC, for the device id: the machine id is confidential, so what
// leaves the machine is a keyed hash of it for this package, never the id itself.

struct Sha256 {
  std::array<uint32_t, 8> h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string pending;
  uint64_t length = 0;

  static uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  void Block(const unsigned char* p) {
    static constexpr uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }

  void Add(std::string_view data) {
    length += data.size();
    pending.append(data);
    size_t at = 0;
    for (; at + 64 <= pending.size(); at += 64) Block(reinterpret_cast<const unsigned char*>(pending.data() + at));
    pending.erase(0, at);
  }

  std::string Digest() {
    uint64_t bits = length * 8;
    std::string tail(1, '\x80');
    while ((pending.size() + tail.size()) % 64 != 56) tail += '\0';
    for (int i = 7; i >= 0; --i) tail += static_cast<char>(bits >> (8 * i));
    Add(tail);
    std::string out;
    for (uint32_t v : h) {
      for (int i = 3; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
    }
    return out;
  }
};

std::string HmacSha256(std::string key, std::string_view message) {
  if (key.size() > 64) {
    Sha256 k;
    k.Add(key);
    key = k.Digest();
  }
  key.resize(64, '\0');
  std::string inner = key, outer = key;
  for (char& c : inner) c = static_cast<char>(c ^ 0x36);
  for (char& c : outer) c = static_cast<char>(c ^ 0x5c);
  Sha256 a;
  a.Add(inner);
  a.Add(message);
  Sha256 b;
  b.Add(outer);
  b.Add(a.Digest());
  return b.Digest();
}

// ---------------------------------------------------------------------------

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// "key=value" lines; '#' starts a comment line. None when the file is missing.
std::optional<std::map<std::string, std::string, std::less<>>> ReadConfig(const fs::path& path) {
  auto text = ReadText(path);
  if (!text) return std::nullopt;
  std::map<std::string, std::string, std::less<>> values;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view row = Trim(line);
    if (row.empty() || row.front() == '#') continue;
    size_t eq = row.find('=');
    if (eq == std::string_view::npos) continue;
    values.insert_or_assign(std::string(Trim(row.substr(0, eq))), std::string(Trim(row.substr(eq + 1))));
  }
  return values;
}

// A "Name:   123 kB" line of a /proc file, in bytes.
std::optional<int64_t> ProcKilobytes(const std::string& text, std::string_view name) {
  size_t at = 0;
  while ((at = text.find(name, at)) != std::string::npos) {
    if ((at == 0 || text[at - 1] == '\n') && text.compare(at + name.size(), 1, ":") == 0) {
      std::string_view rest = Trim(std::string_view(text).substr(at + name.size() + 1));
      int64_t kb = 0;
      auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
      if (ec == std::errc() && end != rest.data()) return kb * 1024;
      return std::nullopt;
    }
    at += name.size();
  }
  return std::nullopt;
}

// The locale the environment names for messages: "ll_CC.codeset@modifier".
std::string LocaleName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return {};
}

// A relative name inside a folder: no absolute path, no "..", no NUL.
bool SafeRelative(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  fs::path p(name);
  if (p.is_absolute() || name.front() == '/' || name.front() == '\\') return false;
  for (const fs::path& part : p) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

// The tool class. Methods check their arguments' kinds and the asked result kind
// exactly, as a native bridge does.
class DesktopNativeSdk::Tool final : public NativeClass {
 public:
  explicit Tool(DesktopSdkOptions options)
      : NativeClass(std::string(kNativeToolClass)), options_(std::move(options)) {}

  NativeResult CallStatic(std::string_view method, std::span<const NativeArg> args, NativeType type) override;

  std::string Clipboard() {
    std::lock_guard lock(mutex_);
    return clipboard_;
  }

 private:
  enum Arg : uint8_t { I = 0, L = 1, F = 2, T = 3 };  // NativeArg::Storage indexes
  struct Method {
    std::string_view name;
    std::vector<Arg> args;
    NativeType result;
    NativeResult (Tool::*fn)(std::span<const NativeArg>);
  };
  static const std::vector<Method>& Methods();

  // A text argument that must be given.
  std::string Text(std::span<const NativeArg> args, size_t i, std::string_view method) const {
    const std::string* text = args[i].Text();
    if (!text) throw NativeCallError(fmt::format("{}.{}: argument {} is none", name(), method, i + 1));
    return *text;
  }

  // Logged once per method: callers may poll.
  void Refuse(std::string_view method, std::string_view why) {
    std::lock_guard lock(mutex_);
    if (refused_.emplace(method).second) {
      Log::Warning(fmt::format("native SDK (desktop): {} refused: {}", method, why));
    }
  }

  fs::path ConfigPath() const {
    if (!options_.configPath.empty()) return options_.configPath;
    return fs::path(Application::streamingAssetsPath()) / kConfigFile;
  }
  std::optional<std::string> ConfigValue(std::string_view key) const {
    auto config = ReadConfig(ConfigPath());
    if (!config) return std::nullopt;
    auto it = config->find(key);
    if (it == config->end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> Identity(std::string_view method, std::string_view key) {
    auto value = ConfigValue(key);
    if (!value) Refuse(method, fmt::format("\"{}\" has no {}", ConfigPath().string(), key));
    return value;
  }

  detail::NativeSdkStore& Store() {
    std::string path = options_.storePath;
    if (path.empty()) path = (fs::path(Application::persistentDataPath()) / kStoreFile).string();
    std::lock_guard lock(mutex_);
    // The persistent data folder may move (tests, the client's --data): one store per file.
    if (!store_ || store_->path() != path) store_ = std::make_shared<detail::NativeSdkStore>(path);
    return *store_;
  }

  fs::path StreamBase() {
    std::lock_guard lock(mutex_);
    if (streamPath_) return *streamPath_;
    return Application::streamingAssetsPath();
  }

  // Length of a file for an int result: -1 when absent or beyond the int range.
  int32_t Length(const fs::path& path, std::string_view method) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return -1;
    uintmax_t size = fs::file_size(path, ec);
    if (ec) return -1;
    if (size > 0x7fffffffu) {
      Log::Error(fmt::format("native SDK (desktop): {}: \"{}\" is larger than an int can tell", method, path.string()));
      return -1;
    }
    return static_cast<int32_t>(size);
  }

  NativeArrayPtr Bytes(const fs::path& path, std::string_view method) {
    if (Length(path, method) < 0) return std::make_shared<NativeArray>(std::nullopt);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      Log::Error(fmt::format("native SDK (desktop): {}: cannot read \"{}\"", method, path.string()));
      return std::make_shared<NativeArray>(std::nullopt);
    }
    return std::make_shared<NativeArray>(std::move(bytes));
  }

  // A name under a base folder, or none (logged) when it would leave it.
  std::optional<fs::path> Inside(const fs::path& base, std::string_view name, std::string_view method) {
    if (!SafeRelative(name)) {
      Log::Error(fmt::format("native SDK (desktop): {}: \"{}\" is not a relative name inside the folder", method, name));
      return std::nullopt;
    }
    return base / fs::path(name);
  }

  NativeResult BundleIdentifier(std::span<const NativeArg>) { return Identity("GetBundleIdentifier", "identifier"); }
  NativeResult VersionName(std::span<const NativeArg>) { return Identity("GetVersionName", "versionName"); }
  NativeResult VersionCode(std::span<const NativeArg>) {
    auto text = Identity("GetVersionCode", "versionCode");
    int32_t code = 0;
    if (text) {
      auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), code);
      if (ec != std::errc() || end != text->data() + text->size()) {
        Refuse("GetVersionCode", fmt::format("versionCode \"{}\" is not an int", *text));
        code = 0;
      }
    }
    return code;
  }
  NativeResult AppMetaData(std::span<const NativeArg> a) { return ConfigValue("meta." + Text(a, 0, "GetApplicationMetaData")); }
  NativeResult ActivityMetaData(std::span<const NativeArg> a) { return ConfigValue("activity." + Text(a, 0, "GetActivityMetaData")); }

  NativeResult DownloadPath(std::span<const NativeArg>) {
    std::error_code ec;
    if (const char* xdg = std::getenv("XDG_DOWNLOAD_DIR"); xdg && *xdg && fs::is_directory(xdg, ec)) {
      return std::optional<std::string>(xdg);
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
      fs::path downloads = fs::path(home) / "Downloads";
      if (fs::is_directory(downloads, ec)) return std::optional<std::string>(downloads.string());
    }
    Refuse("GetDownloadPath", "no download folder");
    return std::optional<std::string>();
  }

  NativeResult Language(std::span<const NativeArg>) {
    std::string locale = LocaleName();
    std::string language = locale.substr(0, locale.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX") {
      Refuse("GetLanguage", "the environment names no language");
      return std::optional<std::string>();
    }
    return std::optional<std::string>(language);
  }
  NativeResult CountryCode(std::span<const NativeArg>) {
    std::string locale = LocaleName();
    size_t under = locale.find('_');
    std::string country = under == std::string::npos ? "" : locale.substr(under + 1, locale.find_first_of(".@", under) - under - 1);
    if (country.empty()) {
      Refuse("GetCountryCode", "the environment names no country");
      return std::optional<std::string>();
    }
    return std::optional<std::string>(country);
  }

  NativeResult DeviceId(std::span<const NativeArg>) {
    auto id = ReadText(options_.machineIdPath);
    std::string_view machine = id ? Trim(*id) : std::string_view();
    if (machine.empty()) {
      Refuse("GetDeviceId", options_.machineIdPath + " does not read");
      return std::optional<std::string>();
    }
    std::string app = ConfigValue("identifier").value_or("orlith");
    std::string mac = HmacSha256(std::string(machine), app);
    std::string hex;
    for (size_t i = 0; i < 16; ++i) hex += fmt::format("{:02x}", static_cast<unsigned char>(mac[i]));
    return std::optional<std::string>(hex);
  }

  NativeResult PhoneNum(std::span<const NativeArg>) {
    Refuse("GetPhoneNum", "a desktop has no phone number");
    return std::optional<std::string>();
  }
  NativeResult WifiEnabled(std::span<const NativeArg>) {
    Refuse("GetWifiEnabled", "not known on a desktop");
    return false;
  }
  NativeResult BatteryLevel(std::span<const NativeArg>) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/power_supply", ec)) {
      auto kind = ReadText(entry.path() / "type");
      auto capacity = ReadText(entry.path() / "capacity");
      if (!kind || Trim(*kind) != "Battery" || !capacity) continue;
      std::string_view digits = Trim(*capacity);
      int32_t level = 0;
      auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
      if (err == std::errc() && end == digits.data() + digits.size()) return level;
    }
    Refuse("GetBatteryLevel", "the machine has no battery");
    return int32_t{-1};
  }

  NativeResult SystemAvailableMemory(std::span<const NativeArg>) {
    auto text = ReadText("/proc/meminfo");
    auto avail = text ? ProcKilobytes(*text, "MemAvailable") : std::nullopt;
    if (!avail) {
      Refuse("GetSystemAvailableMemory", "/proc/meminfo has no MemAvailable");
      return int64_t{0};
    }
    return *avail;
  }
  NativeResult MemoryInfo(std::span<const NativeArg>) {
    auto meminfo = ReadText("/proc/meminfo");
    auto status = ReadText("/proc/self/status");
    auto total = meminfo ? ProcKilobytes(*meminfo, "MemTotal") : std::nullopt;
    auto avail = meminfo ? ProcKilobytes(*meminfo, "MemAvailable") : std::nullopt;
    auto used = status ? ProcKilobytes(*status, "VmRSS") : std::nullopt;
    if (!total || !avail || !used) {
      Refuse("GetMemoryInfo", "/proc does not tell the memory figures");
      return std::optional<std::string>();
    }
    return std::optional<std::string>(fmt::format("{},{},{}", *total, *avail, *used));
  }

  NativeResult InstallApk(std::span<const NativeArg> a) {
    Refuse("InstallAPK", fmt::format("a desktop installs no package (\"{}\")", Text(a, 0, "InstallAPK")));
    return std::monostate();
  }
  NativeResult CopyToClipboard(std::span<const NativeArg> a) {
    const std::string* text = a[0].Text();
    std::lock_guard lock(mutex_);
    clipboard_ = text ? *text : std::string();
    return std::monostate();
  }

  NativeResult AssetsDataLength(std::span<const NativeArg> a) {
    auto path = Inside(Application::streamingAssetsPath(), Text(a, 0, "GetAssetsDataLength"), "GetAssetsDataLength");
    return path ? Length(*path, "GetAssetsDataLength") : int32_t{-1};
  }
  NativeResult AssetsData(std::span<const NativeArg> a) {
    auto path = Inside(Application::streamingAssetsPath(), Text(a, 0, "GetAssetsData"), "GetAssetsData");
    return path ? Bytes(*path, "GetAssetsData") : std::make_shared<NativeArray>(std::nullopt);
  }
  NativeResult FileLength(std::span<const NativeArg> a) { return Length(Text(a, 0, "GetFileLength"), "GetFileLength"); }
  NativeResult FileData(std::span<const NativeArg> a) { return Bytes(Text(a, 0, "GetFileData"), "GetFileData"); }
  NativeResult SetStreamAssetPath(std::span<const NativeArg> a) {
    std::string path = Text(a, 0, "SetStreamAssetPath");
    std::lock_guard lock(mutex_);
    streamPath_ = path;
    return std::monostate();
  }
  NativeResult StreamAssetLength(std::span<const NativeArg> a) {
    auto path = Inside(StreamBase(), Text(a, 0, "GetStreamAssetLength"), "GetStreamAssetLength");
    return path ? Length(*path, "GetStreamAssetLength") : int32_t{-1};
  }
  NativeResult LoadStreamAsset(std::span<const NativeArg> a) {
    auto path = Inside(StreamBase(), Text(a, 0, "LoadStreamAsset"), "LoadStreamAsset");
    return path ? Bytes(*path, "LoadStreamAsset") : std::make_shared<NativeArray>(std::nullopt);
  }

  template <class V>
  NativeResult GetPersist(std::span<const NativeArg> a) {
    using Stored = detail::NativeSdkStore::Value;
    constexpr size_t index = std::is_same_v<V, int32_t> ? 0 : std::is_same_v<V, float> ? 1 : std::is_same_v<V, int64_t> ? 2 : 3;
    std::optional<Stored> v = Store().Get(Text(a, 0, "GetPersist"), index);
    if constexpr (std::is_same_v<V, std::string>) {
      return v ? std::optional<std::string>(std::get<std::string>(*v)) : std::optional<std::string>();
    } else {
      return v ? std::get<V>(*v) : V{};
    }
  }
  template <class V>
  NativeResult SetPersist(std::span<const NativeArg> a) {
    std::string key = Text(a, 0, "SetPersist");
    if constexpr (std::is_same_v<V, std::string>) {
      return Store().Set(key, Text(a, 1, "SetPersistString"));
    } else {
      return Store().Set(key, std::get<V>(a[1].value()));
    }
  }

  DesktopSdkOptions options_;
  std::mutex mutex_;
  std::string clipboard_;
  std::optional<std::string> streamPath_;
  std::shared_ptr<detail::NativeSdkStore> store_;
  std::set<std::string, std::less<>> refused_;
};

const std::vector<DesktopNativeSdk::Tool::Method>& DesktopNativeSdk::Tool::Methods() {
  using N = NativeType;
  static const std::vector<Method> methods = {
      {"GetBundleIdentifier", {}, N::Text, &Tool::BundleIdentifier},
      {"GetVersionName", {}, N::Text, &Tool::VersionName},
      {"GetVersionCode", {}, N::Int, &Tool::VersionCode},
      {"GetApplicationMetaData", {T}, N::Text, &Tool::AppMetaData},
      {"GetActivityMetaData", {T}, N::Text, &Tool::ActivityMetaData},
      {"GetDownloadPath", {}, N::Text, &Tool::DownloadPath},
      {"GetCountryCode", {}, N::Text, &Tool::CountryCode},
      {"GetLanguage", {}, N::Text, &Tool::Language},
      {"GetDeviceId", {}, N::Text, &Tool::DeviceId},
      {"GetPhoneNum", {}, N::Text, &Tool::PhoneNum},
      {"GetWifiEnabled", {}, N::Bool, &Tool::WifiEnabled},
      {"GetBatteryLevel", {}, N::Int, &Tool::BatteryLevel},
      {"GetSystemAvailableMemory", {}, N::Long, &Tool::SystemAvailableMemory},
      {"GetMemoryInfo", {}, N::Text, &Tool::MemoryInfo},
      {"InstallAPK", {T}, N::Void, &Tool::InstallApk},
      {"CopyToClipboard", {T, T}, N::Void, &Tool::CopyToClipboard},
      {"GetAssetsDataLength", {T}, N::Int, &Tool::AssetsDataLength},
      {"GetAssetsData", {T}, N::Array, &Tool::AssetsData},
      {"GetFileLength", {T}, N::Int, &Tool::FileLength},
      {"GetFileData", {T}, N::Array, &Tool::FileData},
      {"SetStreamAssetPath", {T}, N::Void, &Tool::SetStreamAssetPath},
      {"GetStreamAssetLength", {T}, N::Int, &Tool::StreamAssetLength},
      {"LoadStreamAsset", {T}, N::Array, &Tool::LoadStreamAsset},
      {"GetPersistString", {T}, N::Text, &Tool::GetPersist<std::string>},
      {"GetPersistInt", {T}, N::Int, &Tool::GetPersist<int32_t>},
      {"GetPersistLong", {T}, N::Long, &Tool::GetPersist<int64_t>},
      {"GetPersistFloat", {T}, N::Float, &Tool::GetPersist<float>},
      {"SetPersistString", {T, T}, N::Bool, &Tool::SetPersist<std::string>},
      {"SetPersistInt", {T, I}, N::Bool, &Tool::SetPersist<int32_t>},
      {"SetPersistLong", {T, L}, N::Bool, &Tool::SetPersist<int64_t>},
      {"SetPersistFloat", {T, F}, N::Bool, &Tool::SetPersist<float>},
  };
  return methods;
}

NativeResult DesktopNativeSdk::Tool::CallStatic(std::string_view method, std::span<const NativeArg> args,
                                                NativeType type) {
  for (const Method& m : Methods()) {
    if (m.name != method || m.args.size() != args.size()) continue;
    bool fits = true;
    for (size_t i = 0; i < args.size() && fits; ++i) fits = args[i].value().index() == m.args[i];
    if (!fits) continue;
    if (m.result != type) {
      throw NativeCallError(fmt::format("{}.{} gives {}, not {}", name(), method, ToString(m.result), ToString(type)));
    }
    return (this->*m.fn)(args);
  }
  std::string shape;
  for (const NativeArg& a : args) shape += (shape.empty() ? "" : ", ") + std::string(a.KindName());
  throw NativeCallError(fmt::format("{} has no method {}({})", name(), method, shape));
}

DesktopNativeSdk::DesktopNativeSdk(DesktopSdkOptions options)
    : tool_(std::make_shared<Tool>(std::move(options))), main_(detail::MakeDesktopMainClass()) {}

DesktopNativeSdk::~DesktopNativeSdk() = default;

std::shared_ptr<NativeClass> DesktopNativeSdk::FindClass(std::string_view name) {
  if (name == kNativeToolClass) return tool_;
  if (name == kNativeMainClass) return main_;
  return nullptr;
}

std::string DesktopNativeSdk::Clipboard() const { return tool_->Clipboard(); }

}  // namespace engine
