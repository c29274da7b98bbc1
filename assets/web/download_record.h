// assets/web/download_record.h
#pragma once
// The side record beside a file that WebDownTask downloads, "<path>.dlinfo": which
// version of the server's file the bytes on disk belong to, as the size query that
// began them reported it (size and validator). A later task resumes the file only
// while the server still reports the same two, and otherwise starts again from byte
// 0, so the bytes of two versions never join. The record stays beside the finished
// file, so a task on a complete file can tell whether it is still the server's.
//
// The form is two text lines: the size in decimal, then the validator (an ETag or a
// Last-Modified date, empty when the server sent neither). Main thread.

#include <cstdint>
#include <optional>
#include <string>

namespace orlith {

struct DownloadRecord {
  int64_t size = 0;
  std::string validator;
  bool operator==(const DownloadRecord&) const = default;
};

std::string DownloadRecordPath(const std::string& path);
// None when there is no record or it is not in the form above.
std::optional<DownloadRecord> ReadDownloadRecord(const std::string& path);
// False (logged) when it could not be written; no record is left then.
bool WriteDownloadRecord(const std::string& path, const DownloadRecord& record);
void DeleteDownloadRecord(const std::string& path);

}  // namespace orlith
