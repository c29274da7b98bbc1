// JSON text to data objects and back.

#include "session/data_object_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/log.h"

namespace orlith {
namespace {

using net::DataType;
using net::TypedValue;

// Reads one text and converts its root. A refused text fails the test with the reader's reason and
// byte, then gives Null so the remaining cases still run. That check matters because {} and []
// give Null as well.
TypedValue Scalar(std::string_view json) {
  DataJsonRead read = ReadDataJson(json);
  EXPECT_TRUE(read.root) << read.error << " at byte " << read.offset;
  return read.root ? DataObjectUtil::JsonToDataValue(&*read.root) : TypedValue::Null();
}

TEST(DataObjectJson, ScalarsAndArraysTakeTheNarrowestTypeTheirTextParsesAs) {
  struct Case {
    std::string_view json;
    TypedValue expected;
  };
  // A bare whole number is an int if it fits 32 bits, a long if it fits 64, and otherwise a float:
  // 9223372036854775808 is one past the largest long. Quotes keep "12" a text. An array takes one
  // type that suits all its elements, so a single 3000000000 makes longs, a single 1.5 makes
  // floats, and a bare x turns the 1 beside it into text.
  const Case cases[] = {
      {"7", TypedValue::Int(7)},
      {"-2147483648", TypedValue::Int(INT32_MIN)},
      // Whole numbers past 32 bits stay exact as longs (a float would drop digits).
      {"3000000000", TypedValue::Long(3000000000LL)},
      {"-9223372036854775808", TypedValue::Long(INT64_MIN)},
      {"9223372036854775808", TypedValue::Float(9223372036854775808.0f)},
      {"1.5", TypedValue::Float(1.5f)},
      {"true", TypedValue::Bool(true)},
      {"FALSE", TypedValue::Bool(false)},
      {"\"x\"", TypedValue::UtfString("x")},
      {"\"12\"", TypedValue::UtfString("12")},
      {"abc", TypedValue::UtfString("abc")},
      {"{}", TypedValue::Null()},
      {"[]", TypedValue::Null()},
      {"[1,2]", TypedValue::IntArray({1, 2})},
      {"[1,3000000000]", TypedValue::LongArray({1, 3000000000LL})},
      {"[1.5,2]", TypedValue::FloatArray({1.5f, 2.0f})},
      {"[2,1.5]", TypedValue::FloatArray({2.0f, 1.5f})},
      {"[true,False]", TypedValue::BoolArray({true, false})},
      {"[1,x]", TypedValue::UtfStringArray({"1", "x"})},
      {"[\"a\",\"b\\\"c\"]", TypedValue::UtfStringArray({"a", "b\"c"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(Scalar(c.json), c.expected);
  }
}

TEST(DataObjectJson, ObjectsAndMixedArraysNest) {
  // The quotes around x matter: a number beside a quoted text gives a data array whose elements
  // keep their own types, while the bare [1,x] above gives a text array.
  auto object = DataObjectUtil::JsonToDataObject(R"({"a":[1,"x"],"o":{"n":2},"e":{}})");
  ASSERT_TRUE(object);
  auto a = object->GetDataArray("a");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->Size(), 2u);
  EXPECT_EQ(*a->GetElementAt(0), TypedValue::Int(1));
  EXPECT_EQ(*a->GetElementAt(1), TypedValue::UtfString("x"));
  ASSERT_TRUE(object->GetDataObject("o"));
  EXPECT_EQ(object->GetDataObject("o")->GetInt("n"), 2);
  // The empty object becomes a Null value, but its key stays.
  EXPECT_EQ(object->Get("e")->type(), DataType::Null);
  EXPECT_EQ(object->GetKeys(), (std::vector<std::string>{"a", "o", "e"}));
}

TEST(DataObjectJson, RootsThatAreNoObjectGoUnderDatAndEmptyRootsGiveNone) {
  auto array = DataObjectUtil::JsonToDataObject("[1,2]");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->GetKeys(), std::vector<std::string>{"dat"});
  EXPECT_EQ(*array->Get("dat"), TypedValue::IntArray({1, 2}));
  auto scalar = DataObjectUtil::JsonToDataObject("42");
  ASSERT_TRUE(scalar);
  EXPECT_EQ(scalar->GetInt("dat"), 42);
  // Empty roots give no object at all, not one with a Null under dat, so a caller has to test the
  // result before using it.
  EXPECT_FALSE(DataObjectUtil::JsonToDataObject(""));
  EXPECT_FALSE(DataObjectUtil::JsonToDataObject("{}"));
  EXPECT_FALSE(DataObjectUtil::JsonToDataObject("[]"));
}

// The document reader decodes only \" and splits keys at the first quote: a \n or
// \u00e9 reached the server as backslash text, and a key holding \" lost its member.
TEST(DataObjectJson, TextsAndKeysDecodeEveryEscape) {
  struct Case {
    std::string_view json;
    std::string text;
  };
  const Case cases[] = {
      {R"("a\"b")", "a\"b"},
      {R"("a\\b")", "a\\b"},
      {R"("a\\")", "a\\"},
      {R"("\/")", "/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u00e9")", "\xc3\xa9"},
      {R"("\u20AC")", "\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},  // a surrogate pair is one character
      {R"("\u0000")", std::string(1, '\0')},
      {R"('it\'s')", "it's"},
      {R"("a,b]}")", "a,b]}"},
      {R"("line
break")", "line\nbreak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(Scalar(c.json), TypedValue::UtfString(c.text));
    // The same text as a key and inside a text array.
    auto object = DataObjectUtil::JsonToDataObject("{" + std::string(c.json) + ":[" + std::string(c.json) + "]}");
    // Commas and brackets inside the quotes must not end the key or the array, or the "a,b]}" case
    // would break up here.
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetKeys(), std::vector<std::string>{c.text});
    EXPECT_EQ(*object->Get(c.text), TypedValue::UtfStringArray({c.text}));
  }
  auto members = DataObjectUtil::JsonToDataObject(R"({"say \"hi\"":1,"":2,"n":3})");
  ASSERT_TRUE(members);
  // An empty key is a key like others, and the member after it is still read.
  EXPECT_EQ(members->GetKeys(), (std::vector<std::string>{"say \"hi\"", "", "n"}));
}

