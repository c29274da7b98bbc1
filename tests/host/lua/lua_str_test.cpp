#include "host/lua/lua_str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/utf16.h"
#include "host/lua/detail/script_bytes.h"
#include "platform/engine/font.h"
#include "platform/engine/log.h"
#include "platform/script/objects.h"
#include "tests/host/lua/tables_fixture.h"

namespace orlith {
namespace {

using test::ScriptTables;

TEST_F(ScriptTables, StrCountsAndConversions) {
  Run(R"(
    assert(STR.Len('aña€') == 4 and STR.Len('ñ€a') == 3 and STR.Len('😀') == 2 and STR.Len(nil) == 0)
    assert(STR.TrimBOM('\239\187\191x') == 'x' and STR.LDP('abc', 'abc') == 1 and STR.LDP('', 'a') == 0)
    assert(STR.UTF8ByteCount() == 0 and STR.UTF8ByteCount('') == 0 and STR.UTF8ByteCount('ab€') == 5)
    assert(STR.UTF8ByteCount('ab€', 1) == 4 and STR.UTF8ByteCount('ab€', 2) == 0)
    assert(STR.UTF8ByteCount('ab€', 0, 2) == 2 and STR.UTF8ByteCount('ab€', -3, 9) == 5)
    assert(STR.Base64ToJson('AQID') == '[1,2,3]' and STR.Base64ToJson('') == '[]')
    local b = STR.Base64ToByte('AQID')
    assert(b.length == 3 and b[2] == 3 and STR.Base64ToByte(5) == nil)
    assert(STR.ToBase64(1, 2, 3) == 'AQID' and STR.ToBase64(257) == 'AQ==' and STR.ToBase64(b) == 'AQID')
    assert(STR.ToBase64('') == nil and STR.ToBase64() == nil and STR.ToBase64({}) == nil and STR.ToBase64('f') == 'Zg==')
    assert(STR.ByteToUTF8(STR.UTF8ToByte('héllo')) == 'héllo' and STR.ByteToUTF8('x') == nil and STR.UTF8ToByte() == nil)
    assert(STR.FilterEmoji('a😀b中🎉') == 'ab中' and STR.FilterEmoji('') == '' and STR.FilterEmoji() == '')
    assert(STR.ParseUnicode('x\\u4e2d') == 'x中' and STR.ParseUnicode(nil) == nil)
  )");
}

TEST_F(ScriptTables, StrWarnsOrRaisesByKind) {
  struct Case { const char* call; const char* message; bool raises; };
  const Case cases[] = {
      {"STR.Len()", "no overload for method takes '0' arguments", false},
      {"STR.TrimBOM('a', 'b')", "no overload for method takes '2' arguments", false},
      {"STR.LDP('a')", "no overload for method takes '1' arguments", false},
      {"STR.Base64ToByte('@@')", "not a valid Base-64 string", false},
      {"STR.Base64ToJson('A')", "not a valid Base-64 string", false},
      {"STR.UTF8ByteCount('abc', 0, -1)", "Non-negative number required", false},
      {"STR.Len({})", "string expected", true},  // the layer's checks raise in W functions too
      {"STR.HasInvChar('a', 1)", "String.HasInvisibleChar arg error", true},
      {"STR.GetEncoding('no-such-code')", "is not a supported encoding name", true},
      {"STR.GetEncoding(-5)", "Valid values are between 0 and 65535", true},
      {"STR.ParseUnicode('\\\\uZZZZ')", "", true},
      {"STR.IsMatchCnString('ab', 3)", "startat must be between 0", true},
      {"STR.IsMatchCnString('ab', -1)", "startat must be between 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    engine::LogCapture log;
    if (c.raises) {
      EXPECT_NE(ErrorOf(c.call).find(c.message), std::string::npos) << ErrorOf(c.call);
    } else {
      Run(std::string("assert(select('#', ") + c.call + ") == 0)");
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.message));
    }
  }
  engine::LogCapture log;
  Run("assert(STR.HasInvChar('a') == false)");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "please use HasInvisibleChar(font, size) instead"));
}

