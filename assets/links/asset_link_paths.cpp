// AssetLink: engine property paths ("a.Array.data[2].b") and field paths ("a.2.b").

#include <string>

#include "assets/links/asset_link.h"
#include "assets/links/detail/decimal.h"
#include "util/errors.h"

namespace orlith {

namespace {

// Twelve characters long, counting the leading dot and the opening bracket, so a match position
// plus its size lands on the first character of the index.
constexpr std::string_view kMarker = ".Array.data[";

// The text as a decimal 32-bit integer, or the number-format error.
int32_t ParseIndexOrThrow(std::string_view text) {
  // Checking the shape by hand first separates the two errors: once the text is known to be digits
  // after an optional "-", a failed parse can only mean out of range. A lone "-" or an empty text
  // is a format error.
  std::string_view digits = text;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!number) throw zorv::util::FormatError("Input string was not in a correct format.");
  std::optional<int32_t> value = detail::ParseDecimal32(text);
  if (!value) throw zorv::util::FormatError("Value was either too large or too small for an Int32.");
  return *value;
}

}  // namespace

// Copies the text between markers and turns each marker with its index into ".index". For
// "a.Array.data[2].b" the match is at 1, open is 13 and close is 14, so "a", ".2" and ".b" are
// joined into "a.2.b". A path without a marker comes back unchanged.
std::string AssetLink::PropertyToFieldPath(std::string_view propertyPath) {
  std::string out;
  size_t copy = 0;
  while (true) {
    size_t match = propertyPath.find(kMarker, copy);
    if (match == std::string_view::npos) {
      out.append(propertyPath.substr(copy));
      return out;
    }
    out.append(propertyPath.substr(copy, match - copy));
    size_t open = match + kMarker.size();
    size_t close = propertyPath.find(']', open);
    size_t dot = propertyPath.find('.', open);
    // The bracket must close before the next dot; otherwise a "]" belonging to a later segment
    // could be taken as the end of this index.
    if (close == std::string_view::npos || (dot != std::string_view::npos && dot <= close)) {
      throw zorv::util::FormatError("propertyPath : " + std::string(propertyPath) +
                                    "  wrap error : array idx parse failed");
    }
    out += '.';
    out += std::to_string(ParseIndexOrThrow(propertyPath.substr(open, close - open)));
    copy = close + 1;
  }
}

std::string AssetLink::FieldToPropertyPath(std::string_view fieldPath) {
  size_t firstDot = fieldPath.find('.');
  // A path with no dot is a single field name, so a lone "2" stays "2" and is not read as an
  // index.
  if (fieldPath.empty() || firstDot == 0 || firstDot == std::string_view::npos) return std::string(fieldPath);
  std::string out;
  size_t copy = 0;
  bool replaced = false;
  auto replace = [&](size_t start, size_t end) {
    std::string_view seg = fieldPath.substr(start, end - start);
    // The first character must be a digit, so "-1" stays a name although ParseDecimal32 would
    // accept it. A number too large for 32 bits also stays as it is.
    if (seg.empty() || seg[0] < '0' || seg[0] > '9') return false;
    std::optional<int32_t> index = detail::ParseDecimal32(seg);
    if (!index) return false;
    // The copied stretch includes the dot before the segment. For "a.2.b" it is "a.", then
    // "Array.data[2]" follows and copy moves to 3, leaving ".b" for the end.
    out.append(fieldPath.substr(copy, start - copy));
    out += "Array.data[";
    out += std::to_string(*index);
    out += ']';
    copy = end;  // the "." that ended the segment, or the end
    replaced = true;
    return true;
  };
  size_t start = 0;
  while (true) {
    size_t dot = fieldPath.find('.', start);
    if (dot == std::string_view::npos) break;
    replace(start, dot);
    start = dot + 1;
  }
  // When the last segment is an index, copy has reached the end of the path and no tail is left to
  // append.
  if (replace(start, fieldPath.size())) return out;
  if (!replaced) return std::string(fieldPath);
  out.append(fieldPath.substr(copy));
  return out;
}

}  // namespace orlith
