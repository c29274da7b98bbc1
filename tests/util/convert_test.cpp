/*
 * Drives the text and number helpers through tables of inputs and expected results: parsing text
 * into typed values, hex, escapes, white space, UTF-8, hash-table sizes and logging. Many rows sit
 * at the edges where an answer changes, such as the last value that fits a type. In the longer
 * loops SCOPED_TRACE names the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/util/test_support.h"
#include "util/convert.h"
#include "util/errors.h"
#include "util/hash_helpers.h"
#include "util/logger.h"
#include "util/string_util.h"

namespace zorv::util {
namespace {

struct Classified {
  KValueType type;
  UnionValue value;
};
Classified Classify(std::string_view text) {
  Classified c;
  c.type = KConvert::ParseUnionValue(text, c.value);
  return c;
}

TEST(Classifier, IntegersAndHex) {
  struct Case { std::string_view text; KValueType type; uint64_t bits; };
  // Values are compared as raw 64-bit patterns, so one column serves Long and ULong.
  // 9223372036854775807 is the last Long and one more becomes ULong; -9223372036854775808 has the
  // same bits as that ULong, and only the type tells them apart.
  const Case cases[] = {
      {"42", KValueType::Long, 42},
      {"-42", KValueType::Long, static_cast<uint64_t>(-42)},
      {"+7", KValueType::Long, 7},
      {"007", KValueType::Long, 7},
      {"  9 \t", KValueType::Long, 9},
      {"-0", KValueType::Long, 0},
      {"18446744073709551615", KValueType::ULong, UINT64_MAX},
      {"9223372036854775807", KValueType::Long, INT64_MAX},
      {"9223372036854775808", KValueType::ULong, 1ULL << 63},
      {"-9223372036854775808", KValueType::Long, 1ULL << 63},
      {"0x1F", KValueType::Long, 31},
      {"0X00000000000000001f", KValueType::Long, 31},  // leading zeros fit
      {"0xFFFFFFFFFFFFFFFF", KValueType::ULong, UINT64_MAX},
      {"0x7FFFFFFFFFFFFFFF", KValueType::Long, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Classified got = Classify(c.text);
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(got.value.ulongValue(), c.bits);
  }
}

TEST(Classifier, Doubles) {
  struct Case { std::string_view text; double value; };
  // Compared exactly, without tolerance. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles. The 21-digit integer is read as a Double, though 18446744073709551616, one past the
  // ULong range, is Invalid in the next test's table.
  const Case cases[] = {
      {"1.5", 1.5}, {".5", 0.5}, {"-.5", -0.5}, {"1e3", 1000}, {"1E+2", 100}, {"2.5f", 2.5},
      {"3D", 3}, {"1e", 1}, {"1.", 1}, {"184467440737095516150", 1.8446744073709552e20},
      {"1e308", 1e308}, {"1e-300", 1e-300}, {"123.456e2", 12345.6},
      // Correctly rounded: the nearest double, where scaling by powers of ten misses.
      {"0.3", 0.3}, {"2.5E-10", 2.5e-10}, {"1e23", 1e23}, {"-8.41E+21", -8.41e21},
      {"9007199254740993.0", 9007199254740992.0},  // a tie goes to the even neighbour
      {"1.7976931348623157E+308", std::numeric_limits<double>::max()},
      {"1e-308", 1e-308},  // below the normal range, yet read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Classified got = Classify(c.text);
    EXPECT_EQ(got.type, KValueType::Double);
    EXPECT_EQ(got.value.doubleValue(), c.value);
  }
  // -0.0 == 0.0 holds and NaN equals nothing, so the sign bit and isnan are tested instead of the
  // values.
  const Classified negZero = Classify("-0.0");
  EXPECT_TRUE(std::signbit(negZero.value.doubleValue()));
  EXPECT_TRUE(std::isnan(Classify("NaN").value.doubleValue()));
  EXPECT_EQ(Classify("-Infinity").value.doubleValue(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Classify("infinityXYZ").value.doubleValue(), std::numeric_limits<double>::infinity());
}

TEST(Classifier, WordsInvalidAndUnknown) {
  struct Case { std::string_view text; KValueType type; };
  // Case is ignored, but a word must match in full: "true1" and "fa" are Invalid. Unfinished
  // spellings of infinity get Unkown instead. Numbers out of range, such as 1e309 or a hex value
  // wider than 64 bits, are Invalid rather than clamped.
  const Case cases[] = {
      {"TRUE", KValueType::Bool}, {"Yes", KValueType::Bool}, {"NO", KValueType::Bool},
      {"false", KValueType::Bool}, {"Null", KValueType::Null}, {"NIL", KValueType::Null},
      {"true1", KValueType::Invalid}, {"nulls", KValueType::Invalid}, {"fa", KValueType::Invalid},
      {"Inf", KValueType::Unkown}, {"+Infinit", KValueType::Unkown},
      {"", KValueType::Invalid}, {"   ", KValueType::Invalid},
      {"1.2.3", KValueType::Invalid}, {"1x", KValueType::Invalid}, {"12 3", KValueType::Invalid},
      {"-", KValueType::Invalid}, {".", KValueType::Invalid}, {"1e+", KValueType::Invalid},
      {"1ex", KValueType::Invalid}, {"1fd", KValueType::Invalid},
      {"0x", KValueType::Invalid}, {"-0x1", KValueType::Invalid}, {"0x1G", KValueType::Invalid},
      {"0x1FFFFFFFFFFFFFFFF", KValueType::Invalid},
      {"18446744073709551616", KValueType::Invalid}, {"-9223372036854775809", KValueType::Invalid},
      {"1e309", KValueType::Invalid}, {"1e-400", KValueType::Invalid}, {"9e308", KValueType::Invalid},
      {"1e0309", KValueType::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Classified got = Classify(c.text);
    EXPECT_EQ(got.type, c.type);
  }
  const Classified yes = Classify("yes");
  EXPECT_TRUE(yes.value.boolValue());
  UnionValue dirty;
  // -1 sets all 64 bits, so any part of the old value left behind would show.
  dirty.set_longValue(-1);
  KConvert::ParseUnionValue("junk", dirty);
  EXPECT_EQ(dirty.ulongValue(), 0u);  // cleared before classifying
}

TEST(Convert, BytesToHexAndBase16) {
  const std::vector<uint8_t> bytes = {0x0A, 0xFF};
  EXPECT_EQ(KConvert::BytesToHex(bytes, true), "0AFF");
  EXPECT_EQ(KConvert::BytesToHex(bytes, false), "0aff");
  EXPECT_EQ(KConvert::BytesToHex(bytes, 1, 1, true), "FF");
  EXPECT_EQ(KConvert::BytesToHex(bytes, 7, 0, true), "");
  EXPECT_THROW(KConvert::BytesToHex(bytes, -1, 1, true), Error);
  EXPECT_THROW(KConvert::BytesToHex(bytes, 1, 2, true), Error);
  EXPECT_THROW(KConvert::BytesToHex(bytes, 0, -1, true), Error);

  struct Case { std::string_view text; int32_t value; };
  // Eight digits fill the 32 bits as two's complement, so FFFFFFFF is -1. Bad text yields 0, the
  // same as a real zero, so callers cannot tell the two apart.
  const Case cases[] = {
      {"0x7fffffff", 2147483647}, {"80000000", INT32_MIN}, {"FFFFFFFF", -1}, {"0X1a", 26},
      {"xyz", 0}, {"", 0}, {"0x", 0}, {"-1", 0}, {"123456789", 0}, {" 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KConvert::Base16ToInt32(c.text), c.value);
  }
}

TEST(Convert, PieceArraySkipsAbsentPieces) {
  const std::vector<std::optional<std::vector<int>>> pieces = {std::vector<int>{1, 2}, std::nullopt,
                                                               std::vector<int>{3}};
  EXPECT_EQ(KConvert::PieceArray<int>(pieces), (std::vector<int>{1, 2, 3}));
}

TEST(Escapes, EscapeAndUnescapeRoundTrip) {
  const std::string text = "a\tb'c\\d\"e\n\r\v\a\b\f";
  const std::string escaped = StringUtil::Escape(text);
  EXPECT_EQ(escaped, "a\\tb\\'c\\\\d\\\"e\\n\\r\\v\\a\\b\\f");
  EXPECT_EQ(StringUtil::Unescape(escaped), text);
  EXPECT_EQ(StringUtil::Escape("plain \x01 é"), "plain \x01 é");  // other characters stay
}

TEST(Escapes, UnescapeCases) {
  struct Case { std::string_view in, out; };
  const Case cases[] = {
      {"\\u0041\\n", "A\n"},
      {"\\\\u0041", "\\u0041"},  // an escaped backslash starts no escape
      {"abc\\", "abc\\"},        // a trailing backslash stays
      {"\\q\\x", "\\q\\x"},      // unknown escapes keep their pair
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},  // a surrogate pair is one code point
      {"\\ud83dx", "\xEF\xBF\xBDx"},           // a lone surrogate cannot stay in UTF-8
      {"\\u00e9", "\xC3\xA9"},
      {"\\u12", "\\u12"},  // incomplete at the end: copied out
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StringUtil::Unescape(c.in), c.out);
  }
}

TEST(Escapes, ParseUnicodeRejectsNonHexDigits) {
  EXPECT_EQ(StringUtil::ParseUnicode("x\\u0042y\\\\u0043"), "xBy\\C");
  for (std::string_view bad : {"\\uZZZZ", "\\u12G4", "\\u12\xC3\xA9x"}) {
    SCOPED_TRACE(bad);
    try {
      (void)StringUtil::ParseUnicode(bad);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Format);
    }
  }
}

TEST(WhiteSpace, TrimsUnicodeSpaces) {
  // C2 A0 is the no-break space and E3 80 80 the ideographic space, so trimming has to work on
  // whole characters, not bytes; the inner space stays.
  EXPECT_EQ(TrimWhiteSpace(" \t\xC2\xA0x y\xE3\x80\x80\n"), "x y");
  EXPECT_EQ(TrimWhiteSpace("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero-width space is not white
  EXPECT_EQ(TrimWhiteSpace("   "), "");
}

TEST(Utf8, EncodedCodePointsDecodeBack) {
  // Pairs at each change of encoded length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and 0x10000.
  // Surrogates are left out because they do not decode back.
  for (uint32_t cp : {0x0u, 0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    SCOPED_TRACE(cp);
    std::string bytes;
    AppendUtf8(bytes, cp);
    EXPECT_EQ(DecodeUtf8(bytes), std::u32string(1, static_cast<char32_t>(cp)));
  }
}

TEST(Utf8, MalformedBytesDecodeToReplacement) {
  struct Case {
    std::string_view in;
    std::u32string out;
  };
  // Each bad sequence gives one U+FFFD, not one per byte: the four bytes F4 90 80 80 yield a
  // single one. The first literal is split because \x80b would be read as one hex escape.
  const Case cases[] = {
      {"a\x80" "b", U"a\uFFFDb"},             // a stray continuation byte
      {"\xC3", U"\uFFFD"},                    // cut short at the end
      {"\xE2\x82" "x", U"\uFFFDx"},           // cut short before a plain byte, which stays
      {"\xC0\xAF", U"\uFFFD"},                // overlong
      {"\xED\xA0\x80", U"\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},        // past U+10FFFF
      {"\xFF" "\xC3\xA9", U"\uFFFD\u00E9"},   // no lead byte of any length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(DecodeUtf8(c.in), c.out);
  }
}

TEST(HashHelpers, PrimesAndGrowth) {
  struct Case { int32_t min, prime; };
  // Small sizes are answered from a fixed list, so 100 gives 107 although 101 is prime.
  const Case cases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 7}, {32, 37}, {64, 71}, {100, 107},
                        {7199369, 7199369}, {7199370, 7199371}, {7199372, 7199377},
                        {7200493, 7200511}};
  for (const Case& c : cases) EXPECT_EQ(HashHelpers::GetPrime(c.min), c.prime) << c.min;
  EXPECT_THROW(HashHelpers::GetPrime(-1), Error);
  // The EXPECT_THROW above proves that it throws; this block would pass silently if it did not.
  try {
    HashHelpers::GetPrime(-1);
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Arg_HTCapacityOverflow");
  }
  struct Grow { int32_t size, next; };
  // Growth doubles, then looks up a prime: 3 to 6 to 7, 37 to 74 to 89. 1073217535 doubles to
  // 2146435070, past the cap, and gets the cap 2146435069. Sizes 0 and -5 come back unchanged.
  const Grow grows[] = {{0, 0}, {-5, -5}, {3, 7}, {37, 89}, {71, 163}, {1073217534, 2146435069},
                        {1073217535, 2146435069}};
  for (const Grow& g : grows) EXPECT_EQ(HashHelpers::ExpandPrime(g.size), g.next) << g.size;
  EXPECT_EQ(HashHelpers::GetMinPrime(), 3);
  EXPECT_EQ(HashHelpers::Primes().size(), 72u);
  EXPECT_TRUE(HashHelpers::IsPrime(2));
  EXPECT_FALSE(HashHelpers::IsPrime(9));
}

TEST(Logger, SilentWithoutSinkAndForwardsWithOne) {
  KLogger::Log("nobody hears this");
  {
    // The sink is registered for this block only; when it is destroyed, Logger() is null again.
    test::CapturingLogger sink;
    KLogger::Log("a");
    KLogger::LogError("b");
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"info: a", "error: b"}));
  }
  EXPECT_EQ(KLogger::Logger(), nullptr);
}

}  // namespace
}  // namespace zorv::util
