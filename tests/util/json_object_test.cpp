/*
 * Pins down how a lenient JSON splitter turns text into a tree of ordered children and writes it
 * back. Malformed text such as "[1,]" still gives a tree, while nesting past a fixed limit throws.
 */
#include <gtest/gtest.h>

#include "util/errors.h"
#include "util/json/json_object.h"

namespace zorv::json {
namespace {

using Type = JsonObject::Type;

TEST(JsonObject, KeepsTextOrderDuplicatesAndKinds) {
  // Single quotes are read but written back as double quotes. Both members named "a" stay as
  // separate children, unlike in JsonTable, where the later one replaces the earlier.
  const JsonObject o("{'a':1,'b':[1,2,'x'],'a':'y'}");
  ASSERT_EQ(o.type(), Type::Object);
  ASSERT_EQ(o.childCount(), 3);
  EXPECT_EQ(o[0]->name(), "a");
  EXPECT_EQ(o[0]->type(), Type::Value);
  EXPECT_EQ(o[0]->value(), "1");
  const JsonObject* b = o[1];
  EXPECT_EQ(b->name(), "b");
  ASSERT_EQ(b->type(), Type::Array);
  ASSERT_EQ(b->childCount(), 3);
  EXPECT_EQ(b->GetChild(2)->type(), Type::String);
  EXPECT_EQ(b->GetChild(2)->value(), "x");
  EXPECT_EQ(b->GetChild(0)->name(), std::nullopt);  // array members have no names
  EXPECT_EQ(o[2]->value(), "y");
  EXPECT_EQ(o.GetChild(3), nullptr);
  EXPECT_EQ(o.GetChild(-1), nullptr);
  EXPECT_EQ(o.ToString(), "{\"a\":1,\"b\":[1,2,\"x\"],\"a\":\"y\"}");
}

TEST(JsonObject, SplittingEdgeCases) {
  struct Case { std::string_view text; Type type; int children; std::string_view written; };
  const Case cases[] = {
      {"[1,]", Type::Array, 2, "[1,]"},
      {"[]", Type::Array, 0, "[]"},
      {"[ ]", Type::Array, 0, "[]"},
      {"['a]b', 2]", Type::Array, 1, "[\"a\"]"},   // a quoted closing bracket ends the container
      {"['a[b', 2]", Type::Array, 0, "[]"},        // a quoted opening bracket swallows the rest
      {"[1,2] trailing, [3]", Type::Array, 2, "[1,2]"},
      {"  {\"k\" : \"v\"}  ", Type::Object, 1, "{\"k\":\"v\"}"},
      {"", Type::UnKnown, 0, ""},
      {"'", Type::String, 0, "\"\""},
      {"plain", Type::Value, 0, "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonObject o(c.text);
    EXPECT_EQ(o.type(), c.type);
    EXPECT_EQ(o.childCount(), c.children);
    EXPECT_EQ(o.ToString(), c.written);
  }
  // The place after the last comma counts as a child of kind UnKnown with empty text. That is why
  // "[1,]" has two children and keeps its comma when written.
  const JsonObject unknownChild("[1,]");
  EXPECT_EQ(unknownChild[1]->type(), Type::UnKnown);
  EXPECT_EQ(unknownChild[1]->value(), "");
  // hasChild is true for an array with no members, so it does not promise that childCount is above
  // zero.
  EXPECT_TRUE(JsonObject("[]").hasChild());
  EXPECT_FALSE(JsonObject("1").hasChild());
}

TEST(JsonObject, EscapedQuoteInValue) {
  const JsonObject o("{\"m\":\"say \\\"hi\\\"\"}");
  ASSERT_EQ(o.childCount(), 1);
  EXPECT_EQ(o[0]->value(), "say \"hi\"");
  EXPECT_EQ(o.ToString(), "{\"m\":\"say \\\"hi\\\"\"}");
}

TEST(JsonObject, DepthLimit) {
  const auto nested = [](int levels) {
    // The outermost container is not counted as a level: nested(1000) has 1001 opening brackets
    // and parses, nested(1001) has 1002 and throws.
    std::string text(static_cast<size_t>(levels) + 1, '[');  // appends: g++ 12 warns falsely on "[" + s
    text.append(static_cast<size_t>(levels) + 1, ']');
    return text;
  };
  EXPECT_NO_THROW(JsonObject(nested(1000)));
  try {
    JsonObject o(nested(1001));
    ADD_FAILURE() << "no error";
  } catch (const util::Error& e) {
    EXPECT_EQ(e.kind(), util::ErrorKind::StackOverflow);
    EXPECT_STREQ(e.what(), "jsonobject just allow 1000 depth!");
  }
}

}  // namespace
}  // namespace zorv::json
