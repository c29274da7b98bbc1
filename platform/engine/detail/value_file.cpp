/*
 * Turns a sorted map of typed values into line-based text and back, and moves such text to and
 * from disk. SerialiseValues escapes and writes the entries, then seals them with an end line.
 * LoadValuesFile reads a whole file and hands it to ParseValues, which accepts all of it or none.
 * The two directions must agree on the type names, the escaping and the exact bytes the checksum
 * covers.
 */
#include "platform/engine/detail/value_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace engine::detail {

namespace {

namespace fs = std::filesystem;

// Indexed by StoredValue's index(), so the order must follow the variant's alternatives.
// ParseValues repeats these words as literals.
constexpr std::string_view kTypeNames[] = {"int", "float", "long", "string"};

// Keys and texts are written byte for byte except '%', space, control bytes and
// DEL, which become %XX, so every entry stays on one line and splits on spaces.
std::string Encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // As unsigned char, bytes from 0x80 up compare above the space and pass unchanged. The key "a
  // b%" becomes "a%20b%25".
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

// Reverses Encode. Nullopt when a '%' is not followed by two hex digits: "%4" and "%G1" fail,
// "%41" gives "A".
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

// The whole text must be one number in T's range: "12x", " 12" and an empty field give nullopt.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string FormatValue(const StoredValue& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<int32_t>(v));
    case 1: {
      char buf[32];
      // Without a precision, to_chars gives the shortest text that reads back to the same float,
      // whatever the locale: 0.1f is written as 0.1.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<float>(v));
      return std::string(buf, ec == std::errc() ? end : buf);
    }
    case 2: return std::to_string(std::get<int64_t>(v));
    default: return Encode(std::get<std::string>(v));
  }
}

uint32_t Crc(std::string_view text) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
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

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than asked: if 4 of 10 go out, the next round offers the last 6.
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

std::string SerialiseValues(std::string_view header, const StoredValues& values) {
  std::string text(header);
  for (const auto& [key, value] : values) {
    text += kTypeNames[value.index()];
    text += ' ';
    text += Encode(key);
    text += ' ';
    text += FormatValue(value);
    text += '\n';
  }
  // The checksum is computed before the end line is appended, so it covers the header and every
  // entry line.
  text += fmt::format("end {} {:08x}\n", values.size(), Crc(text));
  return text;
}

ParsedValues ParseValues(std::string_view header, std::string_view text) {
  ParsedValues p;
  auto fail = [&](std::string why) {
    p.values.clear();
    p.error = std::move(why);
    return std::move(p);
  };
  if (text.substr(0, header.size()) != header) return fail("not a file of a known form");
  size_t pos = header.size();
  int line = 1;
  while (pos < text.size()) {
    ++line;
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return fail(fmt::format("line {} is cut off", line));
    std::string_view row = text.substr(pos, nl - pos);
    size_t start = pos;
    pos = nl + 1;
    size_t a = row.find(' ');
    // Splits at the first two spaces. An empty string under key k is the row "string k " whose
    // second space is its last character, so field2 is empty and still valid.
    size_t b = a == std::string_view::npos ? a : row.find(' ', a + 1);
    if (b == std::string_view::npos) return fail(fmt::format("line {} has too few fields", line));
    std::string_view kind = row.substr(0, a), field1 = row.substr(a + 1, b - a - 1), field2 = row.substr(b + 1);
    if (kind == "end") {
      auto count = ParseNumber<size_t>(field1);
      if (!count || *count != p.values.size()) return fail("entry count does not match");
      // start is where the end line begins, so this hashes the same bytes as SerialiseValues did.
      // The comparison is of text, so the digits must be eight, lower-case and zero-padded.
      if (field2 != fmt::format("{:08x}", Crc(text.substr(0, start)))) return fail("checksum does not match");
      if (pos != text.size()) return fail("data after the end line");
      return p;
    }
    auto key = Decode(field1);
    if (!key) return fail(fmt::format("line {} has a bad key", line));
    std::optional<StoredValue> value;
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
    // A repeated key replaces the earlier value, so the count on the end line is of distinct keys,
    // not of lines.
    p.values.insert_or_assign(std::move(*key), std::move(*value));
  }
  // Catches a file cut exactly between two lines, where no single line looks broken.
  return fail("the end line is missing (file truncated)");
}

LoadOutcome LoadValuesFile(const std::string& path, std::string_view header, std::string_view who,
                           StoredValues& out) {
  out.clear();
  std::error_code ec;
  if (!fs::exists(path, ec)) return LoadOutcome::Missing;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in.good() && !in.eof()) {
    Log::Error(fmt::format("{}: cannot read \"{}\"; the store starts empty", who, path));
    return LoadOutcome::Unreadable;
  }
  ParsedValues parsed = ParseValues(header, buffer.str());
  if (parsed.error.empty()) {
    out = std::move(parsed.values);
    return LoadOutcome::Loaded;
  }
  fs::path aside = AsideName(path);
  // If this fails, the file is still at path, and Blocked tells the caller that a later save would
  // replace it.
  fs::rename(path, aside, ec);
  if (ec) {
    Log::Error(fmt::format("{}: \"{}\" does not read ({}) and could not be moved aside ({}); "
                           "the store starts empty and is not saved over it",
                           who, path, parsed.error, ec.message()));
    return LoadOutcome::Blocked;
  }
  Log::Error(fmt::format("{}: \"{}\" does not read ({}); kept as \"{}\", the store starts empty", who, path,
                         parsed.error, aside.string()));
  return LoadOutcome::MovedAside;
}

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string_view who, uint32_t mode) {
  fs::path target(path);
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log::Error(fmt::format("{}: cannot create \"{}\": {}", who, folder.string(), ec.message()));
    return false;
  }
  // Beside the target, because rename replaces a file in one step only within one file system.
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  // The data is synced before the rename below; otherwise a crash could leave the final name on
  // contents that never reached the disk.
  bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // Saved now because close may change errno. A close error counts only when all went well before,
  // so the log names the first failure.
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
    Log::Error(fmt::format("{}: cannot write \"{}\": {}", who, path, std::strerror(err)));
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace engine::detail
