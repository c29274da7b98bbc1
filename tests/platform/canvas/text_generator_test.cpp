/*
 * Lays out short strings with TextGenerator and compares the resulting lines, characters and glyph
 * quads with values worked out from the font itself. Expected widths come from summing the font's
 * advances and expected heights from its line height, so the cases hold no measured pixel
 * constants. A test takes settings from the fixture, changes what it is about, calls Populate, and
 * only then reads the generator's lines, characters or vertices. The preferred-size calls are the
 * exception: they measure a string of their own and leave the populated result as it was.
 */
#include "platform/canvas/text_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/string_util.h"

namespace canvas {
namespace {

using engine::Font;
using engine::FontStyle;
using engine::Ref;
using engine::Vector2;

// The generator under test and the width oracle read the same font object, so an expected width
// and a laid-out width can only differ through the layout.
class TextGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::GetBuiltin("Arial.ttf");
    // A fatal failure in SetUp keeps the test body from running, so the tests use font_ without
    // checking it again.
    ASSERT_TRUE(font_.Live());
  }

  // Pen advance of a plain string on the face, the oracle for widths.
  float Advance(std::string_view s, int32_t size = kSize, FontStyle style = FontStyle::Normal) {
    // The glyphs are requested before they are looked up, because a character whose lookup fails
    // adds nothing and would shorten the sum unnoticed.
    font_->RequestCharactersInTexture(s, size, style);
    float w = 0;
    for (char32_t c : zorv::util::DecodeUtf8(s)) {
      engine::CharacterInfo info;
      // Markup is not parsed here, so a tag would be measured as letters. Tests with tags
      // therefore add up the parts, each with its own size and style.
      if (font_->GetCharacterInfo(c, info, size, style)) w += static_cast<float>(info.advance);
    }
    return w;
  }

  // Zero extents leave both directions unbounded, so a test that passes none gets line breaks from
  // newlines alone.
  TextGenerationSettings Settings(Vector2 extents = {0, 0}) {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = kSize;
    s.generationExtents = extents;
    s.pivot = {0, 1};  // the rectangle hangs down and right from (0, 0)
    return s;
  }

  // Start indices count every character of the source text, tags and newlines included: in
  // "<b>aaa</b> bbb" the second line starts at 11, after 3 + 3 + 4 + 1 characters.
  static std::vector<int32_t> Starts(const TextGenerator& g) {
    std::vector<int32_t> starts;
    for (const UILineInfo& l : g.lines()) starts.push_back(l.startCharIdx);
    return starts;
  }

  static constexpr int32_t kSize = 20;
  Ref<Font> font_;
};

TEST_F(TextGeneratorTest, WrapsBeforeTheWordThatPassesTheEdge) {
  // The full width of two words is the boundary value. At exactly this width the second word
  // stays, and one pixel less sends each word to its own line, at 0, 4 and 8.
  const float twoWords = Advance("aaa aaa");
  struct Case {
    std::string text;
    float width;
    HorizontalWrapMode mode;
    std::vector<int32_t> starts;
  };
  const Case cases[] = {
      {"aaa aaa aaa", twoWords, HorizontalWrapMode::Wrap, {0, 8}},           // fits exactly: kept
      {"aaa aaa aaa", twoWords - 1, HorizontalWrapMode::Wrap, {0, 4, 8}},
      {"aaa aaa aaa", twoWords - 1, HorizontalWrapMode::Overflow, {0}},
      {"aaa aaa aaa", 0, HorizontalWrapMode::Wrap, {0}},                     // 0: unbounded
      {"aaa    aaa", Advance("aaa") + 1, HorizontalWrapMode::Wrap, {0, 7}},  // spaces hang past the edge
      {"abcdefgh", Advance("abc") + 0.5f, HorizontalWrapMode::Wrap, {0, 3, 6}},  // a long word breaks
      {"a\nb\n\nc", 0, HorizontalWrapMode::Wrap, {0, 2, 4, 5}},
      {"ab\n", 0, HorizontalWrapMode::Wrap, {0, 3}},                          // a last empty line
      {"<b>aaa</b> bbb", Advance("aaa", kSize, FontStyle::Bold) + Advance(" bbb") - 1,
       HorizontalWrapMode::Wrap, {0, 11}},                                    // tags take no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
    // A new generator for each case keeps the layout of the previous one from deciding the result.
    TextGenerator g;
    TextGenerationSettings s = Settings({c.width, 0});
    s.horizontalOverflow = c.mode;
    ASSERT_TRUE(g.Populate(c.text, s));
    EXPECT_EQ(Starts(g), c.starts);
  }
}

