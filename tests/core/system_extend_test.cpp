/*
 * Checks the text, number and conversion helpers of SystemExtend, largely through tables of input
 * and expected result whose rows run under a trace naming the input. The tests share no fixture
 * and no state; each builds the callbacks, values or font it needs. Two rules run through them:
 * input that cannot be used yields the caller's default or the unchanged text, and lengths and
 * single characters are counted in UTF-16 code units although the texts are UTF-8. Only the glyph
 * test depends on the machine, through a font file at a fixed path.
 */
#include "core/system_extend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/font.h"
#include "platform/engine/value.h"

namespace orlith {
namespace {

using engine::Value;

TEST(SystemExtend, ChineseNumerals) {
  struct Case { int32_t num; std::string_view text; };
  // Digits are read in groups of four, with 万 and 亿 between them. A leading ten drops its 一 (15 is
  // 十五) but keeps it after a hundred (110 is 一百一十). A gap gets one 零: 100500 leaves 0500 after 十万
  // and needs it, 105000 leaves 5000 and does not.
  const Case cases[] = {
      {0, "零"},
      {1, "一"},
      {10, "十"},
      {15, "十五"},
      {20, "二十"},
      {101, "一百零一"},
      {110, "一百一十"},
      {1001, "一千零一"},
      {10000, "一万"},
      {100000, "十万"},
      {100500, "十万零五百"},
      {105000, "十万五千"},
      {1000500, "一百万零五百"},
      {100000001, "一亿零一"},
      {100010000, "一亿零一万"},
      {2000000000, "二十亿"},
      {-15, "负十五"},
      {2147483647, "二十一亿四千七百四十八万三千六百四十七"},
      // Its magnitude has no 32-bit form; it reads like its neighbour.
      {std::numeric_limits<int32_t>::min(), "负二十一亿四千七百四十八万三千六百四十八"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    EXPECT_EQ(SystemExtend::ToCnString(c.num), c.text);
  }
}

TEST(SystemExtend, AbridgedNumbers) {
  // The limit is exclusive: one million itself stays in full, and one more switches to 万, with the
  // remainder not shown.
  EXPECT_EQ(SystemExtend::ToAbridge(1000000), "1000000");
  EXPECT_EQ(SystemExtend::ToAbridge(1000001), "100万");
  // Negative numbers are written out in full whatever their size, down to the lowest 64-bit value
  // below.
  EXPECT_EQ(SystemExtend::ToAbridge(-5000000), "-5000000");
  // The argument's type picks the limits. As an int, 1500000000 is past 10^9 and reads 15亿; as an
  // int64_t the same number reads 150000万.
  EXPECT_EQ(SystemExtend::ToAbridge(1000000000), "100000万");
  EXPECT_EQ(SystemExtend::ToAbridge(1500000000), "15亿");
  // The long form moves to 亿 only above 10^10.
  EXPECT_EQ(SystemExtend::ToAbridge(int64_t{1500000000}), "150000万");
  EXPECT_EQ(SystemExtend::ToAbridge(int64_t{10000000000}), "1000000万");
  EXPECT_EQ(SystemExtend::ToAbridge(int64_t{10000000001}), "100亿");
  EXPECT_EQ(SystemExtend::ToAbridge(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(SystemExtend, LevenshteinCountsCodeUnits) {
  struct Case { std::string_view a, b; float percent; };
  // The result is 1 minus edits over the longer length: kitten to sitting takes 3 edits over 7
  // units. Two empty texts give 1 rather than a division by zero. In the last row the emoji is two
  // units, so 2 of 3 units are removed.
  const Case cases[] = {
      {"kitten", "sitting", 1.0f - 3.0f / 7.0f},
      {"", "", 1.0f},
      {"", "abc", 0.0f},
      {"abc", "", 0.0f},
      {"same", "same", 1.0f},
      {"Abc", "abc", 1.0f - 1.0f / 3.0f},  // case counts
      {"€", "e", 0.0f},                    // one code unit each
      {"😀", "😁", 0.5f},                  // two units each, the low surrogates differ
      {"a😀", "a", 1.0f - 2.0f / 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    // Compared exactly, which works because the table spells its fractions as float expressions; a
    // rounded decimal could differ in the last bit.
    EXPECT_EQ(SystemExtend::LevenshteinDistancePercent(c.a, c.b), c.percent);
  }
}

TEST(SystemExtend, PlaceholderCount) {
  struct Case { std::string_view text; int32_t count; };
  // A placeholder is an opening brace, a possibly empty run of decimal digits and a closing brace.
  // The brace that breaks off one attempt does not start another, so {{0}} counts 0 although {0}
  // sits inside it.
  const Case cases[] = {
      {"", 0},
      {"{0} and {1}", 2},
      {"{}", 1},
      {"{12}", 1},
      {"{a}", 0},
      {"{0:F2}", 0},
      {"{ 0}", 0},
      {"{{0}}", 0},  // the second brace is not a digit
      {"{０}", 1},   // a full-width digit is a decimal digit
      {"{٣}", 1},    // so is an Arabic-Indic one
      {"}{0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SystemExtend::GetFormatParamCount(c.text), c.count);
  }
}

TEST(SystemExtend, SplitFields) {
  struct Case { std::string_view text; std::string_view sep; int32_t position; std::string_view result; };
  // Positions start at 0. DEF marks a field that does not exist, as opposed to one that is there
  // but empty: "a,,b" has an empty field 1 and no field 3. An empty text or an empty separator
  // also gives the default.
  const Case cases[] = {
      {"a,,b", ",", 0, "a"},
      {"a,,b", ",", 1, ""},
      {"a,,b", ",", 2, "b"},
      {"a,,b", ",", 3, "DEF"},
      {"a,,b", ",", -1, "DEF"},
      {"", ",", 0, "DEF"},
      {"abc", ",", 0, "abc"},
      {"abc", "", 0, "DEF"},
      {"a::b::", "::", 1, "b"},
      {"a::b::", "::", 2, ""},
      {"a:::b", "::", 1, ":b"},  // searched again after the previous one's end
      {"甲、乙、丙", "、", 2, "丙"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.position));
    EXPECT_EQ(SystemExtend::GetSplitString(c.text, c.sep, c.position, "DEF"), c.result);
  }
  EXPECT_EQ(SystemExtend::GetSplitString("a,,b", u',', 2, "DEF"), "b");
  EXPECT_EQ(SystemExtend::GetSplitString("甲、乙", u'、', 1, "DEF"), "乙");
  // The literal arrives as just "a", which would be field 0 of a normal split; the default shows
  // that a zero character counts as no separator.
  EXPECT_EQ(SystemExtend::GetSplitString("a\0b", u'\0', 0, "DEF"), "DEF");
  // The separator is the first half of the emoji's surrogate pair. It does not match there, so the
  // character is not cut apart and the whole text is field 0.
  EXPECT_EQ(SystemExtend::GetSplitString("😀x", char16_t{0xD83D}, 0, "DEF"), "😀x");
}

TEST(SystemExtend, FormatReplace) {
  std::vector<std::string> asked;
  auto replacer = [&](std::string_view key) -> Value {
    asked.emplace_back(key);
    if (key == "n") return Value(3.14159);
    if (key == "i") return Value(int32_t{5});
    if (key == "s") return Value("text");
    // An empty value is inserted as no text at all, which is how "[{none}]" becomes "[]".
    if (key == "none") return Value();
    // Other keys are echoed in angle brackets, so a result shows exactly which key was cut out of
    // the text.
    return Value("<" + std::string(key) + ">");
  };
  struct Case { std::string_view text; std::string_view result; };
  const Case cases[] = {
      {"{n:F2}!", "3.14!"},
      {"{a}{b}", "<a><b>"},
      {"{i:D3}|{i:F1}|{i:X2}", "005|5.0|05"},
      {"{n:N3}", "3.142"},
      {"{n}", "3.14159"},
      {"{s:F2}", "text"},      // a text has no formats
      {"{n:Q}", "3.14159"},    // nor is Q a number format
      {"[{none}]", "[]"},
      {"{a", "{a"},            // no closing brace
      {"x{a{b}y", "x{a<b>y"},  // the key starts after the second brace
      {"{{a}}", "{<a>}"},      // doubled braces are no escape
      {"a:{b}", "a:<b>"},      // a colon before the brace is not a format
      {"}{a}", "}<a>"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SystemExtend::StrFormatReplace(c.text, replacer), c.result);
  }
  // The table has already filled the list; cleared, it shows that keys are asked for from left to
  // right, once per placeholder.
  asked.clear();
  SystemExtend::StrFormatReplace("{a}{b}", replacer);
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SystemExtend::StrFormatReplace("{a}", nullptr), "{a}");
}

TEST(SystemExtend, NumberFormats) {
  auto fmt = [](Value v, std::string format) {
    return SystemExtend::StrFormatReplace("{v:" + format + "}", [&](std::string_view) { return v; });
  };
  EXPECT_EQ(fmt(Value(1234567.891), "N2"), "1,234,567.89");
  EXPECT_EQ(fmt(Value(-1234.5), "N0"), "-1,235");  // an exact half goes away from zero
  // 2.675 as a double is slightly less than written, so it is no half and goes down; 9.995 below
  // behaves the same way.
  EXPECT_EQ(fmt(Value(2.675), "F2"), "2.67");      // stored just below the half
  EXPECT_EQ(fmt(Value(0.006), "F2"), "0.01");
  EXPECT_EQ(fmt(Value(9.995), "F2"), "9.99");
  EXPECT_EQ(fmt(Value(99.5), "F0"), "100");
  EXPECT_EQ(fmt(Value(0.0001234), "G3"), "0.000123");
  // G3 keeps three significant digits. 123456 has more integer digits than that and turns to an
  // exponent, while 0.0001234 above is still written plainly.
  EXPECT_EQ(fmt(Value(123456.0), "G3"), "1.23E+05");
  EXPECT_EQ(fmt(Value(0.125), "P1"), "12.5 %");
  EXPECT_EQ(fmt(Value(1234.5678), "E2"), "1.23E+003");
  EXPECT_EQ(fmt(Value(1234.5678), "e"), "1.234568e+003");
  // Negative numbers appear as two's complement at the width of their own type, here eight digits
  // for 32 bits.
  EXPECT_EQ(fmt(Value(int32_t{-1}), "X"), "FFFFFFFF");
  EXPECT_EQ(fmt(Value(int64_t{255}), "x4"), "00ff");
  // The 5 counts digits only; the minus sign comes on top.
  EXPECT_EQ(fmt(Value(int32_t{-42}), "D5"), "-00042");
  // An exact half goes up to 3 here, while Cast<int32_t> turns the same 2.5 into 2, so formatting
  // and converting can disagree.
  EXPECT_EQ(fmt(Value(2.5f), "F0"), "3");
  EXPECT_EQ(fmt(Value(int32_t{7}), "F2"), "7.00");
  EXPECT_EQ(fmt(Value(std::numeric_limits<double>::quiet_NaN()), "F2"), "NaN");
  EXPECT_EQ(fmt(Value(2.5), "D2"), "2.5");  // D takes integers only: plain text
}

TEST(SystemExtend, TextHelpers) {
  // The literal is split because a, b and c are hex digits and would otherwise be read as part of
  // the \xBF escape.
  EXPECT_EQ(SystemExtend::TrimBOM("\xEF\xBB\xBF" "abc"), "abc");
  // Only one mark is removed; a second stays as content.
  EXPECT_EQ(SystemExtend::TrimBOM("\xEF\xBB\xBF\xEF\xBB\xBF" "x"), "\xEF\xBB\xBF" "x");
  EXPECT_EQ(SystemExtend::TrimBOM("abc"), "abc");
  EXPECT_EQ(SystemExtend::TrimBOM(""), "");

  for (char c : std::string_view("\"',|{}[]\\#:.?<>()*&")) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(SystemExtend::ContainsJsonChar(std::string("ab") + c));
  }
  EXPECT_FALSE(SystemExtend::ContainsJsonChar("plain text-_!@$%^=+;/~`中"));
  // Replaces fewer characters than ContainsJsonChar reports: # and : survive, so a replaced text
  // can still be reported.
  EXPECT_EQ(SystemExtend::ReplaceJsonChar("a\"b'c,d|e{f}g[h]i\\j#k:l.m"), "a b c d e f g h i j#k:l.m");

  // Backslashes become slashes, then slashes are cut from both ends. Doubled ones inside stay, as
  // the next case shows.
  EXPECT_EQ(SystemExtend::PathNorm("\\a\\b/"), "a/b");
  EXPECT_EQ(SystemExtend::PathNorm("//a//b\\\\"), "a//b");
  EXPECT_EQ(SystemExtend::PathNorm("/\\/"), "");
  EXPECT_EQ(SystemExtend::PathNorm("zh-CN"), "zh-CN");
}

TEST(SystemExtend, ParseToInt) {
  struct Case { std::string_view text; int32_t value; };
  const Case cases[] = {
      {"42", 42},
      {" \t-7\n", -7},
      {"+3", 3},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483647", 2147483647},
      {"2147483648", -1},  // out of range: the default
      {"4.2", -1},
      {"", -1},
      {"-", -1},
      {"1 2", -1},
      {"１２", -1},  // only ASCII digits
      {"0x10", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // -1 is the default passed in, and no row with a valid number parses to it, so it marks a
    // refusal.
    EXPECT_EQ(SystemExtend::ParseToInt(c.text, -1), c.value);
  }
  EXPECT_EQ(SystemExtend::ParseToInt("nope"), 0);
}

TEST(SystemExtend, CastConvertsOrGivesTheDefault) {
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(2.5)), 2);  // halves to even
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(3.5)), 4);
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(" 12 ")), 12);
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value("x"), 7), 7);
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(), 7), 7);
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(true)), 1);
  EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(std::numeric_limits<double>::quiet_NaN()), 9), 9);
  // A value outside the target's range gives the default instead of wrapping, which would have
  // made 44 of 300.
  EXPECT_EQ(SystemExtend::Cast<uint8_t>(Value(int32_t{300}), 1), 1);  // out of range
  EXPECT_EQ(SystemExtend::Cast<uint8_t>(Value(int32_t{-1}), 1), 1);
  // The largest 64-bit value survives exactly, which a detour through double could not do.
  EXPECT_EQ(SystemExtend::Cast<uint64_t>(Value("18446744073709551615")), UINT64_MAX);
  // 2^63 is one more than int64_t can hold.
  EXPECT_EQ(SystemExtend::Cast<int64_t>(Value(uint64_t{1} << 63), 5), 5);
  EXPECT_EQ(SystemExtend::Cast<double>(Value("1.5e2")), 150.0);
  EXPECT_EQ(SystemExtend::Cast<double>(Value("inf"), 2.0), 2.0);
  EXPECT_EQ(SystemExtend::Cast<float>(Value(int32_t{3})), 3.0f);
  EXPECT_EQ(SystemExtend::Cast<float>(Value(char16_t{'a'}), 1.0f), 1.0f);  // a char is no number
  EXPECT_TRUE(SystemExtend::Cast<bool>(Value(" TRUE ")));
  // The default is true, so false can only come from converting 0.0.
  EXPECT_FALSE(SystemExtend::Cast<bool>(Value(0.0), true));
  EXPECT_TRUE(SystemExtend::Cast<bool>(Value("yes"), true));
  EXPECT_EQ(SystemExtend::Cast<std::string>(Value(int32_t{42})), "42");
  EXPECT_EQ(SystemExtend::Cast<std::string>(Value(), "d"), "d");
  EXPECT_EQ(SystemExtend::Cast<char16_t>(Value("中")), u'中');
  EXPECT_EQ(SystemExtend::Cast<char16_t>(Value("ab"), u'?'), u'?');
  // An integer becomes the character with that code, though a character is refused as a number
  // above.
  EXPECT_EQ(SystemExtend::Cast<char16_t>(Value(int32_t{65})), u'A');
}

