// util/json/json_object.h
#pragma once
// The second, simpler JSON model, for the server session: every node keeps its name,
// its raw text and one of five kinds; arrays and objects keep their members in text
// order, duplicates included. Scalars are not classified. Built by splitting each
// container's text at its top-level commas; nesting deeper than 1000 levels inside one
// container raises "jsonobject just allow 1000 depth!" (a StackOverflow error).
// A node never changes once made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::json {

class JsonObject {
 public:
  enum class Type : uint8_t { UnKnown = 0, Value = 1, String = 2, Array = 3, Object = 4 };
  static constexpr int kMaxDepth = 1000;

  explicit JsonObject(std::string_view text, bool checkName = true);

  // The member name inside an object; absent when there is none.
  const std::optional<std::string>& name() const { return mName; }
  // The scalar text; absent for containers.
  const std::optional<std::string>& value() const { return mValue; }
  Type type() const { return mType; }

  const JsonObject* GetChild(int32_t index) const;
  const JsonObject* operator[](int32_t index) const { return GetChild(index); }
  bool hasChild() const { return hasList_; }
  int32_t childCount() const { return static_cast<int32_t>(mList.size()); }

  void ToString(std::string& builder, bool name) const;
  std::string ToString() const;

 private:
  void ReadChildren(std::string_view text);

  std::optional<std::string> mName;
  std::optional<std::string> mValue;
  Type mType = Type::UnKnown;
  bool hasList_ = false;
  std::vector<JsonObject> mList;
};

}  // namespace zorv::json
