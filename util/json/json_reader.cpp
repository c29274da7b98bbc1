// The reader of JsonTable: one forward scan that never fails on malformed text and
// ignores what it cannot place. Quoted strings are found with a vector search for
// their quote or a backslash; a string that held a backslash is unescaped, `\/`
// included.
#include <emmintrin.h>

#include <vector>

#include "util/json/json_table.h"
#include "util/string_util.h"

namespace zorv::json {
namespace {

enum : uint8_t { kOther, kQuote, kOpen, kClose, kColon, kComma };

struct CharClasses {
  uint8_t c[256] = {};
  constexpr CharClasses() {
    c[static_cast<uint8_t>('"')] = kQuote;
    c[static_cast<uint8_t>('\'')] = kQuote;
    c[static_cast<uint8_t>('{')] = kOpen;
    c[static_cast<uint8_t>('[')] = kOpen;
    c[static_cast<uint8_t>('}')] = kClose;
    c[static_cast<uint8_t>(']')] = kClose;
    c[static_cast<uint8_t>(':')] = kColon;
    c[static_cast<uint8_t>(',')] = kComma;
  }
};
constexpr CharClasses kClasses;

// The first position at or after i holding `quote` or a backslash, or n.
size_t FindQuoteOrBackslash(const char* s, size_t i, size_t n, char quote) {
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8(quote);
  const __m128i b = _mm_set1_epi8('\\');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, b)));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    if (s[i] == quote || s[i] == '\\') return i;
  }
  return n;
}

// Standard JSON escapes a slash as `\/`; the shared unescaping keeps that pair, so
// the reader turns it into a slash first. Pairs are walked from the left, so the
// slash after an escaped backslash (`\\/`) stays a plain slash behind a backslash.
std::string_view DecodeSlashes(std::string_view raw, std::string& buffer) {
  if (raw.find('/') == std::string_view::npos) return raw;
  buffer.clear();
  bool decoded = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] == '/') {
        decoded = true;
      } else {
        buffer += '\\';
      }
    }
    buffer += raw[i];
  }
  return decoded ? std::string_view(buffer) : raw;
}

}  // namespace

class Reader {
 public:
  Reader(JsonTable& root, std::string_view text) : root_(root), text_(text) {}

  void Run() {
    const char* s = text_.data();
    const size_t n = text_.size();
    for (size_t i = 0; i < n; ++i) {
      while (kClasses.c[static_cast<uint8_t>(s[i])] == kOther) {
        if (++i == n) return;
      }
      switch (kClasses.c[static_cast<uint8_t>(s[i])]) {
        case kQuote: {
          const char quote = s[i];
          const size_t start = i + 1;
          size_t j = start;
          bool escaped = false;
          for (;;) {
            j = FindQuoteOrBackslash(s, j, n, quote);
            if (j >= n) return;  // unterminated: the scan ends inside the string
            if (s[j] == quote) break;
            escaped = true;
            j += 2;  // the escaped character never ends the string
            if (j >= n) return;
          }
          const std::string_view raw = text_.substr(start, j - start);
          if (escaped) {
            unescaped_ = util::StringUtil::Unescape(DecodeSlashes(raw, slashes_));
            pendingQuoted_ = unescaped_;
          } else {
            pendingQuoted_ = raw;
          }
          hasQuoted_ = true;
          i = j;
          mark_ = j + 1;
          break;
        }
        case kOpen: {
          if (!current_) {
            current_ = &root_;
          } else {
            stack_.push_back(current_);
            if (stack_.size() > siblingNames_.size()) siblingNames_.resize(stack_.size(), 0);
            Ptr<JsonTable> table = MakeNode<JsonTable>();
            table->ReserveNames(siblingNames_[stack_.size() - 1]);
            JsonTable* raw = table.get();
            if (hasName_) {
              current_->Insert(pendingName_, std::move(table), false);
            } else {
              current_->AppendFast(std::move(table));
            }
            current_ = raw;
          }
          ClearPending();
          mark_ = i + 1;
          break;
        }
        case kColon:
          if (valuesAllowed_ && !hasName_) {
            if (hasQuoted_) {
              if (pendingQuoted_.data() == unescaped_.data()) {
                name_.swap(unescaped_);  // keep it apart from the next unescaped string
                pendingName_ = name_;
              } else {
                pendingName_ = pendingQuoted_;
              }
              hasName_ = true;
            } else if (mark_ < i) {
              pendingName_ = Trim(text_.substr(mark_, i - mark_));
              hasName_ = true;
            }
            hasQuoted_ = false;
            valuesAllowed_ = true;
            mark_ = i + 1;
          }
          break;
        case kComma:
          if (valuesAllowed_) {
            if (!current_) current_ = &root_;
            Store(i);
          }
          ClearPending();
          valuesAllowed_ = true;
          mark_ = i + 1;
          break;
        case kClose:
          if (valuesAllowed_) Store(i);
          if (stack_.empty()) {
            current_ = nullptr;
          } else {
            if (current_) siblingNames_[stack_.size() - 1] = current_->NameCount();
            current_ = stack_.back();
            stack_.pop_back();
          }
          valuesAllowed_ = false;
          ClearPending();
          mark_ = i + 1;
          break;
        default:
          break;
      }
    }
  }

 private:
  void ClearPending() {
    hasName_ = false;
    hasQuoted_ = false;
  }

  // Stores the pending member into the current container; with no container (a
  // closing bracket after the outermost one closed) the member is dropped.
  void Store(size_t i) {
    Ptr<JsonNode> value;
    if (hasQuoted_) {
      value = MakeNode<JsonValue>(pendingQuoted_, true);
    } else if (mark_ < i) {
      value = MakeNode<JsonValue>(Trim(text_.substr(mark_, i - mark_)), false);
    } else if (hasName_) {
      value = MakeNode<JsonValue>(std::nullopt, false);
    } else {
      return;
    }
    if (!current_) return;
    if (hasName_) {
      current_->Insert(pendingName_, std::move(value), false);
    } else {
      current_->AppendFast(std::move(value));
    }
  }

  // Most stretches have nothing to trim; the full test runs only when an end might be
  // white space.
  static std::string_view Trim(std::string_view t) {
    if (!t.empty() && static_cast<uint8_t>(t.front()) - 0x21u < 0x5Fu &&
        static_cast<uint8_t>(t.back()) - 0x21u < 0x5Fu) {
      return t;
    }
    return util::TrimWhiteSpace(t);
  }

  JsonTable& root_;
  std::string_view text_;
  JsonTable* current_ = nullptr;
  std::vector<JsonTable*> stack_;
  std::vector<int32_t> siblingNames_;  // per depth: names of the last table closed there
  // Pending texts point into the text, or into the buffers below when unescaped.
  std::string_view pendingName_;
  bool hasName_ = false;
  std::string_view pendingQuoted_;
  bool hasQuoted_ = false;
  std::string unescaped_;
  std::string slashes_;  // scratch of DecodeSlashes
  std::string name_;
  size_t mark_ = 0;
  bool valuesAllowed_ = true;
};

JsonTable::JsonTable(std::string_view text) : JsonTable() {
  if (!text.empty()) Reader(*this, text).Run();
}

}  // namespace zorv::json
