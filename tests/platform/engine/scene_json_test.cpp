#include "platform/engine/detail/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::detail::json {
namespace {

TEST(SceneJson, ReadsValuesAndEscapes) {
  auto p = Parse(R"( {"a": [1, -2.5e1, 0], "s": "x\"\\\/\n\u00e9\ud83d\ude00", "t": true, "n": null, "a": 9} )");
  ASSERT_TRUE(p.value) << p.error;
  const Node& root = *p.value;
  ASSERT_TRUE(root.IsObject());
  const Node* a = root.Find("a");  // the first of a repeated name
  ASSERT_TRUE(a && a->IsArray());
  ASSERT_EQ(a->items.size(), 3u);
  EXPECT_EQ(a->items[1].number, -25);
  EXPECT_EQ(root.Find("s")->text, "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(root.Find("t")->boolean);
  EXPECT_TRUE(root.Find("n")->IsNull());
  EXPECT_EQ(root.Find("missing"), nullptr);
}

TEST(SceneJson, RejectsBadInputWithReasonAndOffset) {
  struct Case {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    auto p = Parse(c.text);
    EXPECT_FALSE(p.value);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.offset, c.offset);
  }
}

}  // namespace
}  // namespace engine::detail::json
