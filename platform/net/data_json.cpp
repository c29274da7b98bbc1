// platform/net/data_json.cpp
// The JSON form: an object maps each key to [code, value] (a class to
// [19, name, {fields}]), so every type code survives the text protocol.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>
#include <optional>

#include "platform/net/data_codec.h"
#include "rapidjson/document.h"
#include "rapidjson/memorystream.h"
#include "rapidjson/reader.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"
#include "util/security/base64.h"

namespace net {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// --- writing -----------------------------------------------------------------

class JsonEncoder {
 public:
  // Both arguments are kept by reference and have to outlive the encoder.
  JsonEncoder(JsonWriter& w, const DataLimits& limits) : w_(w), limits_(limits) {}
  DataError error() const { return error_; }

  // The root comes in at depth 0, and a depth equal to maxDepth is still accepted. After an error
  // the method returns with the JSON object still open, so the writer's text is unusable and the
  // caller has to look at error() before taking it.
  void Object(const DataObject& object, int depth) {
    if (!Enter(depth)) return;
    w_.StartObject();
    for (const DataObject::Entry& e : object.Entries()) {
      w_.Key(e.key.data(), static_cast<rapidjson::SizeType>(e.key.size()));
      Value(e.value, depth);
      if (error_ != DataError::None) return;
    }
    w_.EndObject();
  }

 private:
  // Called before a container is opened. It is also what ends the recursion when an object
  // contains itself, since the depth grows on each pass until it exceeds the limit. An earlier
  // error is kept.
  bool Enter(int depth) {
    if (depth > limits_.maxDepth) {
      if (error_ == DataError::None) error_ = DataError::TooDeep;
      return false;
    }
    return true;
  }

  void Text(const std::string& s) { w_.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }
  // The same length rule as the binary form, so either form takes the same objects.
  void ShortText(const std::string& s) {
    // A text of 65535 bytes passes and one of 65536 is an error. The text is still written after
    // the error is set, which does no harm because EncodeJson discards the buffer when error() is
    // set.
    if (s.size() > std::numeric_limits<uint16_t>::max() && error_ == DataError::None) error_ = DataError::TooLong;
    Text(s);
  }

  // JSON has no literal for NaN or the infinities, so they travel as three fixed strings that
  // JsonDecoder::Real matches exactly. A float is widened to double, which loses nothing: 0.1f
  // goes out as 0.10000000149011612 and narrows back to the same float.
  template <class F>
  void Real(F v) {
    if (std::isnan(v)) {
      w_.String("NaN");
    } else if (std::isinf(v)) {
      w_.String(v > 0 ? "Infinity" : "-Infinity");
    } else {
      w_.Double(static_cast<double>(v));
    }
  }