TEST(DataObjectJson, TextTheReaderRefusesIsLoggedWithItsByteAndGivesNone) {
  struct Case {
    std::string json;
    std::string reason;
    size_t offset;
  };
  // Offsets count bytes from 0. Something left open is reported at the end of the text for objects
  // and arrays ({"a":1 gives 6), but at the opening quote for a text. A bad escape points to its
  // backslash, and a broken surrogate pair to the first half. Offset 1000 is the 1001st opening
  // bracket, the first one too deep.
  const Case cases[] = {
      {std::string(1200, '[') + std::string(1200, ']'), "1000 depth", 1000},
      {R"({"a":1)", "not closed", 6},
      {R"({"a":1,"b":2)", "not closed", 12},
      {R"([1,2)", "not closed", 4},
      {R"({"a" 1})", "colon", 5},
      {R"({a:1})", "member name", 1},
      {R"({"a":1 "b":2})", "comma", 7},
      {R"([1,,2])", "value is missing", 3},
      {R"([1,])", "value is missing", 3},
      {R"({"a":})", "value is missing", 5},
      {R"("abc)", "text is not closed", 0},
      {R"("a\x")", "unknown escape", 2},
      {R"("\u12")", "four hex digits", 1},
      {R"("\ud83d")", "lone surrogate", 1},
      {R"("\ude00")", "lone surrogate", 1},
      {R"("\ud83d\u0041")", "lone surrogate", 1},
      {R"({"a":1}x)", "after the end", 7},
      {R"([a"b"])", "quote or bracket", 2},
  };
  for (const Case& c : cases) {
    // The first case is 2400 characters long, so the trace is cut short.
    SCOPED_TRACE(c.json.substr(0, 40));
    DataJsonRead read = ReadDataJson(c.json);
    EXPECT_FALSE(read.root);
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    EXPECT_EQ(read.offset, c.offset);
    engine::LogCapture log;
    // The same refusal by way of the conversion: the caller only sees that there is no object, and
    // the reason and byte go to the log.
    EXPECT_FALSE(DataObjectUtil::JsonToDataObject(c.json));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.reason));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "at byte " + std::to_string(c.offset)));
  }
}

