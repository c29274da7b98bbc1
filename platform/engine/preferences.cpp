#include "platform/engine/preferences.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <variant>

#include <fmt/format.h>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

using Value = std::variant<int32_t, float, int64_t, std::string>;

constexpr std::string_view kHeader = "orlith-preferences 1\n";
constexpr std::string_view kTypeNames[] = {"int", "float", "long", "string"};

struct Store {
  std::mutex mutex;
  bool loaded = false;
  bool dirty = false;
  bool saveBlocked = false;  // the file did not read and is still in place
  std::map<std::string, Value, std::less<>> values;
};

Store& S() {
  static Store* store = new Store();
  return *store;
}

// Keys and texts are written byte for byte except '%', space, control bytes and
// DEL, which become %XX, so every entry stays on one line and splits on spaces.
std::string Encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '%' || c <= ' ' || c == 0x7f) {
      out += fmt::format("%{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string FormatValue(const Value& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<int32_t>(v));
    case 1: {
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<float>(v));
      return std::string(buf, ec == std::errc() ? end : buf);
    }
    case 2: return std::to_string(std::get<int64_t>(v));
    default: return Encode(std::get<std::string>(v));
  }
}

std::string Serialise(const std::map<std::string, Value, std::less<>>& values) {
  std::string text(kHeader);
  for (const auto& [key, value] : values) {
    text += kTypeNames[value.index()];
    text += ' ';
    text += Encode(key);
    text += ' ';
    text += FormatValue(value);
    text += '\n';
  }
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  text += fmt::format("end {} {:08x}\n", values.size(), static_cast<uint32_t>(crc));
  return text;
}

struct Parsed {
  std::map<std::string, Value, std::less<>> values;
  std::string error;  // empty when the text read
};

Parsed Parse(std::string_view text) {
  Parsed p;
  auto fail = [&](std::string why) {
    p.values.clear();
    p.error = std::move(why);
    return std::move(p);
  };
  if (text.substr(0, kHeader.size()) != kHeader) return fail("not a preferences file of a known form");
  size_t pos = kHeader.size();
  int line = 1;
  while (pos < text.size()) {
    ++line;
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return fail(fmt::format("line {} is cut off", line));
    std::string_view row = text.substr(pos, nl - pos);
    size_t start = pos;
    pos = nl + 1;
    size_t a = row.find(' ');
    size_t b = a == std::string_view::npos ? a : row.find(' ', a + 1);
    if (b == std::string_view::npos) return fail(fmt::format("line {} has too few fields", line));
    std::string_view kind = row.substr(0, a), field1 = row.substr(a + 1, b - a - 1), field2 = row.substr(b + 1);
    if (kind == "end") {
      auto count = ParseNumber<size_t>(field1);
      if (!count || *count != p.values.size()) return fail("entry count does not match");
      uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(start));
      if (field2 != fmt::format("{:08x}", static_cast<uint32_t>(crc))) return fail("checksum does not match");
      if (pos != text.size()) return fail("data after the end line");
      return p;
    }
    auto key = Decode(field1);
    if (!key) return fail(fmt::format("line {} has a bad key", line));
    std::optional<Value> value;
    if (kind == "int") {
      if (auto v = ParseNumber<int32_t>(field2)) value = *v;
    } else if (kind == "float") {
      if (auto v = ParseNumber<float>(field2)) value = *v;
    } else if (kind == "long") {
      if (auto v = ParseNumber<int64_t>(field2)) value = *v;
    } else if (kind == "string") {
      if (auto v = Decode(field2)) value = std::move(*v);
    } else {
      return fail(fmt::format("line {} has an unknown type", line));
    }
    if (!value) return fail(fmt::format("line {} has a bad value", line));
    p.values.insert_or_assign(std::move(*key), std::move(*value));
  }
  return fail("the end line is missing (file truncated)");
}

// A free name beside `path` for a file that did not read: ".corrupt", then
// ".corrupt-1", ".corrupt-2" ... so an earlier one is never replaced.
fs::path AsideName(const fs::path& path) {
  fs::path aside = path;
  aside += ".corrupt";
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec); ++n) {
    aside = path;
    aside += fmt::format(".corrupt-{}", n);
  }
  return aside;
}

