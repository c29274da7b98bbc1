/*
 * Checks the JSON reader in both directions: accepted texts are compared value by value, rejected
 * ones by message and byte offset. Parse returns either a value or an error with its offset, and
 * Find and Text then read from the parsed tree.
 */
#include "platform/engine/detail/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace engine::detail::json {
namespace {

TEST(SceneJson, ReadsValuesAndEscapes) {
  auto p = Parse(R"( {"a": [1, -2.5e1, 0], "s": "x\"\\\/\n\u00e9\ud83d\ude00", "t": true, "n": null, "a": 9} )");
  ASSERT_TRUE(p.value) << p.error;
  const Value& root = *p.value;
  ASSERT_TRUE(root.IsObject());
  const Value* a = Find(root, "a");  // the first of a repeated name
  ASSERT_TRUE(a && a->IsArray());
  ASSERT_EQ(a->Size(), 3u);
  EXPECT_EQ((*a)[1].GetDouble(), -25);
  EXPECT_EQ(Text(*Find(root, "s")), "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(Find(root, "t")->GetBool());
  EXPECT_TRUE(Find(root, "n")->IsNull());
  EXPECT_EQ(Find(root, "missing"), nullptr);
  EXPECT_TRUE(Parse(std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']')).value);  // the deepest allowed
}

TEST(SceneJson, NumbersAreCorrectlyRoundedAndTextsKeepNul) {
  // The reader's own conversion lands one double off for this one.
  const char* digits = "4041287370.765216838e-17";
  auto p = Parse(std::string("[") + digits + ", \"a\\u0000b\"]");
  ASSERT_TRUE(p.value) << p.error;
  EXPECT_EQ((*p.value)[0].GetDouble(), std::strtod(digits, nullptr));
  // The length is given because a plain C string would end at the NUL and compare as "a".
  EXPECT_EQ(Text((*p.value)[1]), std::string_view("a\0b", 3));
}

TEST(SceneJson, RejectsBadInputWithReasonAndOffset) {
  struct Case {
    // A std::string, so a row can hold NUL bytes, with its length given, and nestings built by
    // repetition.
    std::string text;
    const char* error;
    size_t offset;
  };
  const Case cases[] = {
      {"[1,2", "unexpected end of text", 4},
      {R"({"a" 1})", "expected ':'", 5},
      {R"("\ud800")", "lone surrogate", 7},
      {R"("\udc00")", "lone surrogate", 7},
      {R"("\x")", "bad escape", 2},
      {"\"a\nb\"", "control character in string", 2},
      {"01", "unexpected text after the value", 1},
      {"1.", "invalid number", 2},
      {"1e999", "number out of range", 0},
      {"[] x", "unexpected text after the value", 3},
      {"tru", "invalid literal", 0},
      {"", "unexpected end of text", 0},
      {std::string(300, '[') + std::string(300, ']'), "nesting too deep", 201},
      {std::string(201, '[') + "1" + std::string(201, ']'), "nesting too deep", 201},  // a value below the limit
      {std::string(201, '[') + "\"\\x\"", "nesting too deep", 201},  // comes before the fault in it
      {"\"\\u12\"", "bad \\u escape", 3},
      {"\"\\u12\"   ", "bad \\u escape", 5},
      {"\"\\ud800\\u0041\"", "lone surrogate", 13},
      {"\"a\\udc00\\x\"", "lone surrogate", 8},  // the first fault of one string
      {"\"\\", "unterminated string", 2},
      {"\"ab", "unterminated string", 3},
      {std::string("\"a\0\"", 4), "control character in string", 2},
      {std::string("1\0", 2), "unexpected text after the value", 1},
      {std::string("\0", 1), "invalid value", 0},
      {"-", "invalid value", 1},
      {"[1,]", "invalid value", 3},
      {"[tx]", "invalid literal", 1},
      {"{\"a\":1,}", "expected a member name", 7},
      {"{\"a\":1 x", "expected ',' or '}'", 7},
      {"{\"a\":1", "unexpected end of text", 6},
      {"[1 2]", "expected ',' or ']'", 3},
  };
  for (const Case& c : cases) {
    // Cut to 20 characters, so the rows with hundreds of brackets keep a readable trace.
    SCOPED_TRACE(c.text.substr(0, 20));
    auto p = Parse(c.text);
    EXPECT_FALSE(p.value);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.offset, c.offset);
  }
}

}  // namespace
}  // namespace engine::detail::json
