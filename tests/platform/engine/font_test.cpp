#include "platform/engine/font.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/support/alloc_counter.h"

namespace engine {
namespace {

// The darkest texture pixel inside a glyph's corners.
int MaxInkInside(const Font& font, const CharacterInfo& info) {
  const int w = font.textureWidth(), h = font.textureHeight();
  int x0 = static_cast<int>(info.uvTopLeft.x * w), x1 = static_cast<int>(info.uvTopRight.x * w);
  int y0 = static_cast<int>((1 - info.uvTopLeft.y) * h), y1 = static_cast<int>((1 - info.uvBottomLeft.y) * h);
  int ink = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ink = std::max<int>(ink, font.textureAlpha()[y * w + x]);
  }
  return ink;
}

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Load(kDejaVu);  // a fresh font: no glyphs requested yet
    ASSERT_TRUE(font_.Live()) << "fonts-dejavu-core must be installed";
  }
  Ref<Font> font_;
};

TEST_F(FontTest, GlyphPresenceAndMetrics) {
  EXPECT_TRUE(font_->HasCharacter(U'A'));
  EXPECT_TRUE(font_->HasCharacter(U'é'));
  EXPECT_FALSE(font_->HasCharacter(U'\uE000'));  // private use
  Ref<Font> arial = Font::GetBuiltin("Arial.ttf");
  ASSERT_TRUE(arial.Live());
  EXPECT_EQ(Font::GetBuiltin("Arial.ttf").Raw(), arial.Raw());
  EXPECT_TRUE(arial->HasCharacter(U'A'));

  CharacterInfo info;
  EXPECT_FALSE(font_->GetCharacterInfo(U'A', info, 32));  // not requested yet
  font_->RequestCharactersInTexture("A g\uE000", 32);
  ASSERT_TRUE(font_->GetCharacterInfo(U'A', info, 32));
  EXPECT_EQ(info.index, 'A');
  EXPECT_EQ(info.size, 32);
  EXPECT_GT(info.advance, 0);
  EXPECT_LT(info.minX, info.maxX);
  EXPECT_EQ(info.minY, 0);  // 'A' stands on the baseline
  EXPECT_GT(info.maxY, 16);
  EXPECT_LT(info.maxY, 32);
  EXPECT_FALSE(font_->GetCharacterInfo(U'\uE000', info, 32));
  EXPECT_FALSE(font_->GetCharacterInfo(U'A', info, 33));  // another size

  CharacterInfo g;
  ASSERT_TRUE(font_->GetCharacterInfo(U'g', g, 32));
  EXPECT_LT(g.minY, 0);  // the descender goes below the baseline

  CharacterInfo space;
  ASSERT_TRUE(font_->GetCharacterInfo(U' ', space, 32));
  EXPECT_GT(space.advance, 0);
  EXPECT_EQ(space.minX, space.maxX);

  CharacterInfo bold;
  font_->RequestCharactersInTexture("A", 32, FontStyle::Bold);
  ASSERT_TRUE(font_->GetCharacterInfo(U'A', bold, 32, FontStyle::Bold));
  EXPECT_GT(bold.maxX - bold.minX, info.maxX - info.minX);

  EXPECT_GT(font_->lineHeight(32), font_->ascent(32));
  EXPECT_GT(font_->ascent(32), 20);
  // The pair agrees with the two single reads, the size's first read and later ones.
  for (int32_t size : {32, 17, 32}) {
    const Font::LineMetrics both = font_->lineMetrics(size);
    EXPECT_EQ(both.ascent, font_->ascent(size)) << size;
    EXPECT_EQ(both.lineHeight, font_->lineHeight(size)) << size;
  }
}

TEST_F(FontTest, TextureCornersCoverTheGlyphPixels) {
  font_->RequestCharactersInTexture("W", 40);
  CharacterInfo info;
  ASSERT_TRUE(font_->GetCharacterInfo(U'W', info, 40));
  EXPECT_EQ(info.uvTopLeft.x, info.uvBottomLeft.x);
  EXPECT_EQ(info.uvTopRight.x, info.uvBottomRight.x);
  EXPECT_GT(info.uvTopLeft.y, info.uvBottomLeft.y);  // v grows upwards
  const int w = font_->textureWidth(), h = font_->textureHeight();
  EXPECT_FLOAT_EQ((info.uvTopRight.x - info.uvTopLeft.x) * w, static_cast<float>(info.maxX - info.minX));
  EXPECT_FLOAT_EQ((info.uvTopLeft.y - info.uvBottomLeft.y) * h, static_cast<float>(info.maxY - info.minY));
  EXPECT_GT(MaxInkInside(*font_, info), 200);
}

TEST_F(FontTest, GrowingTheTextureMovesGlyphsAndRaisesRebuilt) {
  Ref<Font> font = font_;
  int rebuilt = 0;
  int id = Font::textureRebuilt().Add([&](Ref<Font> f) {
    if (f.Raw() == font.Raw()) ++rebuilt;
  });
  font->RequestCharactersInTexture("a", 24);
  EXPECT_EQ(rebuilt, 0);
  int before = font->textureWidth() * font->textureHeight();
  for (int size = 40; size < 120; size += 8) font->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ", size);
  Font::textureRebuilt().Remove(id);
  EXPECT_GT(font->textureWidth() * font->textureHeight(), before);
  EXPECT_GE(rebuilt, 1);
  CharacterInfo a;
  ASSERT_TRUE(font->GetCharacterInfo(U'a', a, 24));  // still there after the moves
  EXPECT_GT(MaxInkInside(*font, a), 200);
}

