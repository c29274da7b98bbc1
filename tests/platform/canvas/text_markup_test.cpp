#include "platform/canvas/text_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/string_util.h"

namespace canvas {
namespace {

using engine::Color32;

// The characters that take room, as UTF-8.
std::string Shown(const std::vector<MarkupChar>& chars) {
  std::string out;
  for (const MarkupChar& m : chars)
    if (!m.tag) zorv::util::AppendUtf8(out, static_cast<uint32_t>(m.c));
  return out;
}

// The style of the first shown character equal to c.
const MarkupChar* Find(const std::vector<MarkupChar>& chars, char32_t c) {
  for (const MarkupChar& m : chars)
    if (!m.tag && m.c == c) return &m;
  return nullptr;
}

TEST(TextMarkup, TagsStyleTheCharactersTheyEnclose) {
  struct Case {
    std::u32string text;
    std::string shown;
    bool bold, italic;
    int32_t size;
    bool hasColor;
    Color32 color;
  };
  const Case cases[] = {
      {U"a<b>x</b>c", "axc", true, false, 0, false, {}},
      {U"<i>x</i>", "x", false, true, 0, false, {}},
      {U"<size=20>x</size>", "x", false, false, 20, false, {}},
      {U"<color=#ff000080>x</color>", "x", false, false, 0, true, {255, 0, 0, 128}},
      {U"<color=#00Ff00>x</color>", "x", false, false, 0, true, {0, 255, 0, 255}},
      {U"<b><i><size=9>x</size></i></b>", "x", true, true, 9, false, {}},
      // The inner tag wins while it is open.
      {U"<size=8><size=30>x</size>y</size>", "xy", false, false, 30, false, {}},
      // A closing tag that is not the innermost stays text; so does what it leaves open.
      {U"<b><i>x</b></i>", "<b>x</b>", false, true, 0, false, {}},
      // A '<' that another '<' follows is text; the second one may start a tag.
      {U"<<b>x</b>", "<x", true, false, 0, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<MarkupChar> chars = ParseMarkup(c.text);
    SCOPED_TRACE(Shown(chars));
    ASSERT_EQ(chars.size(), c.text.size());
    EXPECT_EQ(Shown(chars), c.shown);
    const MarkupChar* x = Find(chars, U'x');
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->bold, c.bold);
    EXPECT_EQ(x->italic, c.italic);
    EXPECT_EQ(x->size, c.size);
    EXPECT_EQ(x->hasColor, c.hasColor);
    if (c.hasColor) {
      EXPECT_EQ(x->color, c.color);
    }
  }
}

TEST(TextMarkup, BadMarkupIsDrawnAsWritten) {
  const std::u32string cases[] = {
      U"<b>x",                     // never closed
      U"x</b>",                    // closes nothing
      U"<u>x</u>",                 // unknown
      U"<B>x</B>",                 // tags are lower case
      U"<size=0>x</size>",         // not a size
      U"<size=12345>x</size>",     // too many digits
      U"<size=-3>x</size>",        // sign
      U"<size=>x</size>",          // empty
      U"<color=red>x</color>",     // names are not colours
      U"<color=#ff00>x</color>",   // too short
      U"<color=#gg0000>x</color>", // not hex
      U"<b x</b>",                 // no '>' before the next '<'
      U"<b>x</i>",                 // a different kind
      U"<",
      U">x<",
  };
  for (const std::u32string& text : cases) {
    std::vector<MarkupChar> chars = ParseMarkup(text);
    std::string written;
    for (char32_t c : text) zorv::util::AppendUtf8(written, static_cast<uint32_t>(c));
    SCOPED_TRACE(written);
    EXPECT_EQ(Shown(chars), written);
    for (const MarkupChar& m : chars) {
      EXPECT_FALSE(m.bold || m.italic || m.hasColor || m.size != 0);
    }
  }
}

TEST(TextMarkup, EmptyPairsTakeNoRoom) {
  EXPECT_EQ(Shown(ParseMarkup(U"<b></b><size=3></size>")), "");
  EXPECT_TRUE(ParseMarkup(U"").empty());
}

}  // namespace
}  // namespace canvas
