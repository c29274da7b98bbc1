/*
 * Turns JSON scalars into typed values and back into text, and frees node trees. A quoted value is
 * parsed from its text on each typed read; an unquoted one is classified once by CheckValueType,
 * and later reads use the cached kind and mValue. Reads that fail or fall outside the range end as
 * false, 0 or an empty variant, not as an error. ReleaseRef hands a node whose count reaches zero
 * to DestroyNode, which frees it and the nodes it releases in a loop.
 */
#include "util/json/json_node.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "util/json/json_table.h"
#include "util/string_util.h"

namespace zorv::json {
namespace detail {

// The queue is a fixed, trivially destructible buffer, so trees that are static
// objects can still be freed after the thread's own thread-locals are gone. When it is
// full a node is deleted at once; that nests only when a tree has thousands of nodes
// pending on each of several levels, which bounds the depth by the text's size.
void DestroyNode(JsonNode* node) {
  constexpr size_t kQueue = 4096;
  struct Queue {
    bool destroying;
    size_t count;
    JsonNode* nodes[kQueue];
  };
  __attribute__((tls_model("initial-exec"))) static thread_local Queue q;
  // True while the delete below runs a destructor that dropped the last reference to another node:
  // that node is parked and the outer call frees it.
  if (q.destroying) {
    if (q.count < kQueue) {
      q.nodes[q.count++] = node;
    } else {
      delete node;
    }
    return;
  }
  q.destroying = true;
  // Deleting a node that held the last reference to three others queues those three for the loop.
  // The index drops before each delete, so the destructor can reuse that slot.
  delete node;
  while (q.count > 0) delete q.nodes[--q.count];
  // Cleared only once the queue is empty; any earlier, a destructor would start a nested drain.
  q.destroying = false;
}

}  // namespace detail

// Counts start at 0 and the first Ptr makes it 1, so a release without its AddRef would wrap the
// unsigned count. The downcast needs every counted object to be a JsonNode.
void RefCounted::ReleaseRef() const {
  if (--refs_ == 0) detail::DestroyNode(const_cast<JsonNode*>(static_cast<const JsonNode*>(this)));
}

namespace {

using util::EqualsIgnoreCase;

// Sign and magnitude of an integer text; nullopt unless it is all digits.
bool SplitInteger(std::string_view text, bool& negative, uint64_t& magnitude, bool& overflow) {
  text = util::TrimWhiteSpace(text);
  negative = false;
  overflow = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying: after 1844674407370955161 a digit 5 still fits UINT64_MAX, while
    // a 6 sets the flag. From then on magnitude has wrapped and must not be used.
    if (magnitude > (UINT64_MAX - d) / 10) overflow = true;
    magnitude = magnitude * 10 + d;
  }
  return true;
}

template <class F>
std::optional<F> ParseFloating(std::string_view text) {
  text = util::TrimWhiteSpace(text);
  // from_chars takes a minus but no plus, so the plus is stripped here; without the check below,
  // "+-1" would read as -1.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  F v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "1.5x" fails, as does a number out of F's range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

constexpr double kFloatMax = 3.4028234663852886e38;

}  // namespace

bool JsonNode::ParseBool(std::string_view text) {
  text = util::TrimWhiteSpace(text);
  return EqualsIgnoreCase(text, "true");
}

std::optional<int64_t> JsonNode::ParseSigned(std::string_view text, int64_t min, int64_t max) {
  bool negative, overflow;
  uint64_t m;
  if (!SplitInteger(text, negative, m, overflow) || overflow) return std::nullopt;
  if (negative) {
    // Adds 1 before negating because -INT64_MIN does not fit int64_t; for INT32_MIN this gives
    // 2147483647 + 1 = 2147483648.
    const uint64_t limit = static_cast<uint64_t>(-(min + 1)) + 1;  // |min|
    if (m > limit) return std::nullopt;
    // Unsigned negation wraps without undefined behaviour, so a magnitude of 2^63 becomes
    // INT64_MIN.
    return static_cast<int64_t>(0 - m);
  }
  if (m > static_cast<uint64_t>(max)) return std::nullopt;
  return static_cast<int64_t>(m);
}

std::optional<uint64_t> JsonNode::ParseUnsigned(std::string_view text, uint64_t max) {
  bool negative, overflow;
  uint64_t m;
  if (!SplitInteger(text, negative, m, overflow) || overflow) return std::nullopt;
  // Negative zero is accepted as 0, while "-5" gives nothing.
  if (negative) return m == 0 ? std::optional<uint64_t>(0) : std::nullopt;
  if (m > max) return std::nullopt;
  return m;
}

std::optional<double> JsonNode::ParseDouble(std::string_view text) { return ParseFloating<double>(text); }
std::optional<float> JsonNode::ParseFloat(std::string_view text) { return ParseFloating<float>(text); }

bool JsonNode::boolValue() const {
  const auto v = value();
  return v && !v->empty() && ParseBool(*v);
}
// A number outside the range reads as 0 and is not clipped: "3000000000" gives 0 here but
// 3000000000 from longValue.
int32_t JsonNode::intValue() const {
  const auto v = value();
  return v ? static_cast<int32_t>(ParseSigned(*v, INT32_MIN, INT32_MAX).value_or(0)) : 0;
}
uint32_t JsonNode::uintValue() const {
  const auto v = value();
  return v ? static_cast<uint32_t>(ParseUnsigned(*v, UINT32_MAX).value_or(0)) : 0;
}
int64_t JsonNode::longValue() const {
  const auto v = value();
  return v ? ParseSigned(*v, INT64_MIN, INT64_MAX).value_or(0) : 0;
}
uint64_t JsonNode::ulongValue() const {
  const auto v = value();
  return v ? ParseUnsigned(*v, UINT64_MAX).value_or(0) : 0;
}
float JsonNode::floatValue() const {
  const auto v = value();
  return v ? ParseFloat(*v).value_or(0.0f) : 0.0f;
}
double JsonNode::doubleValue() const {
  const auto v = value();
  return v ? ParseDouble(*v).value_or(0.0) : 0.0;
}

ObjectValue JsonNode::objectValue() const {
  const auto v = value();
  if (!v) {
    // The table comes back as a plain pointer that holds no reference, so the caller must keep the
    // node alive.
    if (AsTable()) return static_cast<const JsonNode*>(this);
    return std::monostate{};
  }
  if (isString()) return std::string(*v);
  if (EqualsIgnoreCase(*v, "null")) return std::monostate{};
  if (EqualsIgnoreCase(*v, "true")) return true;
  if (EqualsIgnoreCase(*v, "false")) return false;
  if (v->find('.') == std::string_view::npos) {
    if (auto n = ParseSigned(*v, INT64_MIN, INT64_MAX)) return *n;
    return std::monostate{};
  }
  if (auto d = ParseDouble(*v)) return *d;
  return std::monostate{};
}

void JsonNode::ToJson(std::string& builder) const {
  if (const auto v = value()) builder.append(*v);
}

std::string JsonNode::ToJson() const {
  std::string builder;
  builder.reserve(256);
  ToJson(builder);
  return builder;
}

// ---- JsonValue ----

JsonValue::JsonValue(bool v)
    : JsonNode(Kind::Value), hasString_(true), mType(KValueType::Bool), mString(v ? "True" : "False") {
  mValue.set_boolValue(v);
}

JsonValue::JsonValue(int64_t v)
    : JsonNode(Kind::Value), hasString_(true), mType(KValueType::Long), mString(std::to_string(v)) {
  mValue.set_longValue(v);
}

JsonValue::JsonValue(uint64_t v) : JsonNode(Kind::Value), hasString_(true), mString(std::to_string(v)) {
  mValue.set_ulongValue(v);
  // Up to INT64_MAX the kind is Long, so the signed reads accept it too. They call
  // mValue.longValue() on what was stored as unsigned, which relies on both accessors sharing the
  // same bits.
  mType = v <= static_cast<uint64_t>(INT64_MAX) ? KValueType::Long : KValueType::ULong;
}

JsonValue::JsonValue(double v)
    : JsonNode(Kind::Value), hasString_(true), mType(KValueType::Double), mString(DoubleText(v)) {
  mValue.set_doubleValue(v);
}

JsonValue::JsonValue(std::string_view text, bool isStr)
    : JsonNode(Kind::Value), hasString_(true), mType(isStr ? KValueType::String : KValueType::Unkown), mString(text) {}

// With hasString_ left false, value() reports no text and ToJson writes nothing.
JsonValue::JsonValue(std::nullopt_t, bool isStr) : JsonNode(Kind::Value), mType(isStr ? KValueType::String : KValueType::Null) {}

// Fills the mutable mType and mValue, so even a const read can change the node. A kind set by a
// constructor is returned as it is, which keeps quoted text from being classified.
util::KValueType JsonValue::CheckValueType() const {
  if (mType == KValueType::Unkown) {
    mType = util::KConvert::ParseUnionValue(hasString_ ? mString.view() : std::string_view(), mValue);
  }
  return mType;
}

// Gives 0 where a plain cast would wrap: 300 read for the uint8_t range 0 to 255 is 0, not 44.
int64_t JsonValue::LongInRange(int64_t min, int64_t max) const {
  if (CheckValueType() != KValueType::Long) return 0;
  const int64_t v = mValue.longValue();
  return v >= min && v <= max ? v : 0;
}

bool JsonValue::boolValue() const {
  if (mType == KValueType::String) return JsonNode::boolValue();
  return CheckValueType() == KValueType::Bool && mValue.boolValue();
}

int32_t JsonValue::intValue() const {
  if (mType == KValueType::String) return JsonNode::intValue();
  return static_cast<int32_t>(LongInRange(INT32_MIN, INT32_MAX));
}

uint32_t JsonValue::uintValue() const {
  if (mType == KValueType::String) return JsonNode::uintValue();
  return static_cast<uint32_t>(LongInRange(0, UINT32_MAX));
}

// Unquoted doubles and ULong values give 0 instead of being converted: 1.5 reads as 0, not 1.
int64_t JsonValue::longValue() const {
  if (mType == KValueType::String) return JsonNode::longValue();
  return CheckValueType() == KValueType::Long ? mValue.longValue() : 0;
}

uint64_t JsonValue::ulongValue() const {
  if (mType == KValueType::String) return JsonNode::ulongValue();
  switch (CheckValueType()) {
    case KValueType::ULong: return mValue.ulongValue();
    // A negative Long gives 0; the cast alone would turn -1 into 18446744073709551615.
    case KValueType::Long: return mValue.longValue() >= 0 ? static_cast<uint64_t>(mValue.longValue()) : 0;
    default: return 0;
  }
}

float JsonValue::floatValue() const {
  if (mType == KValueType::String) return JsonNode::floatValue();
  switch (CheckValueType()) {
    case KValueType::Long: return static_cast<float>(mValue.longValue());
    case KValueType::ULong: return static_cast<float>(mValue.ulongValue());
    case KValueType::Double: {
      const double d = mValue.doubleValue();
      // NaN fails both comparisons, so it gives 0 just as 1e39 and the infinities do.
      return d >= -kFloatMax && d <= kFloatMax ? static_cast<float>(d) : 0.0f;
    }
    default: return 0.0f;
  }
}

double JsonValue::doubleValue() const {
  if (mType == KValueType::String) return JsonNode::doubleValue();
  switch (CheckValueType()) {
    // Above 2^53 the result may be rounded: 9007199254740993 becomes 9007199254740992.
    case KValueType::Long: return static_cast<double>(mValue.longValue());
    case KValueType::ULong: return static_cast<double>(mValue.ulongValue());
    case KValueType::Double: return mValue.doubleValue();
    default: return 0.0;
  }
}

ObjectValue JsonValue::objectValue() const {
  // A quoted value made without text gives an empty string here, though value() reports none.
  if (mType == KValueType::String) return std::string(mString.view());
  switch (CheckValueType()) {
    case KValueType::Bool: return mValue.boolValue();
    case KValueType::Long: return mValue.longValue();
    case KValueType::ULong: return mValue.ulongValue();
    case KValueType::Double: return mValue.doubleValue();
    default: return std::monostate{};
  }
}

void JsonValue::ToJson(std::string& builder) const {
  if (!hasString_) return;
  if (mType == KValueType::String) {
    builder += '"';
    util::StringUtil::AppendEscaped(builder, mString.view());
    builder += '"';
  } else {
    // The kept text goes out unchanged and is not classified for this, so an unquoted 1.50 stays
    // 1.50.
    builder.append(mString.view());
  }
}

// ---- the text of a double ----

namespace {

// Digits without leading zeros, and the power of ten of the first digit, written as
// the platform writes doubles: plain from 1e-4 up to 1e15, else d.dddE+XX. Trailing
// zeros are dropped.
std::string Render(bool negative, std::string digits, int firstExponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (firstExponent > -5 && firstExponent < 15) {
    if (firstExponent < 0) {
      out += "0.";
      // Digits 25 with exponent -3 get two zeros after the point: 0.0025.
      out.append(static_cast<size_t>(-firstExponent - 1), '0');
      out += digits;
    } else if (static_cast<size_t>(firstExponent) + 1 >= digits.size()) {
      out += digits;
      // Digits 12 with exponent 3 get two zeros at the end: 1200.
      out.append(static_cast<size_t>(firstExponent) + 1 - digits.size(), '0');
    } else {
      // Digits 12345 with exponent 2 split into 123.45.
      out.append(digits, 0, static_cast<size_t>(firstExponent) + 1);
      out += '.';
      out.append(digits, static_cast<size_t>(firstExponent) + 1, std::string::npos);
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += firstExponent < 0 ? "E-" : "E+";
  const int e = firstExponent < 0 ? -firstExponent : firstExponent;
  // Keeps at least two exponent digits: 1E-07, 1.5E+20, 1E+300.
  if (e < 10) out += '0';
  out += std::to_string(e);
  return out;
}

// Splits the shortest scientific form that reads back as v into digits and exponent.
void Scientific(double v, std::string& digits, int& exponent) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = s.find('e');
  digits.clear();
  // Drops the point, so 1.25e-07 gives digits 125 and exponent -7.
  for (char c : s.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // to_chars writes no terminator, which atoi needs, hence the string copy; atoi accepts the sign.
  exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
}

}  // namespace

// The classifier reads numbers correctly rounded, so the shortest form that gives the
// double back is the one to write; only negative zero needs a point to stay a double.
std::string JsonValue::DoubleText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  const bool negative = std::signbit(v);
  if (v == 0) return negative ? "-0.0" : "0";
  std::string digits;
  int exponent = 0;
  Scientific(std::fabs(v), digits, exponent);
  return Render(negative, std::move(digits), exponent);
}

}  // namespace zorv::json
// A new or moved field can add padding and stop the build here.
static_assert(sizeof(zorv::json::JsonValue) == 48);