TEST_F(ScriptTables, StrInvisibleCharactersWithAFont) {
  engine::Ref<engine::Font> font = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(font.Live());
  font->RequestCharactersInTexture("abc", 16);
  script::PushObject(L, font.Get());
  lua_setglobal(L, "font");
  Run(R"(
    assert(STR.HasInvChar('abc', font, 16) == false and STR.HasInvChar('abc', font, 20) == true)
    assert(STR.HasInvChar('a b', nil, 16) == true and STR.HasInvChar('abc', nil, 16) == false)
  )");
  EXPECT_NE(ErrorOf("STR.HasInvChar('abc', 5, 16)").find("expected"), std::string::npos);
}

TEST_F(ScriptTables, StrChineseMatchFromAStartIndex) {
  Run(R"(
    assert(STR.IsMatchCnString('中文') and not STR.IsMatchCnString('中a') and STR.IsMatchCnString(''))
    assert(not STR.IsMatchCnString('a中文') and STR.IsMatchCnString('a中文', 1))   -- '^' anchors at the index
    assert(STR.IsMatchCnString('ab', 2) and not STR.IsMatchCnString(5) and not STR.IsMatchCnString())
  )");
}

TEST_F(ScriptTables, StrEncodingObjects) {
  Run(R"(
    local u = STR.UTF8()
    assert(u.WebName == 'utf-8' and u.CodePage == 65001 and u:GetString(u:GetBytes('中')) == '中')
    local gbk = STR.GetEncoding(936)
    local b = gbk:GetBytes('中')
    assert(b.length == 2 and b[0] == 0xD6 and b[1] == 0xD0 and gbk:GetString(b) == '中')
    assert(gbk:GetString(STR.GetEncoding(936):GetBytes('a中b'), 1, 2) == '中')
    assert(STR.GetEncoding('GB18030').CodePage == 54936 and STR.GetEncoding('utf-8').CodePage == 65001)
    local w = STR.GetEncoding(1252):GetBytes('é')
    assert(w.length == 1 and w[0] == 0xE9)
    local a = STR.ASCII()
    assert(a.CodePage == 20127 and a:GetString(a:GetBytes('hi')) == 'hi')
    assert(STR.GetEncoding(1200):GetBytes('a').length == 2 and STR.GetEncoding(950).WebName == 'big5')
    assert(STR.GetEncoding(437).WebName == 'cp437' and STR.GetEncoding() == nil)
  )");
  EXPECT_NE(ErrorOf("STR.UTF8():GetString(STR.UTF8():GetBytes('ab'), 1, 5)").find("within the buffer"), std::string::npos);
}

}  // namespace
}  // namespace orlith

namespace orlith {
namespace {

// The fast well-formedness test behind every UTF-8 text result agrees with the full
// decoder: a text is well formed exactly when decoding and encoding give it back.
TEST(Utf8Text, FastCheckAgreesWithTheDecoder) {
  const std::string cases[] = {
      "", "plain ascii text of more than thirty-two bytes, to take the wide path", "ñ€😀中",
      "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "abc\xFF", "\xF0\x9F\x98",
      std::string(40, 'a') + "\x80" + std::string(40, 'b'),
  };
  uint32_t seed = 12345;
  std::vector<std::string> inputs(std::begin(cases), std::end(cases));
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    const int length = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 48;
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245 + 12345;
      const uint8_t pick = static_cast<uint8_t>(seed >> 16);
      // Mostly ASCII, with lead and continuation bytes mixed in.
      s.push_back(static_cast<char>(pick < 160 ? pick & 0x7F : pick));
    }
    inputs.push_back(s);
  }
  for (const std::string& s : inputs) {
    SCOPED_TRACE(::testing::PrintToString(s));
    const bool roundTrips = detail::Utf16ToUtf8(detail::Utf8ToUtf16(s)) == s;
    EXPECT_EQ(detail::IsWellFormedUtf8(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())), roundTrips);
  }
}