void Free() {}

TEST(SystemExtend, IsAvailable) {
  engine::Ref<engine::Font> target = engine::New<engine::Font>();
  struct Plain {
    void Run() {}
  } plain;
  EXPECT_FALSE(SystemExtend::IsAvailable(Callback<void()>()));
  EXPECT_TRUE(SystemExtend::IsAvailable(Callback<void()>(&Free)));
  EXPECT_TRUE(SystemExtend::IsAvailable(Callback<void()>(&plain, &Plain::Run)));
  // Tied to an engine object, so the callback's availability follows that object's life; a plain
  // object or a free function has none to check.
  Callback<void()> bound(target.Get(), [] {});
  EXPECT_TRUE(SystemExtend::IsAvailable(bound));
  target->DestroyImmediate();
  EXPECT_FALSE(SystemExtend::IsAvailable(bound));
  // One usable part is enough: the bound half is dead by now, the free function is not.
  EXPECT_TRUE(SystemExtend::IsAvailable(Callback<void()>::Combine(bound, Callback<void()>(&Free))));
}

TEST(SystemExtend, InvisibleCharacters) {
  // The explicit length keeps the zero character; the bare literal would stop after "a".
  std::string withNul("a\0b", 3);
  struct Case { std::string_view text; bool invisible; };
  const Case cases[] = {
      {"", false}, {"abc", false}, {"a b", true}, {"a\u3000", true}, {withNul, true}, {"\u00A0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // With no font, only the kind of character decides: spaces of several sorts and the zero
    // character count as invisible.
    EXPECT_EQ(SystemExtend::HasInvisibleChar(c.text, nullptr, 16), c.invisible);
  }

  engine::Ref<engine::Font> font = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(font.Live());
  // Glyph information exists only for characters requested at that size.
  EXPECT_TRUE(SystemExtend::HasInvisibleChar("abc", font.Get(), 16));
  font->RequestCharactersInTexture("abc\u0301", 16);
  EXPECT_FALSE(SystemExtend::HasInvisibleChar("abc", font.Get(), 16));
  EXPECT_TRUE(SystemExtend::HasInvisibleChar("abc", font.Get(), 20));
  // A combining accent has a glyph but no advance.
  engine::CharacterInfo info;
  // Makes sure the accent's glyph information is present, so the result below comes from its tiny
  // advance and not from a missing glyph.
  ASSERT_TRUE(font->GetCharacterInfo(U'\u0301', info, 16));
  EXPECT_LT(info.advance, 2);
  EXPECT_TRUE(SystemExtend::HasInvisibleChar("a\u0301", font.Get(), 16));
  // A destroyed font counts as none.
  font->DestroyImmediate();
  // "xyz" was not requested, so a live font would give true here; false shows that the font is
  // ignored.
  EXPECT_FALSE(SystemExtend::HasInvisibleChar("xyz", font.Raw(), 16));
}

}  // namespace
}  // namespace orlith
