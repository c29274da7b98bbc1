/*
 * Reads the text in one forward pass over a single cursor, pos_, which the methods move on as they
 * consume bytes. Run starts at the root; Value picks Container, Text or Token by the first
 * character, and Container calls Value again for its children. A failure is stored with its byte,
 * and the false it returns unwinds the whole descent, so Run hands out either a complete tree or
 * an error.
 */
#include "session/data_object_reader.h"

#include <fmt/format.h>

#include "util/string_util.h"

namespace orlith {

namespace {

using Kind = DataJsonNode::Kind;

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Recursive descent; the depth is bounded by kMaxDepth, so the call stack is too.
class Reader {
 public:
  // Keeps only a view, so the text must outlive the reader; the nodes hold their own copies.
  explicit Reader(std::string_view text) : s_(text) {}

  DataJsonRead Run() {
    DataJsonRead out;
    DataJsonNode root;
    Skip();
    if (Value(root, 0)) {
      Skip();
      // For "[1] x" the root ends at byte 3, Skip moves to byte 4, and the leftover x makes the
      // read fail at offset 4.
      if (!AtEnd()) Fail("text after the end of the document");
    }
    if (!error_.empty()) {
      out.error = std::move(error_);
      out.offset = errorAt_;
      return out;
    }
    out.root = std::move(root);
    out.offset = pos_;
    return out;
  }

 private:
  bool Fail(std::string what, size_t at) {
    if (error_.empty()) {
      error_ = std::move(what);
      errorAt_ = at;
    }
    return false;
  }
  bool Fail(std::string what) { return Fail(std::move(what), pos_); }

  bool AtEnd() const { return pos_ >= s_.size(); }
  void Skip() {
    while (!AtEnd()) {
      const size_t w = zorv::util::WhiteSpaceAt(s_, pos_);
      if (w == 0) return;
      pos_ += w;
    }
  }

  bool Value(DataJsonNode& node, int depth) {
    if (AtEnd()) return Fail("a value is missing");
    const char c = s_[pos_];
    // The root container gets depth 1, so with the limit of 1000 a thousand nested containers are
    // read and the next one is refused.
    if (c == '{' || c == '[') return Container(node, depth + 1);
    if (IsQuote(c)) {
      node.kind = Kind::String;
      return Text(node.text);
    }
    return Token(node);
  }

  bool Container(DataJsonNode& node, int depth) {
    if (depth > DataJsonRead::kMaxDepth) {
      return Fail(fmt::format("nesting deeper than {} depth", DataJsonRead::kMaxDepth));
    }
    const bool object = s_[pos_] == '{';
    const char close = object ? '}' : ']';
    node.kind = object ? Kind::Object : Kind::Array;
    ++pos_;
    Skip();
    if (!AtEnd() && s_[pos_] == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      // The reference stays valid while the child is read: this vector grows again only in the
      // next round.
      DataJsonNode& child = node.children.emplace_back();
      if (object) {
        if (AtEnd() || !IsQuote(s_[pos_])) return Fail("a member name in quotes is missing");
        if (!Text(child.name)) return false;
        Skip();
        if (AtEnd() || s_[pos_] != ':') return Fail("a colon is missing after the member name");
        ++pos_;
        Skip();
      }
      if (!Value(child, depth)) return false;
      Skip();
      if (AtEnd()) return Fail(object ? "the object is not closed" : "the array is not closed");
      if (s_[pos_] == close) {
        ++pos_;
        return true;
      }
      if (s_[pos_] != ',') return Fail("a comma is missing");
      // A comma demands another child: "[1,]" then fails in Token with a missing value, and
      // {"a":1,} fails on the member name.
      ++pos_;
      Skip();
    }
  }

  // An unquoted scalar: the run up to a separator or white space.
  bool Token(DataJsonNode& node) {
    const size_t start = pos_;
    while (!AtEnd()) {
      const char c = s_[pos_];
      // A colon does not end a token, so an unquoted 12:30 is one value.
      if (c == ',' || c == ']' || c == '}' || zorv::util::WhiteSpaceAt(s_, pos_) != 0) break;
      if (IsQuote(c) || c == '{' || c == '[') return Fail("a quote or bracket inside an unquoted value");
      ++pos_;
    }
    if (pos_ == start) return Fail("a value is missing");
    node.kind = Kind::Value;
    node.text.assign(s_.substr(start, pos_ - start));
    return true;
  }

  // A quoted text (either quote, as scripts write both), every escape decoded.
  bool Text(std::string& out) {
    // Kept for the error: an unclosed text is reported at its opening quote, not at the end of the
    // input.
    const size_t open = pos_;
    const char quote = s_[pos_++];
    for (;;) {
      // Plain bytes are copied in one run. UTF-8 passes through whole, as no byte of a longer
      // sequence equals a quote or a backslash.
      size_t run = pos_;
      while (run < s_.size() && s_[run] != quote && s_[run] != '\\') ++run;
      out.append(s_.substr(pos_, run - pos_));
      pos_ = run;
      if (AtEnd()) return Fail("the text is not closed", open);
      if (s_[pos_] == quote) {
        ++pos_;
        return true;
      }
      const size_t at = pos_;
      if (pos_ + 1 >= s_.size()) return Fail("the text is not closed", open);
      const char e = s_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!Unicode(out, at)) return false;
          break;
        default: return Fail(fmt::format("an unknown escape \\{}", e), at);
      }
    }
  }

  bool Hex4(uint32_t& v) {
    // Callers keep pos_ within the text, so the subtraction can not wrap. pos_ moves only after
    // all four digits are good.
    if (s_.size() - pos_ < 4) return false;
    v = 0;
    for (size_t i = 0; i < 4; ++i) {
      const char c = s_[pos_ + i];
      uint32_t digit;
      if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
      else return false;
      v = v * 16 + digit;
    }
    pos_ += 4;
    return true;
  }

  // After "\u" (the escape began at `at`): one character, or a surrogate pair joined.
  bool Unicode(std::string& out, size_t at) {
    uint32_t cp = 0;
    if (!Hex4(cp)) return Fail("a \\u escape needs four hex digits", at);
    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone surrogate", at);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low = 0;
      if (s_.substr(pos_, 2) != "\\u") return Fail("a lone surrogate", at);
      pos_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate", at);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    zorv::util::AppendUtf8(out, cp);
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
  size_t errorAt_ = 0;
};

}  // namespace

DataJsonRead ReadDataJson(std::string_view text) { return Reader(text).Run(); }

}  // namespace orlith
