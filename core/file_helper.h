// core/file_helper.h
#pragma once
// FileHelper: small files in the persistent data folder in three stored forms:
//
//   plain                  P
//   packed (…CE)           scramble(gzip(P))
//   checksummed (…CECRC)   scramble(gzip(P + CRC-16/X-25 of P, low byte first))
//
// where P is the payload (a text's UTF-8 bytes, or the bytes given), gzip is one
// member written with the time of writing, and the scramble is the skip form with
// the program-wide step EN_SKIP. The forms are in docs/stored-files.md; the script
// file bindings write the same ones.
//
// Names are relative to the persistent data folder (joined by KPath::Concat). File
// errors are not caught here: a missing file, a missing folder on writing (writers
// create no folders) or any other failure is thrown as std::system_error. A payload
// that does not unpack is logged by the utility library and read as none (ReadTextCE
// throws instead). Texts are UTF-8: readers keep a leading U+FEFF and turn malformed
// sequences into U+FFFD. A write replaces the whole file at once (through a temporary
// file beside it), so a failed write never leaves half a file.
//
// Stateless; any thread, as long as two threads do not write one file at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlith {

struct FileHelper {
  // The persistent data folder joined with the name.
  static std::string PathOf(std::string_view name);

  static std::vector<uint8_t> ReadBytes(std::string_view name);
  static std::string ReadText(std::string_view name);
  // None when the file is not packed; an empty file reads as empty bytes.
  static std::optional<std::vector<uint8_t>> ReadBytesCE(std::string_view name);
  // Throws std::runtime_error when the file is not packed; empty for an empty file.
  static std::string ReadTextCE(std::string_view name);
  // None when the file is not packed, is empty or its checksum does not match.
  static std::optional<std::vector<uint8_t>> ReadBytesCECRC(std::string_view name);
  static std::optional<std::string> ReadTextCECRC(std::string_view name);

  // Empty bytes or text write an empty file in every form.
  static void WriteBytes(std::string_view name, std::span<const uint8_t> bytes);
  static void WriteText(std::string_view name, std::string_view text);
  static void WriteBytesCE(std::string_view name, std::span<const uint8_t> bytes);
  static void WriteTextCE(std::string_view name, std::string_view text);
  static void WriteBytesCECRC(std::string_view name, std::span<const uint8_t> bytes);
  static void WriteTextCECRC(std::string_view name, std::string_view text);

  // Creates the folder and any missing parents.
  static void CreateDirectory(std::string_view name);

  // The forms on bytes in memory, shared with the script file bindings. Pack of
  // empty bytes is empty. Unpack works in place on the caller's bytes; none when
  // they are not a packed stream (logged) or, with the checksum, when it fails.
  static std::vector<uint8_t> Pack(std::span<const uint8_t> payload, bool checksum, int32_t step);
  static std::optional<std::vector<uint8_t>> Unpack(std::span<uint8_t> stored, bool checksum, int32_t step);
  // UTF-8 as stored: valid sequences kept, each malformed one replaced by U+FFFD.
  static std::string DecodeUtf8(std::span<const uint8_t> bytes);
};

}  // namespace orlith