void LoadLocked(Store& s) {
  s.values.clear();
  s.loaded = true;
  s.dirty = false;
  s.saveBlocked = false;
  std::string folder = Application::persistentDataPath();
  if (folder.empty()) {
    Log::Error("PlayerPrefs: no persistent data folder is set; preferences start empty and cannot be saved");
    return;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Log::Error(fmt::format("PlayerPrefs: persistent data folder \"{}\" does not exist; preferences start empty",
                           folder));
    return;
  }
  fs::path path = fs::path(folder) / PlayerPrefs::kFileName;
  if (!fs::exists(path, ec)) return;  // first run
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in.good() && !in.eof()) {
    Log::Error(fmt::format("PlayerPrefs: cannot read \"{}\"; preferences start empty", path.string()));
    return;
  }
  Parsed parsed = Parse(buffer.str());
  if (parsed.error.empty()) {
    s.values = std::move(parsed.values);
    return;
  }
  fs::path aside = AsideName(path);
  fs::rename(path, aside, ec);
  if (ec) {
    Log::Error(fmt::format("PlayerPrefs: \"{}\" does not read ({}) and could not be moved aside ({}); "
                           "preferences start empty and are not saved over it",
                           path.string(), parsed.error, ec.message()));
    // Never write over a file we could not keep.
    s.saveBlocked = true;
    return;
  }
  Log::Error(fmt::format("PlayerPrefs: \"{}\" does not read ({}); kept as \"{}\", preferences start empty",
                         path.string(), parsed.error, aside.string()));
}

// As the engine does, unsaved changes are written when the application goes to
// the background or quits. The events belong to the main thread, so the first
// load there subscribes.
void SubscribeSaves() {
  static bool subscribed = false;
  if (subscribed || !IsMainThread()) return;
  subscribed = true;
  Application::pauseChanged().Add([](bool paused) {
    if (paused) PlayerPrefs::Save();
  });
  // After the quitting listeners, so what components store on quit is kept.
  Application::quitted().Add([] { PlayerPrefs::Save(); });
}

Store& Loaded() {
  Store& s = S();
  if (!s.loaded) LoadLocked(s);
  SubscribeSaves();
  return s;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

template <class T>
T GetTyped(std::string_view key, T defaultValue) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  auto it = s.values.find(key);
  if (it == s.values.end()) return defaultValue;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

void SetValue(std::string_view key, Value value) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  auto it = s.values.find(key);
  if (it != s.values.end() && it->second == value) return;
  s.values.insert_or_assign(std::string(key), std::move(value));
  s.dirty = true;
}

}  // namespace

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) { return GetTyped(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return GetTyped(key, defaultValue); }
int64_t PlayerPrefs::GetLong(std::string_view key, int64_t defaultValue) { return GetTyped(key, defaultValue); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return GetTyped(key, std::string(defaultValue));
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) { SetValue(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { SetValue(key, value); }
void PlayerPrefs::SetLong(std::string_view key, int64_t value) { SetValue(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { SetValue(key, std::string(value)); }

bool PlayerPrefs::HasKey(std::string_view key) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  return Loaded().values.contains(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  auto it = Loaded().values.find(key);
  if (it == s.values.end()) return;
  s.values.erase(it);
  s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  if (s.values.empty()) return;
  s.values.clear();
  s.dirty = true;
}

bool PlayerPrefs::Save() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  if (!s.dirty) return true;
  std::string folder = Application::persistentDataPath();
  if (folder.empty()) {
    Log::Error("PlayerPrefs.Save: no persistent data folder is set");
    return false;
  }
  if (s.saveBlocked) {
    Log::Error("PlayerPrefs.Save: the preferences file did not read and could not be moved aside; not saving over it");
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log::Error(fmt::format("PlayerPrefs.Save: cannot create \"{}\": {}", folder, ec.message()));
    return false;
  }
  fs::path path = fs::path(folder) / kFileName;
  fs::path temp = path;
  temp += ".tmp";
  std::string text = Serialise(s.values);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    Log::Error(fmt::format("PlayerPrefs.Save: cannot write \"{}\": {}", path.string(), std::strerror(err)));
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  s.dirty = false;
  return true;
}

void PlayerPrefs::Load() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  LoadLocked(s);
  SubscribeSaves();
}

std::string PlayerPrefs::FilePath() {
  std::string folder = Application::persistentDataPath();
  if (folder.empty()) return {};
  return (fs::path(folder) / kFileName).string();
}

}  // namespace engine
