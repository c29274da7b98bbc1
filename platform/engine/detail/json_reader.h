// platform/engine/detail/json_reader.h
#pragma once
// A small JSON reader for the engine's own files (scene files). The platform may
// not use the framework's JSON library, so it keeps this one: a plain tree, strict
// RFC 8259 syntax, a nesting limit, and the byte offset of the first fault.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::detail::json {

struct Member;

struct Node {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Node> items;                            // Array
  std::vector<Member> members;  // Object, in file order

  bool IsNull() const { return kind == Kind::Null; }
  bool IsBool() const { return kind == Kind::Bool; }
  bool IsNumber() const { return kind == Kind::Number; }
  bool IsString() const { return kind == Kind::String; }
  bool IsArray() const { return kind == Kind::Array; }
  bool IsObject() const { return kind == Kind::Object; }
  // The member of that name (the first when repeated); null when absent.
  const Node* Find(std::string_view key) const;
};

struct Member {
  std::string key;
  Node value;
};

struct Parsed {
  std::optional<Node> value;  // set only when error is empty
  std::string error;
  size_t offset = 0;  // byte where it went wrong
};

inline constexpr int kMaxDepth = 200;

[[nodiscard]] Parsed Parse(std::string_view text);

}  // namespace engine::detail::json