TEST_F(FontTest, RequestingKnownGlyphsAllocatesNothing) {
  // Text layouts ask for their glyphs on every relayout; once known that must be free.
  const char* text = "Gold 12345 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  font_->RequestCharactersInTexture(text, 20);
  const int64_t before = orlith::test::Allocations();
  for (int n = 0; n < 10; ++n) font_->RequestCharactersInTexture(text, 20);
  EXPECT_EQ(orlith::test::Allocations() - before, 0);
  CharacterInfo euro;
  EXPECT_TRUE(font_->GetCharacterInfo(U'\u20AC', euro, 20));
}

TEST_F(FontTest, AFullTextureKeepsOnlyTheLatestRequestAndForgetsTheRest) {
  // Small glyphs first, low and high code points; then one request of glyphs too
  // large for the biggest texture. Whatever was dropped is no longer found, through
  // either look-up, and what is kept reads as before.
  font_->RequestCharactersInTexture("ab\xE2\x82\xAC", 24);
  ASSERT_NE(font_->FindCharacter(U'a', 24), nullptr);
  ASSERT_NE(font_->FindCharacter(U'\u20AC', 24), nullptr);
  const std::string big = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  font_->RequestCharactersInTexture(big, Font::kMaxPixelSize);
  CharacterInfo info;
  EXPECT_FALSE(font_->GetCharacterInfo(U'a', info, 24));
  EXPECT_EQ(font_->FindCharacter(U'b', 24), nullptr);
  EXPECT_EQ(font_->FindCharacter(U'\u20AC', 24), nullptr);
  int kept = 0;
  for (char c : big) {
    const CharacterInfo* found = font_->FindCharacter(static_cast<char32_t>(c), Font::kMaxPixelSize);
    if (!found) continue;
    ++kept;
    ASSERT_TRUE(font_->GetCharacterInfo(static_cast<char32_t>(c), info, Font::kMaxPixelSize));
    EXPECT_EQ(info.index, c);
    EXPECT_EQ(info.uvTopLeft, found->uvTopLeft);
  }
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, static_cast<int>(big.size()));
  EXPECT_EQ(font_->FindCharacter(U'9', Font::kMaxPixelSize), nullptr);  // the last ones go first
  // The dropped glyphs come back on request.
  font_->RequestCharactersInTexture("a", 24);
  EXPECT_NE(font_->FindCharacter(U'a', 24), nullptr);
}

// The flat table of low code points answers as the look-up does, entry by entry, at
// every size and style asked, through requests, a growth that moves every glyph and
// a full texture that drops glyphs; before any request of a size it is absent.
TEST_F(FontTest, TheLowGlyphTableAgreesWithTheLookUp) {
  EXPECT_EQ(font_->LowGlyphs(20), nullptr);
  struct Step {
    const char* text;
    int32_t size;
    FontStyle style;
  };
  const Step steps[] = {
      {"Gold 12345 \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", 20, FontStyle::Normal},
      {"abc", 20, FontStyle::Italic},
      {"xyz\xC3\xBF", 0, FontStyle::Normal},  // size 0: the default size
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 96, FontStyle::Normal},  // the texture grows
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", Font::kMaxPixelSize, FontStyle::Normal},
      {"a", 20, FontStyle::Normal},  // back after the drop
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text);
    font_->RequestCharactersInTexture(step.text, step.size, step.style);
    for (const int32_t size : {0, 16, 20, 96, Font::kMaxPixelSize}) {
      for (const FontStyle style : {FontStyle::Normal, FontStyle::Italic}) {
        const Font::LowGlyphTable* low = font_->LowGlyphs(size, style);
        for (char32_t c = 0; c < Font::kLowGlyphCount; ++c) {
          const CharacterInfo* found = font_->FindCharacter(c, size, style);
          ASSERT_EQ(low ? (*low)[c] : nullptr, found) << "size " << size << " code point " << static_cast<int>(c);
        }
      }
    }
  }
  ASSERT_NE(font_->LowGlyphs(20), nullptr);
  EXPECT_NE((*font_->LowGlyphs(20))['a'], nullptr);
  EXPECT_EQ((*font_->LowGlyphs(20))['G'], nullptr);  // dropped with the full texture
}

TEST(Font, MissingOrBadFontsGiveNoneAndAnError) {
  LogCapture capture;
  Log::Level before = Log::ConsoleLevel();
  Log::SetConsoleLevel(Log::Level::Off);
  EXPECT_FALSE(Font::Load("/no/such/font.ttf").Live());
  EXPECT_FALSE(Font::FromMemory({1, 2, 3, 4}, "junk").Live());
  EXPECT_FALSE(Font::GetBuiltin("Comic.ttf").Live());
  Ref<Font> font = Font::GetBuiltin("Arial.ttf");
  font->RequestCharactersInTexture("A", 5000);
  CharacterInfo info;
  EXPECT_FALSE(font->GetCharacterInfo(U'A', info, 5000));
  Log::SetConsoleLevel(before);
  EXPECT_TRUE(capture.Contains(LogType::Error, "/no/such/font.ttf"));
  EXPECT_TRUE(capture.Contains(LogType::Error, "junk"));
  EXPECT_TRUE(capture.Contains(LogType::Error, "Comic.ttf"));
  EXPECT_TRUE(capture.Contains(LogType::Error, "5000"));
}

}  // namespace
}  // namespace engine
