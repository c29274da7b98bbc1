// util/json/json_node.h
#pragma once
// The main JSON model: every container is one JsonTable (json_table.h) with an array
// part and a name part, every scalar one JsonValue that keeps the text it was read
// from and works out its kind on the first typed read. Typed reads never fail: they
// give false, 0 or nothing. Not for concurrent use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/convert.h"
#include "util/json/detail/node_pool.h"
#include "util/json/detail/small_text.h"
#include "util/json/json_ptr.h"

namespace zorv::json {

class JsonTable;

// What objectValue hands out: nothing, a scalar of its kind, a text, or a table.
using ObjectValue = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, const JsonNode*>;

class JsonNode : public RefCounted {
 public:
  virtual ~JsonNode() = default;

  static void* operator new(size_t size) { return detail::PoolAllocate(size); }
  static void operator delete(void* p, size_t size) { detail::PoolFree(p, size); }

  // The text (absent for tables and for values without text).
  virtual std::optional<std::string_view> value() const { return std::nullopt; }
  virtual bool isString() const { return false; }
  virtual bool boolValue() const;
  virtual int32_t intValue() const;
  virtual uint32_t uintValue() const;
  virtual int64_t longValue() const;
  virtual uint64_t ulongValue() const;
  virtual float floatValue() const;
  virtual double doubleValue() const;
  virtual ObjectValue objectValue() const;
  // The array member at index; nothing on scalars.
  virtual JsonNode* Item(int32_t index) const { return nullptr; }
  // Appends the text form to `builder`.
  virtual void ToJson(std::string& builder) const;
  std::string ToJson() const;
  std::string ToString() const { return ToJson(); }

  virtual const JsonTable* AsTable() const { return nullptr; }
  virtual JsonTable* AsTable() { return nullptr; }
  // Set by the two node classes, so the writer can tell them apart without a call.
  enum class Kind : uint8_t { Other, Value, Table };
  Kind kind() const { return kind_; }

  // The conversions from a node that may be absent.
  static std::optional<std::string_view> ToText(const JsonNode* node) {
    return node ? node->value() : std::nullopt;
  }
  static int32_t ToInt(const JsonNode* node) { return node ? node->intValue() : 0; }
  static float ToFloat(const JsonNode* node) { return node ? node->floatValue() : 0.0f; }

  // The platform's standard parses of a text, false or 0 when they fail.
  static bool ParseBool(std::string_view text);
  static std::optional<int64_t> ParseSigned(std::string_view text, int64_t min, int64_t max);
  static std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max);
  static std::optional<double> ParseDouble(std::string_view text);
  static std::optional<float> ParseFloat(std::string_view text);

 protected:
  JsonNode() = default;
  explicit JsonNode(Kind kind) : kind_(kind) {}

 private:
  Kind kind_ = Kind::Other;
};

class JsonValue final : public JsonNode {
 public:
  using KValueType = util::KValueType;

  JsonValue(const JsonValue& other)
      : JsonNode(Kind::Value), hasString_(other.hasString_), mType(other.mType), mString(other.mString),
        mValue(other.mValue) {}
  explicit JsonValue(bool v);
  explicit JsonValue(int64_t v);
  explicit JsonValue(uint64_t v);
  explicit JsonValue(double v);
  // Text with the quoted flag: String when quoted, else not classified yet.
  JsonValue(std::string_view text, bool isStr);
  JsonValue(const std::string& text, bool isStr) : JsonValue(std::string_view(text), isStr) {}
  JsonValue(const char* text, bool isStr) : JsonValue(std::string_view(text), isStr) {}
  // No text: String when quoted, else Null.
  JsonValue(std::nullopt_t, bool isStr);

  // Classifies the text on first use and returns the kind.
  KValueType CheckValueType() const;
  bool CheckValueType(KValueType kind) const { return CheckValueType() == kind; }
  KValueType type() const { return mType; }

  std::optional<std::string_view> value() const override {
    return hasString_ ? std::optional<std::string_view>(mString.view()) : std::nullopt;
  }
  bool isString() const override { return mType == KValueType::String; }
  bool boolValue() const override;
  int32_t intValue() const override;
  uint32_t uintValue() const override;
  int64_t longValue() const override;
  uint64_t ulongValue() const override;
  float floatValue() const override;
  double doubleValue() const override;
  ObjectValue objectValue() const override;
  void ToJson(std::string& builder) const override;
  using JsonNode::ToJson;

  // Reads of a Long value within a narrower range; 0 outside it or for other kinds.
  int64_t LongInRange(int64_t min, int64_t max) const;

  // The platform's default text of a double: its shortest form, which the classifier
  // reads back as the same double (every double but those below about 1e-291).
  static std::string DoubleText(double v);
  // What the writer needs without a virtual call.
  bool hasText() const { return hasString_; }
  std::string_view text() const { return mString.view(); }

 private:
  // Ordered to pack into 48 bytes.
  bool hasString_ = false;
  mutable KValueType mType = KValueType::Unkown;
  detail::SmallText mString;
  mutable util::UnionValue mValue;
};

}  // namespace zorv::json