  // Writes one [code, value] pair. `depth` is that of the container holding the value; the pair's
  // own brackets do not count as a level, only nested objects, arrays and class fields do.
  void Value(const TypedValue& value, int depth) {
    w_.StartArray();
    w_.Uint(static_cast<unsigned>(value.type()));
    switch (value.type()) {
      case DataType::Null: w_.Null(); break;
      case DataType::Bool: w_.Bool(*value.Get<bool>()); break;
      case DataType::Byte: w_.Uint(*value.Get<uint8_t>()); break;
      case DataType::Short: w_.Int(*value.Get<int16_t>()); break;
      case DataType::Int: w_.Int(*value.Get<int32_t>()); break;
      case DataType::Long: w_.Int64(*value.Get<int64_t>()); break;
      case DataType::Float: Real(*value.Get<float>()); break;
      case DataType::Double: Real(*value.Get<double>()); break;
      case DataType::UtfString: ShortText(*value.Get<std::string>()); break;
      case DataType::Text: Text(*value.Get<std::string>()); break;
      case DataType::BoolArray:
        w_.StartArray();
        for (bool b : *value.Get<std::vector<bool>>()) w_.Bool(b);
        w_.EndArray();
        break;
      // Bytes go out as one base64 string instead of a list of numbers; the decoder tells the two
      // kinds of string apart by the type code.
      case DataType::ByteArray: Text(zorv::security::base64::Encode(*value.Get<std::vector<uint8_t>>())); break;
      case DataType::ShortArray:
        w_.StartArray();
        for (int16_t v : *value.Get<std::vector<int16_t>>()) w_.Int(v);
        w_.EndArray();
        break;
      case DataType::IntArray:
        w_.StartArray();
        for (int32_t v : *value.Get<std::vector<int32_t>>()) w_.Int(v);
        w_.EndArray();
        break;
      case DataType::LongArray:
        w_.StartArray();
        for (int64_t v : *value.Get<std::vector<int64_t>>()) w_.Int64(v);
        w_.EndArray();
        break;
      case DataType::FloatArray:
        w_.StartArray();
        for (float v : *value.Get<std::vector<float>>()) Real(v);
        w_.EndArray();
        break;
      case DataType::DoubleArray:
        w_.StartArray();
        for (double v : *value.Get<std::vector<double>>()) Real(v);
        w_.EndArray();
        break;
      case DataType::UtfStringArray:
        w_.StartArray();
        for (const std::string& s : *value.Get<std::vector<std::string>>()) ShortText(s);
        w_.EndArray();
        break;
      case DataType::DataArray: {
        // Arrays count towards the same depth limit as objects, and the test comes before the
        // bracket is opened. The items are then written at this new depth, so an array inside an
        // array is one level deeper again.
        if (!Enter(depth + 1)) return;
        w_.StartArray();
        for (const TypedValue& item : (*value.Get<DataArrayPtr>())->Items()) {
          Value(item, depth + 1);
          if (error_ != DataError::None) return;
        }
        w_.EndArray();
        break;
      }
      case DataType::DataObject: Object(**value.Get<DataObjectPtr>(), depth + 1); break;
      // The one case that writes two elements after the code, which is why the decoder expects
      // exactly three for it. The fields count as one nested level, and `fields` is dereferenced
      // without a test, so it must be set.
      case DataType::Class: {
        const ClassObject& c = **value.Get<ClassObjectPtr>();
        Text(c.className);
        Object(*c.fields, depth + 1);
        break;
      }
    }
    // After a failure inside a nested object that object may still be open, and rapidjson's writer
    // asserts when an array is closed while an object is the innermost level.
    if (error_ == DataError::None) w_.EndArray();
  }

  JsonWriter& w_;
  const DataLimits& limits_;
  DataError error_ = DataError::None;
};

// --- reading -----------------------------------------------------------------

using Json = rapidjson::Value;

class JsonDecoder {
 public:
  explicit JsonDecoder(const DataLimits& limits) : limits_(limits) {}
  DataError error() const { return error_; }

  // Fills the caller's object as it goes, so after false it may hold the first few entries and has
  // to be dropped. The depth is counted as in JsonEncoder, so nesting that can be written under a
  // limit can be read under the same limit.
  bool Object(const Json& json, DataObject& object, int depth) {
    if (!json.IsObject()) return Fail(DataError::BadValue);
    if (depth > limits_.maxDepth) return Fail(DataError::TooDeep);
    object.Reserve(json.MemberCount());
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
      TypedValue value;
      if (!Value(it->value, value, depth)) return false;
      // A rapidjson document keeps repeated members side by side, so a key used twice gets this
      // far and is refused here, not silently merged.
      if (!object.TryAdd(std::string_view(it->name.GetString(), it->name.GetStringLength()), std::move(value))) {
        return Fail(DataError::DuplicateKey);
      }
    }
    return true;
  }

 private:
  // Returns false so callers can write "return Fail(...)". The first error stays while the
  // recursion unwinds, so the innermost cause is the one reported.
  bool Fail(DataError error) {
    if (error_ == DataError::None) error_ = error;
    return false;
  }

  // Accepts only numbers stored as integers: 5.0 and 1e3 were stored as doubles and are refused.
  // The comparison is done in 64 bits before narrowing, so for a Byte 255 passes while 256 and -1
  // are BadValue instead of wrapping.
  template <class T>
  bool Integer(const Json& v, T& out) {
    if (!v.IsInt64()) return Fail(DataError::BadValue);
    int64_t n = v.GetInt64();
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return Fail(DataError::BadValue);
    out = static_cast<T>(n);
    return true;
  }