TEST(DataObjectJson, WritesStrictJson) {
  auto inner = net::DataObject::Make();
  // This is 2^53 + 1, which a double cannot hold. Written by way of a double, it would end in 2
  // instead of 3.
  inner->PutLong("big", 9007199254740993LL);
  auto list = net::DataArray::Make();
  list->AddInt(1);
  list->AddNull();
  list->AddUtfString("q\"");
  list->AddDataObject(inner);
  struct Case {
    std::string name;
    TypedValue value;
    std::string json;
  };
  const Case cases[] = {
      {"booleans", TypedValue::Bool(true), "true"},
      {"false", TypedValue::Bool(false), "false"},
      {"escapes", TypedValue::UtfString("a\"b\\c\n\t\x01"), R"("a\"b\\c\n\t\u0001")"},
      {"long text", TypedValue::Text("x\"y"), R"("x\"y")"},
      {"byte", TypedValue::Byte(200), "200"},
      {"short", TypedValue::Short(-3), "-3"},
      {"long", TypedValue::Long(INT64_MIN), "-9223372036854775808"},
      {"float", TypedValue::Float(1.5f), "1.5"},
      {"double", TypedValue::Double(0.1), "0.1"},
      {"nan", TypedValue::Double(std::numeric_limits<double>::quiet_NaN()), "null"},
      {"infinity", TypedValue::Float(std::numeric_limits<float>::infinity()), "null"},
      {"bool array", TypedValue::BoolArray({true, false}), "[true,false]"},
      {"empty int array", TypedValue::IntArray({}), "[]"},
      {"byte array", TypedValue::ByteArray({1, 255}), "[1,255]"},
      {"double array", TypedValue::DoubleArray({0.5, NAN}), "[0.5,null]"},
      {"text array", TypedValue::UtfStringArray({"a", "\"b\""}), R"(["a","\"b\""])"},
      {"data array", TypedValue::Array(list), R"([1,null,"q\"",{"big":9007199254740993}])"},
      {"null", TypedValue::Null(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    DataObjectUtil::DataValueToJson(out, &c.value);
    EXPECT_EQ(out, c.json);
  }
  std::string none;
  DataObjectUtil::DataValueToJson(none, nullptr);
  EXPECT_EQ(none, "null");
}

TEST(DataObjectJson, ObjectsKeepKeyOrderAndEscapeKeys) {
  auto object = net::DataObject::Make();
  object->PutBool("ok", true);
  object->PutUtfString("say \"hi\"", "a\"b");
  object->PutInt("n", 3);
  EXPECT_EQ(DataObjectUtil::DataObjectToJson(object.get()), R"({"ok":true,"say \"hi\"":"a\"b","n":3})");
  EXPECT_EQ(DataObjectUtil::DataObjectToJson(nullptr), std::nullopt);
  // JsonToDataObject reads {} as none, so an empty object does not survive the way out and back.
  EXPECT_EQ(DataObjectUtil::DataObjectToJson(net::DataObject::Make().get()), "{}");
}

TEST(DataObjectJson, WrittenObjectsReadBackWithTheirTypes) {
  auto object = net::DataObject::Make();
  object->PutInt("i", -5);
  // 2^32 needs more than 32 bits, so it returns as a long. A small long such as 5 would return as
  // an int and make the objects differ, so this test uses only values whose type the reader finds
  // again from the text.
  object->PutLong("l", 4294967296LL);
  object->PutBool("b", false);
  object->PutUtfString("s", "a\"b\\c\n\x01\xc3\xa9");
  object->PutUtfString("key \"q\"\t", "v");
  object->PutIntArray("ia", {1, 2, 3});
  object->PutUtfStringArray("sa", {"x\"", "\\"});
  // The optional can be dereferenced without a test because only a null object gives nullopt.
  auto back = DataObjectUtil::JsonToDataObject(*DataObjectUtil::DataObjectToJson(object.get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *object);
}

}  // namespace
}  // namespace orlith
