// platform/engine/detail/json.h
#pragma once
// Strict JSON (RFC 8259) for the engine's own files: scene files, package manifests and
// the JSON kinds of package entries. RapidJSON reads the text into a document; this face
// adds what those forms promise: numbers as correctly rounded doubles, a nesting limit,
// no lone surrogates, and the reason and byte offset of the first fault.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace engine::detail::json {

using Value = rapidjson::Value;

struct Parsed {
  std::optional<rapidjson::Document> value;  // set only when error is empty
  std::string error;
  size_t offset = 0;  // byte where it went wrong
};

// A value may sit inside at most this many arrays and objects.
inline constexpr int kMaxDepth = 200;

// Every number of the document is a double (IsNumber, GetDouble). A number is out of
// range when its value is not a finite double, and also where RapidJSON's guard stops it
// first: an exponent past 308 less the digits after the point (0e400), or a whole part
// too large for a double before a negative exponent brings it back.
[[nodiscard]] Parsed Parse(std::string_view text);

// The member of that name (the first when repeated); null when absent or `object` is
// no object.
const Value* Find(const Value& object, std::string_view key);

// A string value's bytes (they may hold NUL).
inline std::string_view Text(const Value& string) { return {string.GetString(), string.GetStringLength()}; }

}  // namespace engine::detail::json
