/*
 * Keeps a two-line text file beside a download, naming the server version its bytes came from.
 * Reading accepts just the form that writing produces, and both sides put the validator through
 * the same character test, so a damaged record counts as none.
 */
#include "assets/web/download_record.h"

#include <fmt/format.h>

#include <charconv>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/engine/log.h"
#include "util/io/kfile.h"

namespace orlith {

using zorv::io::KFile;

namespace {

// What a header value may hold, and so a validator: visible characters and spaces.
bool IsHeaderText(std::string_view s) {
  // Line breaks lie below 0x20, so a validator that passes cannot add a line to the record.
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
  }
  return true;
}

}  // namespace

std::string DownloadRecordPath(const std::string& path) { return path + ".dlinfo"; }

std::optional<DownloadRecord> ReadDownloadRecord(const std::string& path) {
  std::string recordPath = DownloadRecordPath(path);
  if (KFile::Length(recordPath) <= 0) return std::nullopt;
  auto bytes = KFile::ReadFile(recordPath);
  if (!bytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  size_t first = text.find('\n');
  // Both lines must end in a line break: "42" with one break is refused, while with two breaks it
  // is a size with an empty validator.
  if (first == std::string_view::npos || first + 1 == text.size() || text.back() != '\n') return std::nullopt;
  std::string_view size = text.substr(0, first);
  // The 2 stands for the two line breaks. With "120", a break, a validator of 4 characters and a
  // break, the text has 9 characters and first is 3, so 9 - 3 - 2 = 4.
  std::string_view validator = text.substr(first + 1, text.size() - first - 2);
  DownloadRecord record;
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), record.size);
  // The number must fill its whole line: "12x" stops early, an overflow sets ec, and "-5" parses
  // but is refused as negative.
  if (size.empty() || ec != std::errc() || end != size.data() + size.size() || record.size < 0 ||
      !IsHeaderText(validator)) {
    return std::nullopt;
  }
  record.validator = std::string(validator);
  return record;
}

bool WriteDownloadRecord(const std::string& path, const DownloadRecord& record) {
  if (!IsHeaderText(record.validator)) {
    engine::Log::Error(fmt::format("can not write the download record of {}: its validator is no header text", path));
    return false;
  }
  std::string text = fmt::format("{}\n{}\n", record.size, record.validator);
  return KFile::WriteFile(DownloadRecordPath(path),
                          std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void DeleteDownloadRecord(const std::string& path) { KFile::Delete(DownloadRecordPath(path)); }

}  // namespace orlith
