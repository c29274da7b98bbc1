#include "platform/engine/detail/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace engine::detail::json {

const Value* Find(const Value& object, std::string_view key) {
  if (!object.IsObject()) return nullptr;
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    if (Text(m->name) == key) return &m->value;
  }
  return nullptr;
}

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

uint32_t Hex4(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// Where four hex digits from `at` stop being hex: `at` itself when fewer than four bytes
// are left, at + 4 when all four are.
size_t HexFaultAt(std::string_view s, size_t at) {
  if (at + 4 > s.size()) return at;
  for (size_t i = at; i < at + 4; ++i) {
    if (!IsHex(s[i])) return i;
  }
  return at + 4;
}

// The quote that opens the string whose well-formed text runs up to `end`: the nearest
// quote before it that no backslash escapes.
size_t OpeningQuote(std::string_view s, size_t end) {
  for (size_t k = end; k-- > 0;) {
    if (s[k] != '"') continue;
    size_t slashes = 0;
    while (slashes < k && s[k - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return k;
  }
  return 0;
}

// A backslash-u escape of a low surrogate that no high one precedes, in the well-formed
// string text [from, to): the offset just after its four digits, else npos. RapidJSON
// reads such an escape as a code point of its own.
size_t LoneLowSurrogate(std::string_view s, size_t from, size_t to) {
  for (size_t i = from; i < to;) {
    if (s[i] != '\\') {
      ++i;
      continue;
    }
    if (s[i + 1] != 'u') {
      i += 2;
      continue;
    }
    const uint32_t unit = Hex4(s, i + 2);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return i + 6;
    i += unit >= 0xD800 && unit <= 0xDBFF ? 12 : 6;  // a high one comes with its low one
  }
  return std::string_view::npos;
}

// The start of the literal or number that holds `at`: values follow only structure,
// space or the start of the text, never a letter, digit or sign.
size_t TokenStart(std::string_view s, size_t at) {
  auto inToken = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
           c == '-';
  };
  while (at > 0 && inToken(s[at - 1])) --at;
  return at;
}

struct Fault {
  const char* what = nullptr;
  size_t at = 0;
};

// Forwards the reader's events to the document, making the checks the reader does not:
// numbers through from_chars (correctly rounded), the nesting limit, and lone low
// surrogates. It also tracks whether the reader stands where a value goes: a value past
// the limit is too deep before it is malformed.
class Checked {
 public:
  Checked(rapidjson::Document& doc, const rapidjson::MemoryStream& in, std::string_view text)
      : doc_(doc), in_(in), s_(text) {}

  const Fault& fault() const { return fault_; }
  // The next value would sit deeper than the limit.
  bool ValueTooDeep() const { return open_.size() > kMaxDepth && (!open_.back() || afterKey_); }

  bool Null() { return Place(in_.Tell() - 4) && doc_.Null(); }
  bool Bool(bool b) { return Place(in_.Tell() - (b ? 4 : 5)) && doc_.Bool(b); }
  bool RawNumber(const char* text, rapidjson::SizeType n, bool) {
    const size_t start = in_.Tell() - n;
    if (!Place(start)) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(text, text + n, v);
    if (ec != std::errc() || end != text + n || !std::isfinite(v)) return Fail("number out of range", start);
    return doc_.Double(v);
  }
  bool String(const char* text, rapidjson::SizeType n, bool copy) {
    // Where it starts is looked up only when needed: that is a walk back over the text.
    if (open_.size() > kMaxDepth) return Place(OpeningQuote(s_, in_.Tell() - 1));
    return Place(0) && Whole(text, n) && doc_.String(text, n, copy);
  }
  bool Key(const char* text, rapidjson::SizeType n, bool copy) {
    afterKey_ = true;
    return Whole(text, n) && doc_.Key(text, n, copy);
  }
  bool StartObject() {
    if (!Place(in_.Tell() - 1)) return false;
    open_.push_back(true);
    return doc_.StartObject();
  }
  bool EndObject(rapidjson::SizeType n) {
    open_.pop_back();
    return doc_.EndObject(n);
  }
  bool StartArray() {
    if (!Place(in_.Tell() - 1)) return false;
    open_.push_back(false);
    return doc_.StartArray();
  }
  bool EndArray(rapidjson::SizeType n) {
    open_.pop_back();
    return doc_.EndArray(n);
  }
  // Numbers come as text only (kParseNumbersAsStringsFlag).
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }

 private:
  bool Fail(const char* what, size_t at) {
    fault_ = {what, at};
    return false;
  }

  // A value that starts at `start` is about to be stored.
  bool Place(size_t start) {
    afterKey_ = false;
    if (open_.size() > kMaxDepth) return Fail("nesting too deep", start);
    return true;
  }

  // The string just read decodes no lone low surrogate. Decoded, one begins 0xED 0xB0-0xBF;
  // only then is its text looked at, since raw bytes may give the same.
  bool Whole(const char* text, rapidjson::SizeType n) {
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\xED', text + n - p))); ++p) {
      if (p + 1 < text + n && (static_cast<unsigned char>(p[1]) & 0xF0) == 0xB0) {
        const size_t close = in_.Tell() - 1;
        const size_t at = LoneLowSurrogate(s_, OpeningQuote(s_, close) + 1, close);
        return at == std::string_view::npos || Fail("lone surrogate", at);
      }
    }
    return true;
  }

  rapidjson::Document& doc_;
  const rapidjson::MemoryStream& in_;
  std::string_view s_;
  std::vector<bool> open_;  // the open arrays and objects, innermost last; true for an object
  bool afterKey_ = false;   // a member name was read and its value is next
  Fault fault_;
};

