/*
 * Covers a JSON table that holds an indexed part and a named part in one container, together with
 * the scalar nodes stored in it. Many checks go from text to table and back, so the output of
 * ToJson serves as a compact picture of what the lenient reader kept. Others follow numbers
 * through classification, range checks and exact double round trips. The rest deal with growth,
 * with enumerators that a change makes stale, and with the lifetime of reference-counted nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "util/errors.h"
#include "util/json/json_cast.h"
#include "util/json/json_table.h"

namespace zorv::json {
namespace {

using util::KValueType;

// The cast gives null for a missing index and also for a nested table, so callers that dereference
// the result must name a scalar.
JsonValue* ValueAt(const JsonTable& t, int32_t index) { return dynamic_cast<JsonValue*>(t.FindValue(index)); }
JsonValue* ValueOf(const JsonTable& t, std::string_view name) { return dynamic_cast<JsonValue*>(t.FindValue(name)); }

TEST(JsonTable, ReadsArrayPartAndWritesItBack) {
  JsonTable t("[1, 2, 'x', true]");
  ASSERT_EQ(t.ArrayCount(), 4);
  EXPECT_EQ(t.GetInt(0), 1);
  EXPECT_EQ(t.FindValue(2)->value(), "x");
  EXPECT_TRUE(t.FindValue(2)->isString());
  EXPECT_TRUE(t.FindValue(3)->boolValue());
  EXPECT_EQ(t.FindValue(4), nullptr);
  EXPECT_EQ(t.FindValue(-1), nullptr);
  EXPECT_EQ(t.ToJson(), "[1,2,\"x\",true]");
}

TEST(JsonTable, RepeatedNameReplacesInPlaceAndOrderHolds) {
  // The second "a" takes over the first one's slot, so 3 is written ahead of "b" and the name
  // count stays at 2.
  JsonTable t("{'a':1,'b':{'c':[1,2]},'a':3}");
  EXPECT_EQ(t.NameCount(), 2);
  EXPECT_EQ(t.GetInt("a"), 3);
  ASSERT_NE(t.GetTable("b"), nullptr);
  EXPECT_EQ(t.GetTable("b")->GetTable("c")->GetInt(1), 2);
  EXPECT_EQ(t.ToJson(), "{\"a\":3,\"b\":{\"c\":[1,2]}}");
}

TEST(JsonTable, BothPartsInOneTableWriteArrayFirst) {
  // Array members come out first whatever their place in the text, and a table with any names is
  // written in braces.
  JsonTable t("{'a':1, 2}");
  EXPECT_EQ(t.ArrayCount(), 1);
  EXPECT_EQ(t.NameCount(), 1);
  EXPECT_EQ(t.ToJson(), "{2,\"a\":1}");
}

TEST(JsonTable, EmptyTablesWriteNothingAndReadBackAsNull) {
  JsonTable empty;
  EXPECT_EQ(empty.ToJson(), "");
  JsonTable t;
  // An empty table writes no text, so its parent ends up as {"a":}. Reading that back gives a
  // scalar of type Null, so the fact that "a" was a table is lost.
  t.Insert("a", MakeNode<JsonTable>(), false);
  EXPECT_EQ(t.ToJson(), "{\"a\":}");
  JsonTable back(t.ToJson());
  auto* a = ValueOf(back, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value(), std::nullopt);
  EXPECT_EQ(a->type(), KValueType::Null);
}

// Each text against the writer's form of what was read; the reader never fails.
TEST(JsonTable, LenientReading) {
  struct Case { std::string_view text, written; };
  // A scalar is stored when a separator or closing bracket follows it. In "1, 2" the comma stores
  // 1 and nothing stores 2, and "[1,2" loses its 2 for the same reason.
  const Case cases[] = {
      {"1, 2", "[1]"},                     // the member no separator followed is dropped
      {"'lone'", ""},                      // a lone quoted string gives an empty table
      {"{a:1, b : x y }", "{\"a\":1,\"b\":x y}"},  // unquoted names and values, trimmed
      {"['a' 'b', 'c' d]", "[\"b\",\"c\"]"},        // last quoted string wins
      {"[[1]]]", "[[1]]"},                  // a closing bracket after a closed container adds nothing
      {"[[1]],[2]]", "[[1],2]"},            // after a comma a later container fills the same table
      {"{'a':1},{'b':2}", "{\"a\":1,\"b\":2}"},
      {"{'a':1} {'b':2}", "{\"a\":1}"},       // without the comma no value is allowed yet
      {"[1,,2]", "[1,2]"},                  // an empty place is skipped
      {"{'k':}", "{\"k\":}"},               // a name without value is Null
      {"[1,2", "[1]"},                      // unclosed: what was stored stays
      {"]]]}}", ""},
      {"[\"a\\\"b\"]", "[\"a\\\"b\"]"},     // an escaped quote does not end the string
      {"[\"unterminated", ""},
      {"{\"a\":[1,{\"b\":2}],\"c\":'d'}", "{\"a\":[1,{\"b\":2}],\"c\":\"d\"}"},
      {"[1] 7 ]", "[1]"},                   // a value with no container to go to is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JsonTable(c.text).ToJson(), c.written);
  }
}

TEST(JsonTable, QuotedTextRoundTripsThroughEscapes) {
  JsonTable t;
  const std::string text = "it's \"q\" \\ \t\n é";
  t.Add(std::string(text));
  const std::string written = t.ToJson();
  // The writer escapes the apostrophe too, which Quoted leaves bare, and the reader accepts that
  // escape. The accented letter passes through as it is.
  EXPECT_EQ(written, "[\"it\\'s \\\"q\\\" \\\\ \\t\\n é\"]");
  JsonTable back(written);
  EXPECT_EQ(back.FindValue(0)->value(), text);
}

// Servers that escape slashes send every URL as `http:\/\/...`.
TEST(JsonTable, EscapedSlashReadsAsSlash) {
  struct Case { std::string_view text, value, written; };
  // Escapes must be read from left to right. In a\\/b the two backslashes form one, so the slash
  // after them is plain; replacing every \/ first would swallow a backslash. The writer puts out
  // plain slashes, so the text can change while the value does not.
  const Case cases[] = {
      {R"(["http:\/\/cdn.example\/a"])", "http://cdn.example/a", R"(["http://cdn.example/a"])"},
      {R"(['\/\n'])", "/\n", R"(["/\n"])"},
      {R"(["a\\/b"])", R"(a\/b)", R"(["a\\/b"])"},  // an escaped backslash, then a plain slash
      {R"(["\\\/"])", R"(\/)", R"(["\\/"])"},
      {R"(["\/\u0041"])", "/A", R"(["/A"])"},
      {R"(["a/b\t"])", "a/b\t", R"(["a/b\t"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonTable t(c.text);
    ASSERT_NE(t.FindValue(0), nullptr);
    EXPECT_EQ(t.FindValue(0)->value(), c.value);
    EXPECT_EQ(t.ToJson(), c.written);
  }
  // Names go through the same unescaping as values, so the lookup uses the plain slash.
  const JsonTable named(R"({"a\/b":"x\/y"})");
  EXPECT_EQ(named.GetString("a/b"), "x/y");
}

TEST(JsonTable, BadUnicodeEscapeIsAFormatError) {
  try {
    JsonTable t("{'a':'\\uZZZZ'}");
    ADD_FAILURE() << "no error";
  } catch (const util::Error& e) {
    EXPECT_EQ(e.kind(), util::ErrorKind::Format);
  }
  EXPECT_EQ(JsonTable("['\\u0041']").FindValue(0)->value(), "A");
}

TEST(JsonValue, ClassificationAndTypedReads) {
  // The numbers sit on range edges: the largest uint64, the smallest int64, and a 23-digit integer
  // that fits neither and is classed Invalid.
  JsonTable t("[0.3, 18446744073709551615, -9223372036854775808, 12345678901234567890123, 70000, '12', Inf]");
  EXPECT_EQ(t.FindValue(0)->doubleValue(), 0.3);
  auto* big = ValueAt(t, 1);
  EXPECT_EQ(big->CheckValueType(), KValueType::ULong);
  EXPECT_EQ(big->ulongValue(), UINT64_MAX);
  // A value out of the getter's range reads as 0; it is neither wrapped nor clamped.
  EXPECT_EQ(big->longValue(), 0);
  EXPECT_EQ(ValueAt(t, 2)->CheckValueType(), KValueType::Long);
  auto* invalid = ValueAt(t, 3);
  EXPECT_EQ(invalid->CheckValueType(), KValueType::Invalid);
  EXPECT_EQ(invalid->intValue(), 0);
  EXPECT_EQ(invalid->doubleValue(), 0);
  EXPECT_FALSE(invalid->boolValue());
  auto* n70000 = ValueAt(t, 4);
  // 70000 is over the uint16 maximum of 65535. The cast gives 0, where plain truncation would give
  // 4464.
  EXPECT_EQ(JsonCast<uint16_t>::Get(*n70000), 0);
  EXPECT_EQ(n70000->intValue(), 70000);
  EXPECT_EQ(n70000->uintValue(), 70000u);
  auto* quoted12 = ValueAt(t, 5);
  EXPECT_EQ(quoted12->intValue(), 12);
  EXPECT_EQ(JsonCast<uint8_t>::Get(*quoted12), 0);  // the narrow casters take no text parse
  auto* inf = ValueAt(t, 6);
  EXPECT_EQ(inf->CheckValueType(), KValueType::Unkown);  // asked again on every read
  EXPECT_EQ(inf->CheckValueType(), KValueType::Unkown);
}

TEST(JsonValue, GettersByKind) {
  // The largest float is about 3.4E+38, so 1e39 does not fit and reads as 0 instead of infinity.
  const JsonValue bigDouble(1e39);
  EXPECT_EQ(bigDouble.floatValue(), 0.0f);  // beyond float range
  EXPECT_EQ(JsonValue(std::numeric_limits<double>::quiet_NaN()).floatValue(), 0.0f);
  EXPECT_EQ(JsonValue(2.5).floatValue(), 2.5f);
  // Negative numbers read as 0 through the unsigned getters instead of wrapping to a huge value.
  EXPECT_EQ(JsonValue(int64_t{-3}).ulongValue(), 0u);
  EXPECT_EQ(JsonValue(int64_t{-3}).uintValue(), 0u);
  EXPECT_EQ(JsonValue(int64_t{5000000000}).intValue(), 0);
  EXPECT_EQ(JsonValue(std::string(" 42 "), true).intValue(), 42);  // quoted text: the text parse
  EXPECT_EQ(JsonValue(std::string("-0"), true).uintValue(), 0u);
  EXPECT_TRUE(JsonValue(std::string("TRUE"), true).boolValue());
  EXPECT_EQ(JsonValue(std::string("1e3"), true).doubleValue(), 1000);
  // This is one past the largest int32, 2147483647, so the text parse gives 0 as well.
  EXPECT_EQ(JsonValue(std::string("2147483648"), true).intValue(), 0);
  EXPECT_EQ(JsonValue(std::nullopt, false).type(), KValueType::Null);
  EXPECT_EQ(JsonValue(std::nullopt, false).ToJson(), "");
  EXPECT_EQ(std::get<std::string>(JsonValue(std::string("t"), true).objectValue()), "t");
  // The second constructor argument says whether the text was quoted. Quoted text stays a string,
  // unquoted "7" becomes an int64, and unquoted text that is no number gives monostate.
  EXPECT_EQ(std::get<int64_t>(JsonValue(std::string("7"), false).objectValue()), 7);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(JsonValue(std::string("x"), false).objectValue()));
  JsonTable t;
  EXPECT_EQ(std::get<const JsonNode*>(t.objectValue()), &t);
  EXPECT_EQ(JsonNode::ToText(nullptr), std::nullopt);
  EXPECT_EQ(JsonNode::ToInt(nullptr), 0);
}

TEST(JsonValue, MadeFromScalars) {
  // 2^63 is one past the largest int64, so it has to stay ULong. A uint64 that fits, such as 5, is
  // stored as Long.
  const JsonValue top(uint64_t{9223372036854775808ULL});
  EXPECT_EQ(top.type(), KValueType::ULong);
  EXPECT_EQ(top.longValue(), 0);
  EXPECT_EQ(top.ulongValue(), 9223372036854775808ULL);
  EXPECT_EQ(JsonValue(uint64_t{5}).type(), KValueType::Long);
  // A node made from a bool writes "True" with a capital, while a true read from text is written
  // back as it was read.
  EXPECT_EQ(JsonValue(true).ToJson(), "True");
  EXPECT_EQ(JsonValue(int64_t{-12}).ToJson(), "-12");
  struct Case { double v; std::string_view text; };
  // Plain digits are used up to 1e14 and down to 0.0001. 1e15 and 1e-5 switch to an exponent with
  // a sign and at least two digits.
  const Case cases[] = {{3, "3"}, {2.5, "2.5"}, {1e15, "1E+15"}, {1e14, "100000000000000"},
                        {0.0001, "0.0001"}, {-1e-5, "-1E-05"}, {1.5e20, "1.5E+20"}};
  for (const Case& c : cases) EXPECT_EQ(JsonValue(c.v).ToJson(), c.text) << c.v;
}

// The text a double is written as reads back as that very double: the writer's
// shortest form, read correctly rounded.
TEST(JsonValue, DoubleTextReadsBack) {
  // The number is wrapped in an array because the reader stores a bare value when a separator or
  // bracket follows it.
  const auto readBack = [](double v) {
    std::string text(1, '[');  // appends: g++ 12 warns falsely on "[" + s
    text += JsonValue(v).ToJson();
    text += ']';
    JsonTable back(text);
    return back.FindValue(0)->doubleValue();
  };
  // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  struct Case { double v; std::string_view text; };
  const Case cases[] = {
      {0.3, "0.3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740994.0, "9.007199254740994E+15"},
      {1e23, "1E+23"},
      {2.5e-10, "2.5E-10"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {-std::nextafter(std::numeric_limits<double>::max(), 0.0), "-1.7976931348623155E+308"},
      {1e-291, "1E-291"},
      {-0.0, "-0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JsonValue(c.v).ToJson(), c.text);
    EXPECT_TRUE(same(readBack(c.v), c.v));
  }
  // Any bit pattern, and the band where most game numbers live. Below 1e-291 the
  // classifier cannot read every double (its exponents stop at 308).
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> band(-17, 50);  // about 1e-5 to 1e15
  for (int i = 0; i < 40000; ++i) {
    double v;
    if (i % 2 == 0) {
      // Even turns reinterpret 64 random bits as a double, which can give NaN or infinity, so
      // those are skipped along with the tiny values.
      const uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v) || std::fabs(v) < 1e-291) continue;
    } else {
      // The shift leaves 53 random bits, the precision of a double. Dividing by 2^53 and adding 1
      // gives a number from 1 to 2, which ldexp scales by 2^-17 to 2^50.
      v = std::ldexp(static_cast<double>(rng() >> 11) / 9007199254740992.0 + 1, band(rng));
    }
    ASSERT_TRUE(same(readBack(v), v)) << JsonValue(v).ToJson();
  }
}

TEST(JsonTable, InsertAddAndCasts) {
  JsonTable t;
  // The last argument chooses what a taken name does: true throws and keeps the old value, false
  // replaces it.
  t.Insert("a", MakeNode<JsonValue>(int64_t{1}), true);
  EXPECT_THROW(t.Insert("a", MakeNode<JsonValue>(int64_t{2}), true), util::Error);
  EXPECT_EQ(t.GetInt("a"), 1);
  EXPECT_EQ(t.NameCount(), 1);
  t.Add(Ptr<JsonNode>());  // ignored
  t.Add(std::string("s"));
  t.Add(int32_t{7});
  t.Add(2.5f);
  t.Add(true);
  t.Add(uint64_t{UINT64_MAX});
  EXPECT_EQ(t.ToJson(), "{\"s\",7,2.5,True,18446744073709551615,\"a\":1}");
  EXPECT_EQ(t.GetString("a"), "1");
  EXPECT_EQ(t.GetString("missing"), std::nullopt);
  EXPECT_EQ(t.GetTable("a"), nullptr);
  // 2.5 sits at index 2, after "s" and 7, because the null node added first took no place.
  EXPECT_FLOAT_EQ(t.GetFloat(2), 2.5f);
}

TEST(JsonTable, NamePartGrowsThroughPrimesKeepingOrder) {
  JsonTable t;
  std::vector<int32_t> capacities;
  std::string expected = "{";
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string("k").append(std::to_string(i));
    t.Insert(name, MakeNode<JsonValue>(int64_t{i}), false);
    // The capacity is noted after each insert, so index 3 is the fourth name: it no longer fits in
    // 3 slots and moves the table to 7. The eighth moves it to 17 and the eighteenth to 37.
    capacities.push_back(t.NameCapacity());
    expected += '"';
    expected += name;
    expected += "\":";
    expected += std::to_string(i);
    expected += ',';
  }
  expected.back() = '}';
  EXPECT_EQ(capacities[0], 3);
  EXPECT_EQ(capacities[3], 7);
  EXPECT_EQ(capacities[7], 17);
  EXPECT_EQ(capacities[17], 37);
  EXPECT_EQ(t.ToJson(), expected);
  // Looking up every name after the last growth shows that entries remain reachable, not just
  // listed in order.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(t.GetInt(std::string("k").append(std::to_string(i))), i);
  // A requested capacity of 10 is rounded up to the prime 11.
  EXPECT_EQ(JsonTable(0, 10).NameCapacity(), 11);
}

TEST(JsonTable, Enumerators) {
  JsonTable t("{1, 'a':2, 3, 'b':4}");
  auto pairs = t.GetEnumerator();
  // CheckedCurrent throws before the first MoveNext and again after the last, since the enumerator
  // stands on no entry at either point.
  EXPECT_THROW(pairs.CheckedCurrent(), util::Error);
  std::vector<std::string> names;
  while (pairs.MoveNext()) names.emplace_back(pairs.Current().first);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_THROW(pairs.CheckedCurrent(), util::Error);

  std::vector<int> ints;
  // The walk covers the indexed part before the named part, so the text order 1, 2, 3, 4 comes out
  // as 1, 3, 2, 4.
  for (auto nodes = t.Nodes(); nodes.MoveNext();) ints.push_back(nodes.Current()->intValue());
  EXPECT_EQ(ints, (std::vector<int>{1, 3, 2, 4}));
  EXPECT_THROW(t.Nodes().Reset(), util::Error);

  auto untyped = t.Untyped();
  ASSERT_TRUE(untyped.MoveNext());
  // The key is a variant: an int32 index for the array part and a string_view for names. Two more
  // steps pass index 1 and land on "a".
  EXPECT_EQ(std::get<int32_t>(untyped.Current().first), 0);
  untyped.MoveNext();
  untyped.MoveNext();
  EXPECT_EQ(std::get<std::string_view>(untyped.Current().first), "a");

  auto stale = t.GetEnumerator();
  ASSERT_TRUE(stale.MoveNext());
  t.Insert("a", MakeNode<JsonValue>(int64_t{9}), false);  // a replacement changes the stamp too
  try {
    // The enumerator compares versions when it moves, so a change made after the last step shows
    // up here, on the next MoveNext.
    stale.MoveNext();
    ADD_FAILURE() << "no error";
  } catch (const util::Error& e) {
    EXPECT_STREQ(e.what(), "JsonTable version changed");
  }
}

// Nesting from outside text is read, written and freed without recursion.
TEST(JsonTable, DeepNestingNeitherOverflowsNorLeaks) {
  const int depth = 200000;
  // At 200000 levels, one stack frame per level would be likely to exhaust an ordinary stack.
  // JsonTable has to take this depth, while JsonObject stops at 1000. The enclosing block ends the
  // table's life here, so freeing is tested too.
  const std::string text = std::string(depth, '[') + "1" + std::string(depth, ']');
  {
    JsonTable t(text);
    EXPECT_EQ(t.ToJson(), text);
  }
  {
    std::string wide(1, '[');  // more members pending at once than the free queue holds
    // Each turn adds one member three arrays deep, and the last comma is then overwritten by the
    // closing bracket.
    for (int i = 0; i < 10000; ++i) wide += "[[[1,2]]],";
    wide.back() = ']';
    JsonTable t(wide);
    EXPECT_EQ(t.ArrayCount(), 10000);
  }
  auto shared = MakeNode<JsonValue>(std::string("x"), true);
  {
    JsonTable a, b;
    a.Add(shared);
    b.Add(shared);  // one node in two tables
  }
  // Both tables have gone out of scope and given up their references, so the one held by this
  // variable is left. Freeing a table must not destroy nodes that others still hold.
  EXPECT_EQ(shared->refCount(), 1u);
}

}  // namespace
}  // namespace zorv::json