  // The inverse of JsonEncoder::Real. Other strings are refused, even numeric ones such as "1.5",
  // while a plain integer such as 3 is accepted and becomes 3.0.
  template <class F>
  bool Real(const Json& v, F& out) {
    if (v.IsString()) {
      std::string_view s(v.GetString(), v.GetStringLength());
      if (s == "NaN") {
        out = std::numeric_limits<F>::quiet_NaN();
      } else if (s == "Infinity") {
        out = std::numeric_limits<F>::infinity();
      } else if (s == "-Infinity") {
        out = -std::numeric_limits<F>::infinity();
      } else {
        return Fail(DataError::BadValue);
      }
      return true;
    }
    if (!v.IsNumber()) return Fail(DataError::BadValue);
    double d = v.GetDouble();
    if constexpr (std::is_same_v<F, float>) {
      // Tested before the cast, because converting a double outside float's range is undefined
      // behaviour. 1e39 is therefore BadValue, and infinity can only come from its string form.
      if (std::fabs(d) > std::numeric_limits<float>::max()) return Fail(DataError::BadValue);
    }
    out = static_cast<F>(d);
    return true;
  }

  // `read` converts one element and is expected to record its own error through Fail, since List
  // only passes the false on. The size comes from elements already parsed, so a short text cannot
  // ask for a huge vector. An empty array gives an empty vector.
  template <class T, class Read>
  bool List(const Json& v, std::vector<T>& out, Read read) {
    if (!v.IsArray()) return Fail(DataError::BadValue);
    out.resize(v.Size());
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
      T item{};
      if (!read(v[i], item)) return false;
      out[i] = std::move(item);
    }
    return true;
  }

  bool String(const Json& v, std::string& out) {
    if (!v.IsString()) return Fail(DataError::BadValue);
    // The explicit length keeps NUL characters inside the text; assigning the bare pointer would
    // cut the string at the first one.
    out.assign(v.GetString(), v.GetStringLength());
    return true;
  }

  // The checks build on each other: at least two elements makes json[0] and json[1] valid, the
  // code is bounded before it is cast to the enum, and the exact count makes json[2] valid for a
  // class. An empty array is BadValue, and a code equal to kDataTypeCount is BadType.
  bool Value(const Json& json, TypedValue& out, int depth) {
    if (!json.IsArray() || json.Size() < 2 || !json[0].IsUint()) return Fail(DataError::BadValue);
    unsigned code = json[0].GetUint();
    if (code >= kDataTypeCount) return Fail(DataError::BadType);
    const auto type = static_cast<DataType>(code);
    if (json.Size() != (type == DataType::Class ? 3u : 2u)) return Fail(DataError::BadValue);
    const Json& v = json[1];
    switch (type) {
      case DataType::Null:
        if (!v.IsNull()) return Fail(DataError::BadValue);
        out = TypedValue::Null();
        return true;
      case DataType::Bool:
        if (!v.IsBool()) return Fail(DataError::BadValue);
        out = TypedValue::Bool(v.GetBool());
        return true;
      case DataType::Byte: {
        uint8_t n = 0;
        if (!Integer(v, n)) return false;
        out = TypedValue::Byte(n);
        return true;
      }
      case DataType::Short: {
        int16_t n = 0;
        if (!Integer(v, n)) return false;
        out = TypedValue::Short(n);
        return true;
      }
      case DataType::Int: {
        int32_t n = 0;
        if (!Integer(v, n)) return false;
        out = TypedValue::Int(n);
        return true;
      }
      case DataType::Long: {
        int64_t n = 0;
        if (!Integer(v, n)) return false;
        out = TypedValue::Long(n);
        return true;
      }
      case DataType::Float: {
        float f = 0;
        if (!Real(v, f)) return false;
        out = TypedValue::Float(f);
        return true;
      }
      case DataType::Double: {
        double d = 0;
        if (!Real(v, d)) return false;
        out = TypedValue::Double(d);
        return true;
      }
      case DataType::UtfString:
      case DataType::Text: {
        std::string s;
        if (!String(v, s)) return false;
        // Both string types share this case, but only UtfString has the 65535-byte limit, the same
        // one that JsonEncoder::ShortText applies.
        if (type == DataType::UtfString && s.size() > std::numeric_limits<uint16_t>::max()) {
          return Fail(DataError::TooLong);
        }
        out = type == DataType::Text ? TypedValue::Text(std::move(s)) : TypedValue::UtfString(std::move(s));
        return true;
      }
      case DataType::BoolArray: {
        if (!v.IsArray()) return Fail(DataError::BadValue);
        std::vector<bool> a(v.Size());
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
          if (!v[i].IsBool()) return Fail(DataError::BadValue);
          a[i] = v[i].GetBool();
        }
        out = TypedValue::BoolArray(std::move(a));
        return true;
      }
      case DataType::ByteArray: {
        // Strict, without white space: the form is ours and writes none.
        std::optional<std::vector<uint8_t>> bytes;
        // `bytes` stays empty both when the value is not a string and when decoding yields
        // nothing, so the one test below covers both.
        if (v.IsString()) bytes = zorv::security::base64::Decode({v.GetString(), v.GetStringLength()}, nullptr, false);
        if (!bytes) return Fail(DataError::BadValue);
        out = TypedValue::ByteArray(std::move(*bytes));
        return true;
      }
      case DataType::ShortArray: {
        std::vector<int16_t> a;
        if (!List(v, a, [this](const Json& j, int16_t& n) { return Integer(j, n); })) return false;
        out = TypedValue::ShortArray(std::move(a));
        return true;
      }
      case DataType::IntArray: {
        std::vector<int32_t> a;
        if (!List(v, a, [this](const Json& j, int32_t& n) { return Integer(j, n); })) return false;
        out = TypedValue::IntArray(std::move(a));
        return true;
      }
      case DataType::LongArray: {
        std::vector<int64_t> a;
        if (!List(v, a, [this](const Json& j, int64_t& n) { return Integer(j, n); })) return false;
        out = TypedValue::LongArray(std::move(a));
        return true;
      }
      case DataType::FloatArray: {
        std::vector<float> a;
        if (!List(v, a, [this](const Json& j, float& f) { return Real(j, f); })) return false;
        out = TypedValue::FloatArray(std::move(a));
        return true;
      }
      case DataType::DoubleArray: {
        std::vector<double> a;
        if (!List(v, a, [this](const Json& j, double& d) { return Real(j, d); })) return false;
        out = TypedValue::DoubleArray(std::move(a));
        return true;
      }
      case DataType::UtfStringArray: {
        std::vector<std::string> a;
        if (!List(v, a, [this](const Json& j, std::string& s) {
              if (!String(j, s)) return false;
              // Fail returns false, so this gives true for a text that fits and otherwise records
              // TooLong and stops the list.
              return s.size() <= std::numeric_limits<uint16_t>::max() || Fail(DataError::TooLong);
            })) {
          return false;
        }
        out = TypedValue::UtfStringArray(std::move(a));
        return true;
      }
      case DataType::DataArray: {
        if (!v.IsArray()) return Fail(DataError::BadValue);
        // Mirrors Enter(depth + 1) in the encoder and comes before the array is made. Nested
        // objects need no such line here, because Object makes the test itself.
        if (depth + 1 > limits_.maxDepth) return Fail(DataError::TooDeep);
        auto array = DataArray::Make();
        array->Reserve(v.Size());
        for (const Json& item : v.GetArray()) {
          TypedValue element;
          if (!Value(item, element, depth + 1)) return false;
          array->Add(std::move(element));
        }
        out = TypedValue::Array(std::move(array));
        return true;
      }
      case DataType::DataObject: {
        auto object = DataObject::Make();
        if (!Object(v, *object, depth + 1)) return false;
        out = TypedValue::Object(std::move(object));
        return true;
      }
      case DataType::Class: {
        auto c = ClassObject::Make("");
        // The name is read first and the fields only if that worked. A third element that is not a
        // JSON object is refused as BadValue inside Object.
        if (!String(v, c->className) || !Object(json[2], *c->fields, depth + 1)) return false;
        out = TypedValue::Class(std::move(c));
        return true;
      }
    }
    // Each case above returns, so this is reached only by a code below kDataTypeCount that has no
    // case of its own.
    return Fail(DataError::BadType);
  }

  const DataLimits& limits_;
  DataError error_ = DataError::None;
};

}  // namespace

