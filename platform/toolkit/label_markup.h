// platform/toolkit/label_markup.h
#pragma once
// The label's markup: [RRGGBB] starts a colour (hex, either case), [-] returns to
// the colour before it, [url=...] and [/url] mark a link. None of them is drawn.
// Anything else in brackets is ordinary text. Pure functions, any thread; the
// parser is total over any bytes (malformed UTF-8 reads as U+FFFD per byte).

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/color.h"

namespace toolkit {

struct MarkedChar {
  char32_t c = 0;
  int32_t index = 0;  // character (code point) index in the raw text
  engine::Color32 color;
  int32_t link = -1;  // which link it is in, -1 none
};

struct MarkedText {
  std::vector<MarkedChar> chars;
  std::vector<std::string> links;  // the url of each link
};

namespace detail {

inline int MarkupHex(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Whether `s` has the ASCII text `what` at `at`.
template <class View>
bool MarkupAt(View s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k) {
    if (static_cast<char32_t>(s[at + k]) != static_cast<char32_t>(what[k])) return false;
  }
  return true;
}

}  // namespace detail

// The parse over code points: a decoded text, or an ASCII text as it stands (its
// bytes are its code points), read one drawn character at a time, so a layout does
// its per-character work as the text is read, with no list between. Each link's url
// is appended to `links` as its tag is read. The text and `links` must outlive it.
template <class View>
class MarkupReader {
 public:
  MarkupReader(View text, bool markup, engine::Color32 base, std::vector<std::string>& links)
      : text_(text), links_(&links), markup_(markup), base_(base), colour_(base) {
    colours_.clear();
  }

  // The next drawn character; false at the end.
  [[gnu::always_inline]] bool Next(MarkedChar& out) {
    while (at_ < text_.size()) {
      const auto c = static_cast<char32_t>(text_[at_]);
      if (c == '[' && markup_) {
        const Tag tag = ReadTag(text_, at_, colour_, link_, base_, *links_);
        if (tag.length > 0) {
          Apply(tag);
          continue;
        }
      }
      out.c = c;
      out.index = static_cast<int32_t>(at_);
      out.color = colour_;
      out.link = link_;
      ++at_;
      return true;
    }
    return false;
  }
  // A run of drawn characters of one colour and link: [begin, end) of the text. A
  // run ends before the next '[' (which may open a tag) or at the end.
  struct Run {
    size_t begin = 0, end = 0;
    engine::Color32 colour;
    int32_t link = -1;
  };
  // The next run, its tags read first; false at the end. Runs and Next do not mix.
  bool NextRun(Run& run) {
    while (at_ < text_.size()) {
      if (markup_ && static_cast<char32_t>(text_[at_]) == '[') {
        const Tag tag = ReadTag(text_, at_, colour_, link_, base_, *links_);
        if (tag.length > 0) {
          Apply(tag);
          continue;
        }
      }
      size_t end = text_.size();
      if (markup_) {
        const size_t open = text_.find(static_cast<typename View::value_type>('['), at_ + 1);
        if (open != View::npos) end = open;
      }
      run.begin = at_;
      run.end = end;
      run.colour = colour_;
      run.link = link_;
      at_ = end;
      return true;
    }
    return false;
  }

  // Whether a tag was read so far, and whether one set a colour other than the base.
  bool tagged() const { return tagged_; }
  bool recoloured() const { return recoloured_; }

 private:
  // A tag read at `at`: its length (0: ordinary text) and the colour and link after it.
  struct Tag {
    size_t length = 0;
    engine::Color32 colour;
    int32_t link = -1;
  };
  void Apply(const Tag& tag) {
    at_ += tag.length;
    colour_ = tag.colour;
    link_ = tag.link;
    tagged_ = true;
    recoloured_ = recoloured_ || std::bit_cast<uint32_t>(colour_) != std::bit_cast<uint32_t>(base_);
  }
  // Out of line and given the state by value, so the reader's own state stays in
  // registers while it reads ordinary text.
  [[gnu::noinline]] static Tag ReadTag(View s, size_t i, engine::Color32 colour, int32_t link, engine::Color32 base,
                                       std::vector<std::string>& links) {
    if (detail::MarkupAt(s, i, "[-]")) {
      if (!colours_.empty()) {
        colour = colours_.back();
        colours_.pop_back();
      }
      return {3, colour, link};
    }
    if (detail::MarkupAt(s, i, "[/url]")) return {6, colour, -1};
    if (detail::MarkupAt(s, i, "[url=")) {
      size_t close = i + 5;
      while (close < s.size() && static_cast<char32_t>(s[close]) != ']') ++close;
      if (close < s.size()) {
        std::string url;
        for (size_t k = i + 5; k < close; ++k) {
          const auto u = static_cast<char32_t>(s[k]);
          if (u < 0x80) url.push_back(static_cast<char>(u));  // links are ASCII addresses
        }
        links.push_back(std::move(url));
        return {close + 1 - i, colour, static_cast<int32_t>(links.size()) - 1};
      }
    }
    if (s.size() - i >= 8 && static_cast<char32_t>(s[i + 7]) == ']') {
      int v[6];
      bool hex = true;
      for (int k = 0; k < 6 && hex; ++k) {
        hex = (v[k] = detail::MarkupHex(static_cast<char32_t>(s[i + 1 + static_cast<size_t>(k)]))) >= 0;
      }
      if (hex) {
        colours_.push_back(colour);
        return {8,
                engine::Color32(static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
                                static_cast<uint8_t>(v[4] * 16 + v[5]), base.a),
                link};
      }
    }
    return {};
  }

  // The colours open before the current one, lent from reader to reader, per thread.
  static inline thread_local std::vector<engine::Color32> colours_;
  View text_;
  std::vector<std::string>* links_;
  size_t at_ = 0;
  bool markup_;
  engine::Color32 base_, colour_;
  int32_t link_ = -1;
  bool tagged_ = false, recoloured_ = false;
};

// Decodes `text`; with `markup` false every character is drawn. `base` is the
// colour outside any colour tag.
MarkedText ParseMarkup(std::string_view text, bool markup, engine::Color32 base);
// The same into `out`, keeping its storage, so a layout each frame allocates nothing.
void ParseMarkupInto(std::string_view text, bool markup, engine::Color32 base, MarkedText& out);

// Whether every byte is below 0x80: such a text is its own code points.
bool IsAscii(std::string_view text);

// The code points of UTF-8 text (malformed bytes read as U+FFFD, one each).
std::u32string DecodeText(std::string_view text);
void DecodeTextInto(std::string_view text, std::u32string& out);

}  // namespace toolkit