// The edges of well-formedness, each alone, mid-text and at the end of a text long
// enough to take the block and side-by-side paths; the decoder is the reference.
TEST(Utf8Text, FastCheckAgreesWithTheDecoderAtTheEdges) {
  struct Case {
    std::string_view bytes;
    bool wellFormed;
  };
  const Case cases[] = {
      {"\x7F", true},
      {"\xC2\x80", true},           // lowest two-byte
      {"\xDF\xBF", true},           // highest two-byte
      {"\xC0\xAF", false},          // overlong '/'
      {"\xC1\xBF", false},          // overlong
      {"\xE0\xA0\x80", true},       // lowest three-byte
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\x9F\xBF", true},       // last before the surrogates
      {"\xED\xA0\x80", false},      // high surrogate
      {"\xED\xBF\xBF", false},      // low surrogate
      {"\xEE\x80\x80", true},       // first after the surrogates
      {"\xEF\xBF\xBF", true},       // U+FFFF
      {"\xF0\x90\x80\x80", true},   // lowest four-byte
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},              // lone continuation
      {"\xC2", false},              // truncated two-byte
      {"\xE2\x82", false},          // truncated three-byte
      {"\xF0\x9F\x98", false},      // truncated four-byte
      {"\xE2\x82" "a", false},      // cut by ASCII
      {"\xC2\xC2\x80", false},      // cut by a new lead
      {"\xF0\x9F\x98\x80\x80", false},  // one continuation too many
  };
  const std::string filler = "text with ü and 中 in it, ";
  for (const Case& c : cases) {
    const std::string bytes(c.bytes);
    for (size_t before : {size_t{0}, size_t{5}, size_t{15}, size_t{16}, size_t{63}, size_t{2000}}) {
      std::string head;
      while (head.size() < before) head += filler;
      for (const std::string& s : {head + bytes, head + bytes + head, bytes + head}) {
        SCOPED_TRACE(::testing::PrintToString(s.substr(0, 80)) + " size " + std::to_string(s.size()));
        const bool roundTrips = detail::Utf16ToUtf8(detail::Utf8ToUtf16(s)) == s;
        EXPECT_EQ(roundTrips, c.wellFormed);
        EXPECT_EQ(detail::IsWellFormedUtf8(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size())),
                  roundTrips);
      }
    }
  }
}

// Long texts are checked in parts cut at sequence starts: a fault at each offset
// around the cuts, and every cut landing inside a sequence, is still seen.
TEST(Utf8Text, FastCheckFindsFaultsAroundTheCuts) {
  const std::string unit = "ab中😀ü";  // 1, 1, 3, 4 and 2 bytes
  std::string text;
  while (text.size() < 4096) text += unit;
  auto check = [](const std::string& s) {
    return detail::IsWellFormedUtf8(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  for (size_t size = text.size() - 16; size <= text.size(); ++size) {
    std::string s = text.substr(0, size);
    const bool roundTrips = detail::Utf16ToUtf8(detail::Utf8ToUtf16(s)) == s;
    ASSERT_EQ(check(s), roundTrips) << "size " << size;
    if (!roundTrips) continue;
    for (size_t quarter = 0; quarter <= 4; ++quarter) {
      const size_t cut = s.size() * quarter / 4;
      for (size_t at = cut > 8 ? cut - 8 : 0; at < std::min(cut + 8, s.size()); ++at) {
        std::string bad = s;
        bad[at] = static_cast<char>(0xFF);
        ASSERT_FALSE(check(bad)) << "size " << size << " fault at " << at;
        bad[at] = '\x80';  // a stray continuation, or a cut short sequence
        ASSERT_EQ(check(bad), detail::Utf16ToUtf8(detail::Utf8ToUtf16(bad)) == bad) << "size " << size << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace orlith