// `out` is cleared first and assigned only at the very end, so each early return leaves it empty.
// The size is checked on the finished text, and a text of exactly maxBytes is accepted.
DataError EncodeJson(const DataObject& object, std::string& out, const DataLimits& limits) {
  out.clear();
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  JsonEncoder encoder(writer, limits);
  encoder.Object(object, 0);
  if (encoder.error() != DataError::None) return encoder.error();
  if (buffer.GetSize() > limits.maxBytes) return DataError::TooLarge;
  out.assign(buffer.GetString(), buffer.GetSize());
  return DataError::None;
}

namespace {

// Forwards a reader's events to a document, turning number texts into values: whole
// numbers as 64-bit integers where they fit, everything else as the nearest double.
struct ExactNumbers {
  rapidjson::Document& doc;

  // The result of each event goes back to the reader, which stops parsing with an error on false.
  // Numbers arrive through RawNumber under the flags used in DecodeJson; the typed number events
  // are there because the reader's template refers to them.
  bool Null() { return doc.Null(); }
  bool Bool(bool b) { return doc.Bool(b); }
  bool Int(int i) { return doc.Int(i); }
  bool Uint(unsigned u) { return doc.Uint(u); }
  bool Int64(int64_t i) { return doc.Int64(i); }
  bool Uint64(uint64_t u) { return doc.Uint64(u); }
  bool Double(double d) { return doc.Double(d); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc.String(s, n, copy); }
  bool StartObject() { return doc.StartObject(); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc.Key(s, n, copy); }
  bool EndObject(rapidjson::SizeType members) { return doc.EndObject(members); }
  bool StartArray() { return doc.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return doc.EndArray(elements); }

