// session/data_object_reader.h
#pragma once
// The session's own reading of JSON text into nodes, for DataObjectUtil's conversion to data
// objects. Texts are decoded completely (every standard escape, \u pairs joined into
// one character), so what a script writes is what the server gets, and a member is
// never lost to an escape in its key. Scalars outside quotes stay raw tokens: the
// conversion types them by what they parse as (an int, a boolean in any case, a bare
// word), which strict JSON would refuse.
//
// Bad structure (an unclosed container or text, a member without a quoted name or
// colon, a missing comma, an unknown escape, a lone surrogate, text after the root,
// nesting past kMaxDepth) is refused with a reason and its byte offset, never read
// as a shorter document. Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlith {

struct DataJsonNode {
  enum class Kind : uint8_t { Value = 1, String = 2, Array = 3, Object = 4 };

  Kind kind = Kind::Value;
  std::string name;  // the member name inside an object, decoded
  std::string text;  // String: the decoded text; Value: the raw token
  std::vector<DataJsonNode> children;  // Array and Object, in text order
};

struct DataJsonRead {
  static constexpr int kMaxDepth = 1000;

  std::optional<DataJsonNode> root;  // set only when error is empty
  std::string error;
  size_t offset = 0;  // byte where reading stopped
};

[[nodiscard]] DataJsonRead ReadDataJson(std::string_view text);

}  // namespace orlith