TEST_F(TextGeneratorTest, DrawsFourVerticesPerVisibleGlyph) {
  struct Case {
    std::string text;
    bool rich;
    int quads;
  };
  // When a tag is not taken as markup, each of its characters is drawn: "<b>a</b>" with markup off
  // gives 3 + 1 + 4 = 8 quads, and so does the unknown "<u>" pair.
  const Case cases[] = {
      {"abc", true, 3},
      {"a b", true, 2},                  // a space takes room, draws nothing
      {"<b>a</b>", true, 1},             // tags draw nothing
      {"<b>a</b>", false, 8},            // unless markup is off
      {"<u>a</u>", true, 8},             // an unknown tag is text
      {"", true, 0},
      {"\n\n", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextGenerator g;
    TextGenerationSettings s = Settings();
    s.richText = c.rich;
    ASSERT_TRUE(g.Populate(c.text, s));
    EXPECT_EQ(g.vertexCount(), 4 * c.quads);
  }
}

TEST_F(TextGeneratorTest, GlyphQuadsSitOnTheBaselineWithTheGlyphsOwnBox) {
  TextGenerator g;
  ASSERT_TRUE(g.Populate("Ty", Settings()));
  // Two glyphs of four vertices each; this must hold before v[4] and v[6] are read below.
  ASSERT_EQ(g.vertexCount(), 8);
  // The pivot puts the top of the rectangle at y = 0 and y grows upward, so the first baseline
  // lies one ascent below zero.
  const float baseline = -static_cast<float>(font_->ascent(kSize));
  engine::CharacterInfo t, y;
  // The lookups come after Populate, which has requested both glyphs at this size; nothing here
  // requests them itself.
  ASSERT_TRUE(font_->GetCharacterInfo('T', t, kSize));
  ASSERT_TRUE(font_->GetCharacterInfo('y', y, kSize));
  const auto& v = g.verts();
  // Top-left, top-right, bottom-right, bottom-left.
  EXPECT_FLOAT_EQ(v[0].position.x, static_cast<float>(t.minX));
  EXPECT_FLOAT_EQ(v[0].position.y, baseline + static_cast<float>(t.maxY));
  EXPECT_FLOAT_EQ(v[2].position.x, static_cast<float>(t.maxX));
  EXPECT_FLOAT_EQ(v[2].position.y, baseline + static_cast<float>(t.minY));
  // Vertex 4 is the top-left corner of the second glyph. Its pen stands at the advance of 'T', not
  // at the right edge of the T's box.
  EXPECT_FLOAT_EQ(v[4].position.x, static_cast<float>(t.advance + y.minX));
  EXPECT_LT(v[6].position.y, baseline);  // the descender goes below
  EXPECT_EQ(v[0].uv0.x, t.uvTopLeft.x);
  EXPECT_EQ(v[0].uv0.y, t.uvTopLeft.y);
  EXPECT_EQ(v[2].uv0.x, t.uvBottomRight.x);
  EXPECT_EQ(v[2].uv0.y, t.uvBottomRight.y);
}

TEST_F(TextGeneratorTest, TagsPickTheGlyphsSizeStyleAndColour) {
  TextGenerator g;
  TextGenerationSettings s = Settings();
  // The base colour is blue, so the first glyph shows that the settings apply outside the tags and
  // the second that the tag replaces them, alpha included (hex 80 is 128).
  s.color = engine::Color(0, 0, 1, 1);
  ASSERT_TRUE(g.Populate("a<size=40><color=#ff000080><i>a</i></color></size>", s));
  ASSERT_EQ(g.vertexCount(), 8);
  EXPECT_EQ(g.verts()[0].color, engine::Color32(0, 0, 255, 255));
  EXPECT_EQ(g.verts()[4].color, engine::Color32(255, 0, 0, 128));
  engine::CharacterInfo big;
  ASSERT_TRUE(font_->GetCharacterInfo('a', big, 40, FontStyle::Italic));
  // Top-right minus top-left is the quad's width, which must match the glyph fetched at size 40 in
  // italic and not a stretched one of size 20.
  EXPECT_FLOAT_EQ(g.verts()[5].position.x - g.verts()[4].position.x, static_cast<float>(big.maxX - big.minX));
  // The line is as tall as its tallest character.
  ASSERT_EQ(g.lineCount(), 1);
  EXPECT_EQ(g.lines()[0].height, font_->lineHeight(40));
  EXPECT_FLOAT_EQ(g.GetPreferredWidth("a<size=40><i>a</i></size>", s),
                  Advance("a") + Advance("a", 40, FontStyle::Italic));
}

TEST_F(TextGeneratorTest, TruncatesLinesPastTheBottom) {
  const float line = static_cast<float>(font_->lineHeight(kSize));
  struct Case {
    float height;
    VerticalWrapMode mode;
    float spacing;
    int lines;
    int characters;
  };
  // The counts follow the kept lines: "a\nb\nc" has 5 characters, two lines keep "a\nb\n", which
  // is 4, and one line keeps "a\n", which is 2. At spacing 1.5 the second line would start 1.5
  // lines down and end beyond the 2 available.
  const Case cases[] = {
      {2 * line, VerticalWrapMode::Truncate, 1, 2, 4},       // exactly two lines fit
      {2 * line - 1, VerticalWrapMode::Truncate, 1, 1, 2},
      {2 * line - 1, VerticalWrapMode::Overflow, 1, 3, 5},
      {0, VerticalWrapMode::Truncate, 1, 3, 5},               // 0: unbounded
      {line - 1, VerticalWrapMode::Truncate, 1, 0, 0},        // not even one
      {2 * line, VerticalWrapMode::Truncate, 1.5f, 1, 2},     // spacing counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " spacing " << c.spacing);
    TextGenerator g;
    TextGenerationSettings s = Settings({100, c.height});
    s.verticalOverflow = c.mode;
    s.lineSpacing = c.spacing;
    ASSERT_TRUE(g.Populate("a\nb\nc", s));
    EXPECT_EQ(g.lineCount(), c.lines);
    EXPECT_EQ(g.characterCount(), c.characters);
    // Each line has one visible letter and the newlines draw nothing, so a dropped line must also
    // take its quad with it.
    EXPECT_EQ(g.vertexCount(), 4 * c.lines);
  }
}

TEST_F(TextGeneratorTest, AlignsLinesAcrossAndTheBlockDown) {
  const float width = Advance("ab"), line = static_cast<float>(font_->lineHeight(kSize));
  // The anchor's number is read as a 3 by 3 grid: the remainder by 3 is the column and the
  // quotient the row. Anchor 5 is thus column 2, right, and row 1, middle.
  for (int anchor = 0; anchor < 9; ++anchor) {
    SCOPED_TRACE(anchor);
    TextGenerator g;
    TextGenerationSettings s = Settings({100, 60});
    s.pivot = {0.5f, 0.5f};
    s.textAnchor = static_cast<TextAnchor>(anchor);
    s.updateBounds = true;
    ASSERT_TRUE(g.Populate("ab", s));
    // With a centred pivot the 100 by 60 rectangle spans -50 to 50 across and -30 to 30 up, which
    // gives the edges used in both tables.
    const float x[] = {-50, -50 + (100 - width) / 2, 50 - width};
    const float top[] = {30, 30 - (60 - line) / 2, -30 + line};
    engine::Rect box = g.rectExtents();
    EXPECT_FLOAT_EQ(box.x, x[anchor % 3]);
    EXPECT_FLOAT_EQ(box.yMax(), top[anchor / 3]);
    // The extents span pen advances and the full line height, not the inked boxes of the glyphs.
    EXPECT_FLOAT_EQ(box.width, width);
    EXPECT_FLOAT_EQ(box.height, line);
    ASSERT_EQ(g.lineCount(), 1);
    EXPECT_FLOAT_EQ(g.lines()[0].topY, top[anchor / 3]);
    EXPECT_FLOAT_EQ(g.characters()[1].cursorPos.x, x[anchor % 3] + Advance("a"));
  }
}

TEST_F(TextGeneratorTest, EachLineAlignsOnItsOwnWithoutTrailingSpaces) {
  TextGenerator g;
  TextGenerationSettings s = Settings({100, 0});
  s.textAnchor = TextAnchor::UpperRight;
  ASSERT_TRUE(g.Populate("a   \nbbbb", s));
  ASSERT_EQ(g.lineCount(), 2);
  // The pen of 'a' stands one advance from the right edge, so the three spaces after it were left
  // out of the line's width.
  EXPECT_FLOAT_EQ(g.characters()[0].cursorPos.x, 100 - Advance("a"));
  // Index 5 is the first 'b', after the 'a', three spaces and the newline.
  EXPECT_FLOAT_EQ(g.characters()[5].cursorPos.x, 100 - Advance("bbbb"));
}

TEST_F(TextGeneratorTest, PreferredSizesMeasureWithoutTouchingTheResult) {
  const float line = static_cast<float>(font_->lineHeight(kSize));
  TextGenerator g;
  TextGenerationSettings s = Settings({Advance("aaa") + 1, 0});
  ASSERT_TRUE(g.Populate("x", s));
  // The preferred width ignores the narrow extents and is that of the widest line between
  // newlines.
  EXPECT_FLOAT_EQ(g.GetPreferredWidth("aaa aaa\nc", s), Advance("aaa aaa"));
  // At the settings' width the first line wraps: three lines.
  EXPECT_FLOAT_EQ(g.GetPreferredHeight("aaa aaa\nc", s), 3 * line);
  s.lineSpacing = 2;
  // Two lines at spacing 2 measure 4 line heights, so the factor applies to the last line as well.
  EXPECT_FLOAT_EQ(g.GetPreferredHeight("a\nb", s), 4 * line);
  EXPECT_EQ(g.vertexCount(), 4);  // still the "x"
  // Twice the scale: twice the pixels.
  s.scaleFactor = 2;
  // The result is in scaled pixels and is not divided back by the scale factor.
  EXPECT_FLOAT_EQ(g.GetPreferredWidth("ab", s), Advance("ab", 2 * kSize));
}

TEST_F(TextGeneratorTest, WithoutAFontNothingIsGenerated) {
  TextGenerator g;
  TextGenerationSettings s = Settings();
  s.font = nullptr;
  // Besides returning false, a failed call must leave empty, readable results.
  EXPECT_FALSE(g.Populate("abc", s));
  EXPECT_EQ(g.vertexCount(), 0);
  EXPECT_EQ(g.lineCount(), 0);
  EXPECT_EQ(g.GetPreferredWidth("abc", s), 0);
}

TEST_F(TextGeneratorTest, KeepsItsLayoutUntilSomethingChanges) {
  TextGenerator g;
  TextGenerationSettings s = Settings();
  ASSERT_TRUE(g.Populate("ab", s));
  // Vertex 4 belongs to 'b', whose position includes the advance of 'a', so it moves right when
  // the size doubles.
  const float x = g.verts()[4].position.x;
  s.fontSize = 2 * kSize;
  // Same text, other settings: a layout kept by comparing the text alone would fail here.
  ASSERT_TRUE(g.Populate("ab", s));
  EXPECT_GT(g.verts()[4].position.x, x);
  ASSERT_TRUE(g.Populate("a", s));
  EXPECT_EQ(g.vertexCount(), 4);
}

}  // namespace
}  // namespace canvas