  // Whether a number is stored as an integer or a double decides later whether Integer accepts it.
  // 9223372036854775807 stays exact here, where a double would round it up to 9223372036854775808.
  // 18446744073709551616 does not fit 64 bits, so it falls through and becomes a double.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const char* end = s + n;
    if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
      if (*s == '-') {
        int64_t i = 0;
        auto [at, ec] = std::from_chars(s, end, i);
        if (ec == std::errc{} && at == end) return doc.Int64(i);
      } else {
        uint64_t u = 0;
        auto [at, ec] = std::from_chars(s, end, u);
        // Values above the signed maximum are kept as unsigned, so Integer still refuses them for
        // a Long. Small values satisfy rapidjson's narrower integer tests too, which the IsUint
        // check on the type code depends on.
        if (ec == std::errc{} && at == end) return doc.Uint64(u);
      }
    }
    double d = 0;
    auto [at, ec] = std::from_chars(s, end, d);
    if (at != end) return false;
    // from_chars reports the same error for too large and too small and leaves `d` unchanged, so
    // strtod is used to tell them apart: 1e-999 gives 0 and is accepted, 1e999 gives infinity and
    // is refused. The copy supplies the terminating NUL that strtod needs.
    if (ec == std::errc::result_out_of_range) {
      // Too small rounds to zero, as the reader does; too large is an error.
      const std::string copy(s, n);
      d = std::strtod(copy.c_str(), nullptr);
      if (std::isinf(d)) return false;
    } else if (ec != std::errc{}) {
      return false;
    }
    return doc.Double(d);
  }
};

}  // namespace

// Runs in stages: size, syntax, unread bytes, root type, then the typed values. The parse builds a
// full document first, and JsonDecoder then recurses through it only as far as maxDepth allows.
DecodeResult DecodeJson(std::string_view text, const DataLimits& limits) {
  DecodeResult result;
  if (text.size() > limits.maxBytes) {
    result.error = DataError::TooLarge;
    return result;
  }
  rapidjson::Document doc;
  // Iterative, so deep nesting in the text cannot exhaust the stack. Numbers come to
  // us as text and are converted correctly rounded: the reader's fast path may land on
  // a neighbouring double, and its full-precision path gives wrong values for some
  // inputs (a zero with a large exponent).
  rapidjson::Reader reader;
  rapidjson::MemoryStream bytes(text.data(), text.size());
  auto generate = [&](rapidjson::Document& target) {
    ExactNumbers handler{target};
    return !reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(bytes, handler)
                .IsError();
  };
  // Populate takes the parsed root only when the generator returns true; otherwise the document
  // stays null. The reader lives outside the lambda so its error code and offset can still be read
  // afterwards.
  doc.Populate(generate);
  if (reader.HasParseError()) {
    result.error = DataError::BadJson;
    result.offset = reader.GetErrorOffset();
    return result;
  }
  // The reader ends the text at a NUL as at its end: what follows one after the root
  // was never read, and is as much an error as any other byte there.
  if (bytes.Tell() != text.size()) {
    result.error = DataError::BadJson;
    result.offset = bytes.Tell();
    return result;
  }
  if (!doc.IsObject()) {
    result.error = DataError::NotAnObject;
    return result;
  }
  auto object = DataObject::Make();
  JsonDecoder decoder(limits);
  if (!decoder.Object(doc, *object, 0)) {
    // Values in the document carry no text position, so `offset` keeps its initial 0 for errors
    // found at this stage.
    result.error = decoder.error();
    return result;
  }
  // The object is handed over only after the whole tree has decoded; on failure the partly filled
  // one is released with the local pointer.
  result.object = std::move(object);
  result.offset = text.size();
  return result;
}

}  // namespace net
