// util/io/kfile.h
#pragma once
// Whole-file reads and writes that never let a file error escape: failures are logged
// through KLogger and reported as an absent result or false. Synchronous, on the
// caller's thread, no locking: callers must not read and write one path from two
// threads at once.
//
// WriteFile writes a temporary file beside the target and renames it over, so a crash
// in the middle of a write never leaves a truncated file at the path.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zorv::io {

struct KFile {
  // 0 when no file is at the path, else its length in bytes.
  static int64_t Length(std::string_view path);
  // Deletes the file; a missing file or folder is no error.
  static void Delete(std::string_view path);
  // The file's bytes; nullopt when there is no file, when it is empty (the empty file
  // is deleted) or when reading fails (logged).
  static std::optional<std::vector<uint8_t>> ReadFile(std::string_view path);
  // The same into `data`, for a caller that reads file after file into one buffer:
  // true with the file's bytes in `data`; false for every case above that gives
  // nullopt, `data` then holding nothing of use.
  static bool ReadFile(std::string_view path, std::vector<uint8_t>& data);
  // Creates missing folders and replaces the file with the bytes; true when the whole
  // length landed. Absent bytes give false and touch nothing. On a failure (logged)
  // the path keeps what it had: the old file unchanged, or still no file. Empty bytes
  // make an empty file.
  static bool WriteFile(std::string_view path, std::optional<std::span<const uint8_t>> bytes);
};

}  // namespace zorv::io
