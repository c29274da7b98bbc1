#include "platform/engine/native_sdk_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace engine::detail {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTypeNames[] = {"int", "float", "long", "string"};

// '%', space, control bytes and DEL as %XX, so an entry stays on one line.
std::string Encode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '%' || c <= ' ' || c == 0x7f) out += fmt::format("%{:02X}", c);
    else out += static_cast<char>(c);
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

template <class T>
std::optional<T> Number(std::string_view text) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string Format(const NativeSdkStore::Value& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<int32_t>(v));
    case 1: return fmt::format("{}", std::get<float>(v));  // shortest text that reads back
    case 2: return std::to_string(std::get<int64_t>(v));
    default: return Encode(std::get<std::string>(v));
  }
}

// The entries, or the reason the text does not read.
std::variant<std::map<std::string, NativeSdkStore::Value, std::less<>>, std::string> Parse(std::string_view text) {
  std::map<std::string, NativeSdkStore::Value, std::less<>> values;
  if (text.substr(0, NativeSdkStore::kHeader.size()) != NativeSdkStore::kHeader) return std::string("unknown form");
  size_t pos = NativeSdkStore::kHeader.size();
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return std::string("a line is cut off");
    std::string_view row = text.substr(pos, nl - pos);
    pos = nl + 1;
    size_t a = row.find(' ');
    if (a == std::string_view::npos) return std::string("a line has too few fields");
    std::string_view kind = row.substr(0, a);
    if (kind == "end") {
      auto count = Number<size_t>(row.substr(a + 1));
      if (!count || *count != values.size()) return std::string("the entry count does not match");
      if (pos != text.size()) return std::string("data after the end line");
      return values;
    }
    size_t b = row.find(' ', a + 1);
    if (b == std::string_view::npos) return std::string("a line has too few fields");
    auto key = Decode(row.substr(a + 1, b - a - 1));
    std::string_view field = row.substr(b + 1);
    std::optional<NativeSdkStore::Value> value;
    if (kind == "int") {
      if (auto v = Number<int32_t>(field)) value = *v;
    } else if (kind == "float") {
      if (auto v = Number<float>(field)) value = *v;
    } else if (kind == "long") {
      if (auto v = Number<int64_t>(field)) value = *v;
    } else if (kind == "string") {
      if (auto v = Decode(field)) value = std::move(*v);
    } else {
      return std::string("an unknown type");
    }
    if (!key || !value) return std::string("a bad key or value");
    values.insert_or_assign(std::move(*key), std::move(*value));
  }
  return std::string("the end line is missing (file truncated)");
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

}  // namespace

void NativeSdkStore::LoadLocked() {
  loaded_ = true;
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  auto parsed = Parse(buffer.str());
  if (auto* values = std::get_if<0>(&parsed)) {
    values_ = std::move(*values);
    return;
  }
  // Keep what does not read for inspection, under a name not yet taken.
  fs::path aside = path_ + ".corrupt";
  for (int n = 1; fs::exists(aside, ec); ++n) aside = path_ + fmt::format(".corrupt-{}", n);
  fs::rename(path_, aside, ec);
  if (ec) blocked_ = true;
  Log::Error(fmt::format("native SDK store \"{}\" does not read ({}); {}; the store starts empty", path_,
                         std::get<1>(parsed), ec ? "it could not be moved aside and is not written over" : "kept as \"" + aside.string() + "\""));
}

bool NativeSdkStore::WriteLocked() {
  if (blocked_) {
    Log::Error(fmt::format("native SDK store: not writing over \"{}\", which did not read", path_));
    return false;
  }
  std::error_code ec;
  fs::path path(path_);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::string text(kHeader);
  for (const auto& [key, value] : values_) {
    text += fmt::format("{} {} {}\n", kTypeNames[value.index()], Encode(key), Format(value));
  }
  text += fmt::format("end {}\n", values_.size());
  std::string temp = path_ + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    Log::Error(fmt::format("native SDK store: cannot write \"{}\": {}", path_, std::strerror(err)));
    ::unlink(temp.c_str());
  }
  return ok;
}

std::optional<NativeSdkStore::Value> NativeSdkStore::Get(std::string_view key, size_t typeIndex) {
  std::lock_guard lock(mutex_);
  if (!loaded_) LoadLocked();
  auto it = values_.find(key);
  if (it == values_.end() || it->second.index() != typeIndex) return std::nullopt;
  return it->second;
}

bool NativeSdkStore::Set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  if (!loaded_) LoadLocked();
  values_.insert_or_assign(std::string(key), std::move(value));
  return WriteLocked();
}

}  // namespace engine::detail
