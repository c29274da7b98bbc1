// platform/net/data_codec.h
#pragma once
// The two forms of a data object: the binary form carried in packets and the JSON
// form carried by the web-socket text protocol. Both are laid out in
// docs/protocol.md and both keep every type code, so a round trip gives back equal
// values in the same key order.
//
// Decoders take outside bytes: every length and count is checked against what is
// left and against the limits before anything is allocated, nesting is bounded, and
// a failure comes back as an error with the byte offset, never a half-filled object.
// Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/data_object.h"

namespace net {

// The largest message either side accepts unless configured otherwise.
inline constexpr size_t kDefaultMaxMessageSize = 1 << 20;
inline constexpr int kDefaultMaxDepth = 64;

enum class DataError : uint8_t {
  None,
  Truncated,      // a length or count runs past the end
  BadType,        // an unknown type code
  BadValue,       // a bool byte other than 0 or 1, a number out of its type's range
  TooDeep,        // nesting beyond the depth limit (also a cycle when encoding)
  TooLarge,       // the message is larger than the size limit
  TooLong,        // encoding: a text, key or count does not fit its length field
  TrailingBytes,  // bytes left after the root object
  NotAnObject,    // the root is not a data object
  DuplicateKey,   // a key appears twice in one object
  BadJson,        // the JSON text does not parse
};

// "truncated", "unknown type code", ...
std::string_view ToString(DataError error);

struct DataLimits {
  size_t maxBytes = kDefaultMaxMessageSize;
  int maxDepth = kDefaultMaxDepth;
};

struct DecodeResult {
  DataObjectPtr object;  // set only when error == None
  DataError error = DataError::None;
  size_t offset = 0;     // byte where decoding stopped
  bool ok() const { return error == DataError::None; }
  // "<error> at byte <offset>"
  std::string Message() const;
};

// Appends the binary form of the object to `out`; on failure `out` is restored to
// its length on entry.
[[nodiscard]] DataError EncodeBinary(const DataObject& object, std::vector<uint8_t>& out,
                                     const DataLimits& limits = {});
[[nodiscard]] DecodeResult DecodeBinary(std::span<const uint8_t> bytes, const DataLimits& limits = {});

// The JSON form; on failure `out` is left empty.
[[nodiscard]] DataError EncodeJson(const DataObject& object, std::string& out, const DataLimits& limits = {});
[[nodiscard]] DecodeResult DecodeJson(std::string_view text, const DataLimits& limits = {});

// Rows of 16 bytes: "00000000  80 00 64 ...  ..d", for debug logs.
std::string HexDump(std::span<const uint8_t> bytes);

}  // namespace net
