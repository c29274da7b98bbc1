/*
 * Converts in both directions by recursion over the value tree. On the way in, JsonToDataObject
 * has ReadDataJson build the nodes, and JsonToDataValue turns each node into a typed value, trying
 * the parsers from the narrowest type to plain text; ValueArray does the same for a whole array at
 * once. On the way out, AppendObject and DataValueToJson call each other and append to one string,
 * so no part is built separately and joined. Nothing is kept between calls.
 */
#include "session/data_object_util.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "platform/engine/log.h"
#include "util/json/json_quote.h"
#include "util/string_util.h"

namespace orlith {

namespace {

using Kind = DataJsonNode::Kind;

// Blanks around a number and a leading '+' are allowed: scripts write numbers so.
std::string_view NumberText(std::string_view text) {
  text = zorv::util::TrimWhiteSpace(text);
  // std::from_chars takes no leading plus, so it is removed here: "+5" is read as 5. "+-5" keeps
  // its plus and is therefore refused, and so is a lone "+".
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

template <class T>
bool ParseInteger(std::string_view text, T& out) {
  text = NumberText(text);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Both tests are needed. The error code catches a number out of range for T, such as 3000000000
  // for 32 bits; the end pointer catches a rest that was not read, such as the ".5" of "1.5".
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseFloat(std::string_view text, float& out) {
  text = NumberText(text);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseBool(std::string_view text, bool& out) {
  text = zorv::util::TrimWhiteSpace(text);
  auto equalsNoCase = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = text[i];
      // Only the text is lowered, and only for ASCII letters, so the words passed in must be lower
      // case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equalsNoCase("true")) {
    out = true;
    return true;
  }
  if (equalsNoCase("false")) {
    out = false;
    return true;
  }
  return false;
}

// Every child parses with `parse`: the typed array, else none.
template <class T, class Parse>
std::optional<std::vector<T>> TryArray(const DataJsonNode& node, Parse parse) {
  std::vector<T> items(node.children.size());
  for (size_t i = 0; i < items.size(); ++i) {
    T v{};
    // One child that does not fit drops the whole attempt, and the caller goes on to the next
    // wider type.
    if (!parse(node.children[i].text, v)) return std::nullopt;
    items[i] = v;
  }
  return items;
}

// An array whose children are all unquoted scalars.
net::TypedValue ValueArray(const DataJsonNode& node) {
  // Tried in this order: a whole number that leaves 32 bits is a long, never a
  // float that drops its low digits.
  const std::string_view first = node.children.front().text;
  // The first child decides which types are tried at all; TryArray then tests every child.
  // [1,3000000000] passes the first test as int, fails at its second child and becomes a long
  // array. [1,2.5] fails as int and as long and becomes a float array. The caller has ruled out an
  // empty array, which front() needs.
  int32_t i32;
  if (ParseInteger(first, i32)) {
    if (auto a = TryArray<int32_t>(node, ParseInteger<int32_t>)) return net::TypedValue::IntArray(std::move(*a));
  }
  int64_t i64;
  if (ParseInteger(first, i64)) {
    if (auto a = TryArray<int64_t>(node, ParseInteger<int64_t>)) return net::TypedValue::LongArray(std::move(*a));
  }
  float f;
  if (ParseFloat(first, f)) {
    if (auto a = TryArray<float>(node, ParseFloat)) return net::TypedValue::FloatArray(std::move(*a));
  }
  bool b;
  if (ParseBool(first, b)) {
    std::vector<bool> items(node.children.size());
    bool ok = true;
    // Stops at the first child that is no boolean. The value stored for that child does not
    // matter, since the items are used only when ok is still true.
    for (size_t i = 0; i < items.size() && ok; ++i) {
      ok = ParseBool(node.children[i].text, b);
      items[i] = b;
    }
    if (ok) return net::TypedValue::BoolArray(std::move(items));
  }
  // No single type fits all children, so each keeps its raw token: [1,true] becomes the texts "1"
  // and "true".
  std::vector<std::string> texts;
  texts.reserve(node.children.size());
  for (const DataJsonNode& child : node.children) texts.push_back(child.text);
  return net::TypedValue::UtfStringArray(std::move(texts));
}

// JSON has no NaN or infinity: such a number is written as null.
template <class T>
void AppendFloat(std::string& out, T v) {
  if (!std::isfinite(v)) {
    out += "null";
  } else {
    fmt::format_to(std::back_inserter(out), "{}", v);
  }
}

template <class T>
void AppendNumber(std::string& out, T v) {
  if constexpr (std::is_floating_point_v<T>) {
    AppendFloat(out, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else {
    // Byte, short, int and long all fit in int64_t, so the cast loses nothing and one format
    // serves them all.
    fmt::format_to(std::back_inserter(out), "{}", static_cast<int64_t>(v));
  }
}

template <class T>
void AppendArray(std::string& out, const std::vector<T>* items) {
  out += '[';
  // Without a vector the result is still "[]", which keeps the surrounding JSON well-formed.
  if (items) {
    bool first = true;
    for (const auto& v : *items) {
      if (!first) out += ',';
      first = false;
      if constexpr (std::is_same_v<T, std::string>) {
        zorv::json::AppendQuoted(out, v);
      } else {
        // T is named explicitly so that an element of vector<bool> is converted to bool, even
        // where the library's iterator yields a proxy.
        AppendNumber<T>(out, v);
      }
    }
  }
  out += ']';
}

}  // namespace

net::DataObjectPtr DataObjectUtil::JsonToDataObject(std::string_view text) {
  if (text.empty()) return nullptr;
  DataJsonRead read = ReadDataJson(text);
  // The reader sets root only on success, so this one test covers every refusal.
  if (!read.root) {
    engine::Log::Error(
        fmt::format("DataObjectUtil.JsonToDataObject: the text is no JSON: {} at byte {}", read.error, read.offset));
    return nullptr;
  }
  net::TypedValue value = JsonToDataValue(&*read.root);
  if (value.IsNull()) return nullptr;
  // An object root is handed out as it is; the wrapping below is for the other roots. "[1,2]"
  // gives an object whose "dat" is an int array.
  if (value.type() == net::DataType::DataObject) return *value.Get<net::DataObjectPtr>();
  auto object = net::DataObject::Make();
  object->Put("dat", std::move(value));
  return object;
}

net::TypedValue DataObjectUtil::JsonToDataValue(const DataJsonNode* node) {
  if (!node) return net::TypedValue::Null();
  switch (node->kind) {
    case Kind::Object: {
      if (node->children.empty()) return net::TypedValue::Null();
      auto object = net::DataObject::Make();
      object->Reserve(node->children.size());
      // An empty object or array as a member comes back as a null value and is still put under its
      // name.
      for (const DataJsonNode& child : node->children) object->Put(child.name, JsonToDataValue(&child));
      return net::TypedValue::Object(std::move(object));
    }
    case Kind::Array: {
      if (node->children.empty()) return net::TypedValue::Null();
      const Kind first = node->children.front().kind;
      // Only scalar kinds can make a typed array. [[1],[2]] has children of one kind too, but
      // starts as not uniform and becomes a data array holding two int arrays.
      bool uniform = first == Kind::Value || first == Kind::String;
      for (const DataJsonNode& child : node->children) uniform = uniform && child.kind == first;
      if (uniform && first == Kind::String) {
        std::vector<std::string> texts;
        texts.reserve(node->children.size());
        for (const DataJsonNode& child : node->children) texts.push_back(child.text);
        return net::TypedValue::UtfStringArray(std::move(texts));
      }
      if (uniform) return ValueArray(*node);
      // Mixed kinds are typed one by one: [1,"a"] holds an int and a text.
      auto array = net::DataArray::Make();
      array->Reserve(node->children.size());
      for (const DataJsonNode& child : node->children) array->Add(JsonToDataValue(&child));
      return net::TypedValue::Array(std::move(array));
    }
    case Kind::String: return net::TypedValue::UtfString(node->text);
    case Kind::Value: break;
  }
  const std::string& text = node->text;
  int32_t i32;
  // The same order as in ValueArray: 7 is an int, 3000000000 a long, 1.5 a float, TRUE a boolean,
  // and abc stays text.
  if (ParseInteger(text, i32)) return net::TypedValue::Int(i32);
  int64_t i64;
  if (ParseInteger(text, i64)) return net::TypedValue::Long(i64);
  float f;
  if (ParseFloat(text, f)) return net::TypedValue::Float(f);
  bool b;
  if (ParseBool(text, b)) return net::TypedValue::Bool(b);
  return net::TypedValue::UtfString(text);
}

namespace {
void AppendObject(std::string& out, const net::DataObject& object) {
  out += '{';
  bool first = true;
  for (const auto& entry : object.Entries()) {
    if (!first) out += ',';
    first = false;
    zorv::json::AppendQuoted(out, entry.key);
    out += ':';
    DataObjectUtil::DataValueToJson(out, &entry.value);
  }
  out += '}';
}
}  // namespace

std::optional<std::string> DataObjectUtil::DataObjectToJson(const net::DataObject* object) {
  if (!object) return std::nullopt;
  std::string builder;
  // Only a starting capacity; the string grows past it when needed.
  builder.reserve(256);
  AppendObject(builder, *object);
  return builder;
}

void DataObjectUtil::DataValueToJson(std::string& out, const net::TypedValue* value) {
  using net::DataType;
  if (!value) {
    out += "null";
    return;
  }
  switch (value->type()) {
    case DataType::Null: out += "null"; return;
    case DataType::UtfString:
    case DataType::Text:
      if (const auto* s = value->Get<std::string>()) {
        zorv::json::AppendQuoted(out, *s);
      } else {
        out += "null";
      }
      return;
    // The scalar cases dereference at once and so rely on Get giving a pointer for the type just
    // switched on. The texts, arrays and handles are tested first and fall back to null or an
    // empty array.
    case DataType::Bool: AppendNumber(out, *value->Get<bool>()); return;
    case DataType::Byte: AppendNumber(out, *value->Get<uint8_t>()); return;
    case DataType::Short: AppendNumber(out, *value->Get<int16_t>()); return;
    case DataType::Int: AppendNumber(out, *value->Get<int32_t>()); return;
    case DataType::Long: AppendNumber(out, *value->Get<int64_t>()); return;
    case DataType::Float: AppendNumber(out, *value->Get<float>()); return;
    case DataType::Double: AppendNumber(out, *value->Get<double>()); return;
    case DataType::BoolArray: AppendArray(out, value->Get<std::vector<bool>>()); return;
    case DataType::ByteArray: AppendArray(out, value->Get<std::vector<uint8_t>>()); return;
    case DataType::ShortArray: AppendArray(out, value->Get<std::vector<int16_t>>()); return;
    case DataType::IntArray: AppendArray(out, value->Get<std::vector<int32_t>>()); return;
    case DataType::LongArray: AppendArray(out, value->Get<std::vector<int64_t>>()); return;
    case DataType::FloatArray: AppendArray(out, value->Get<std::vector<float>>()); return;
    case DataType::DoubleArray: AppendArray(out, value->Get<std::vector<double>>()); return;
    case DataType::UtfStringArray: AppendArray(out, value->Get<std::vector<std::string>>()); return;
    case DataType::DataArray: {
      out += '[';
      // Two things are tested: that the value holds a handle, and that the handle is not null.
      // Either one missing gives "[]".
      if (const auto* array = value->Get<net::DataArrayPtr>(); array && *array) {
        bool first = true;
        for (const auto& item : (*array)->Items()) {
          if (!first) out += ',';
          first = false;
          DataValueToJson(out, &item);
        }
      }
      out += ']';
      return;
    }
    case DataType::DataObject: {
      const auto* object = value->Get<net::DataObjectPtr>();
      if (object && *object) {
        AppendObject(out, **object);
      } else {
        out += "null";
      }
      return;
    }
    case DataType::Class: {
      // A class object is written as its class name: the JSON side has no class form.
      const auto* c = value->Get<net::ClassObjectPtr>();
      if (c && *c) {
        zorv::json::AppendQuoted(out, (*c)->className);
      } else {
        out += "null";
      }
      return;
    }
  }
  // Reached by a type that no case names. Writing null keeps a value after the key or comma
  // already appended.
  out += "null";
}

}  // namespace orlith
