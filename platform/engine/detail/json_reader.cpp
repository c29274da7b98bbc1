/*
 * Turns JSON text into a tree of nodes by recursive descent. The read functions share one cursor
 * and one error slot: a value reader starts with the cursor on the first character and leaves it
 * just past the last. After a fault it returns false, which travels straight up through its
 * callers, so parsing ends at the first fault. The entry point then hands out either the tree or
 * the fault, never both.
 */
#include "platform/engine/detail/json_reader.h"

#include "util/string_util.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace engine::detail::json {

// A linear scan; a node that is no object has no members and gives null. The pointer leads into
// the member list, so it dies when that list grows.
const Node* Node::Find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

namespace {

// Holds only a view, so the text must outlive the reader. Cursor and error are never reset: one
// reader serves one Run.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Parsed Run() {
    Parsed out;
    Node root;
    SkipSpace();
    if (ReadValue(root, 0)) {
      SkipSpace();
      // Space is skipped first so that the offset names the stray character: "1 2" fails at byte
      // 2, not 1.
      if (pos_ != s_.size()) Fail("unexpected text after the value");
    }
    if (error_.empty()) {
      out.value = std::move(root);
    } else {
      out.error = error_;
      out.offset = errorAt_;
    }
    return out;
  }

 private:
  // Records the cursor as the fault's offset, so callers move it to the offending byte beforehand.
  // It returns false so that a caller can fail and leave in one statement.
  bool Fail(const char* what) {
    if (error_.empty()) {
      error_ = what;
      errorAt_ = pos_;
    }
    return false;
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool Literal(std::string_view word) {
    // substr clamps at the end of the text, so a cut-off "tr" simply compares unequal.
    if (s_.substr(pos_, word.size()) != word) return Fail("invalid literal");
    pos_ += word.size();
    return true;
  }

  bool ReadValue(Node& out, int depth) {
    // The outermost value has depth 0, so one inside 200 arrays still passes and one inside 201
    // fails. The limit also bounds the recursion, and with it the stack.
    if (depth > kMaxDepth) return Fail("nesting too deep");
    if (pos_ >= s_.size()) return Fail("unexpected end of text");
    switch (s_[pos_]) {
      case '{': return ReadObject(out, depth);
      case '[': return ReadArray(out, depth);
      case '"': out.kind = Node::Kind::String; return ReadString(out.text);
      case 't': out.kind = Node::Kind::Bool; out.boolean = true; return Literal("true");
      case 'f': out.kind = Node::Kind::Bool; out.boolean = false; return Literal("false");
      case 'n': out.kind = Node::Kind::Null; return Literal("null");
      default: return ReadNumber(out);
    }
  }

  bool ReadObject(Node& out, int depth) {
    out.kind = Node::Kind::Object;
    ++pos_;
    SkipSpace();
    // The empty object is settled here because the loop demands a name on every pass. That is also
    // what refuses {"a":1,}: after the comma, '}' is no quote.
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a member name");
      std::string key;
      if (!ReadString(key)) return false;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected ':'");
      ++pos_;
      SkipSpace();
      Node value;
      if (!ReadValue(value, depth + 1)) return false;
      out.members.push_back(Member{std::move(key), std::move(value)});
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("unexpected end of text");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  bool ReadArray(Node& out, int depth) {
    out.kind = Node::Kind::Array;
    ++pos_;
    SkipSpace();
    // As with objects, only an empty array may close here; in [1,] the ']' reaches ReadValue and
    // fails as a value.
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      Node value;
      if (!ReadValue(value, depth + 1)) return false;
      out.items.push_back(std::move(value));
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("unexpected end of text");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  bool Hex4(uint32_t& out) {
    if (pos_ + 4 > s_.size()) return Fail("bad \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        // Steps back so that the offset names the bad digit itself.
        --pos_;
        return Fail("bad \\u escape");
      }
    }
    return true;
  }

  bool ReadString(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated string");
      // Where char is signed, bytes from 0x80 up would be negative without this cast and be
      // refused as control characters.
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in string");
      if (c != '\\') {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      if (++pos_ >= s_.size()) return Fail("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (s_.substr(pos_, 2) != "\\u") return Fail("lone surrogate");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
            // Joins the pair's two 10-bit halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return Fail("lone surrogate");
          }
          zorv::util::AppendUtf8(out, cp);
          break;
        }
        default: --pos_; return Fail("bad escape");
      }
    }
  }

  bool ReadNumber(Node& out) {
    size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    auto digits = [&] {
      size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (pos_ >= s_.size() || !(s_[pos_] >= '0' && s_[pos_] <= '9')) return Fail("invalid value");
    // A leading zero ends the whole part, so in "01" the 1 is left over and the caller refuses it.
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      digits();
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return Fail("invalid number");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (digits() == 0) return Fail("invalid number");
    }
    double v = 0;
    auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, v);
    if (ec != std::errc() || end != s_.data() + pos_ || !std::isfinite(v)) {
      // Back to the number's first character, so the offset does not point past it.
      pos_ = start;
      return Fail("number out of range");
    }
    out.kind = Node::Kind::Number;
    out.number = v;
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
  size_t errorAt_ = 0;
};

}  // namespace

Parsed Parse(std::string_view text) { return Reader(text).Run(); }

}  // namespace engine::detail::json