bool IsStringError(rapidjson::ParseErrorCode code) {
  return code == rapidjson::kParseErrorStringMissQuotationMark || code == rapidjson::kParseErrorStringEscapeInvalid ||
         code == rapidjson::kParseErrorStringUnicodeEscapeInvalidHex ||
         code == rapidjson::kParseErrorStringUnicodeSurrogateInvalid;
}

// The reason and offset of a fault the reader found, as the text shows it: the reader
// names the backslash of a bad escape, the end of a cut literal, and runs on past a lone
// low surrogate that comes before a later fault in the same string.
Fault Describe(rapidjson::ParseErrorCode code, size_t at, std::string_view s, const Checked& checks) {
  using namespace rapidjson;
  const bool atEnd = at >= s.size();
  if (IsStringError(code)) {
    const size_t quote = OpeningQuote(s, at);
    if (checks.ValueTooDeep()) return {"nesting too deep", quote};
    const size_t lone = LoneLowSurrogate(s, quote + 1, at);
    if (lone != std::string_view::npos) return {"lone surrogate", lone};
  }
  switch (code) {
    case kParseErrorDocumentEmpty: return {atEnd ? "unexpected end of text" : "invalid value", at};
    case kParseErrorDocumentRootNotSingular: return {"unexpected text after the value", at};
    case kParseErrorObjectMissName: return {"expected a member name", at};
    case kParseErrorObjectMissColon: return {"expected ':'", at};
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return {atEnd ? "unexpected end of text" : "expected ',' or '}'", at};
    case kParseErrorArrayMissCommaOrSquareBracket:
      return {atEnd ? "unexpected end of text" : "expected ',' or ']'", at};
    case kParseErrorStringMissQuotationMark:
      return {atEnd ? "unterminated string" : "control character in string", at};  // else a NUL byte
    case kParseErrorStringEscapeInvalid:
      if (s[at] != '\\') return {"control character in string", at};
      if (at + 1 == s.size()) return {"unterminated string", at + 1};
      return {"bad escape", at + 1};
    case kParseErrorStringUnicodeEscapeInvalidHex: {
      size_t bad = HexFaultAt(s, at + 2);
      if (bad == at + 6) bad = HexFaultAt(s, at + 8);  // the second half of a pair
      return {"bad \\u escape", bad};
    }
    case kParseErrorStringUnicodeSurrogateInvalid:  // no low half after a high one, or not a low one
      return {"lone surrogate", s.substr(at + 6, 2) == "\\u" ? at + 12 : at + 6};
    default: break;
  }
  // What is left are faults in a literal or number.
  const size_t start = TokenStart(s, at);
  if (checks.ValueTooDeep()) return {"nesting too deep", start};
  switch (code) {
    case kParseErrorValueInvalid:
      if (start < at && (s[start] == 't' || s[start] == 'f' || s[start] == 'n')) return {"invalid literal", start};
      if (atEnd && (at == 0 || s[at - 1] != '-')) return {"unexpected end of text", at};
      return {"invalid value", at};
    case kParseErrorNumberMissFraction:
    case kParseErrorNumberMissExponent: return {"invalid number", at};
    case kParseErrorNumberTooBig: return {"number out of range", at};
    default: return {"invalid value", at};
  }
}

}  // namespace

Parsed Parse(std::string_view text) {
  Parsed out;
  rapidjson::Document doc;
  rapidjson::MemoryStream in(text.data(), text.size());
  rapidjson::Reader reader;
  Checked checked(doc, in, text);
  auto generate = [&](rapidjson::Document&) {
    return !reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(in, checked).IsError();
  };
  doc.Populate(generate);
  Fault fault = checked.fault();
  if (!fault.what && reader.HasParseError()) {
    fault = Describe(reader.GetParseErrorCode(), reader.GetErrorOffset(), text, checked);
  } else if (!fault.what && in.Tell() != text.size()) {
    fault = {"unexpected text after the value", in.Tell()};  // the reader stops at a NUL byte
  }
  if (fault.what) {
    out.error = fault.what;
    out.offset = fault.at;
  } else {
    out.value = std::move(doc);
  }
  return out;
}

}  // namespace engine::detail::json
