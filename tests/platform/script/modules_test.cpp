// The native modules: "struct" and "pb" round trips; "cjson" through require.
#include <gtest/gtest.h>

#include "platform/script/loader.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

using ModulesTest = StateTest;

// Packs and unpacks each row's values and compares the joined results with the joined inputs. Both
// sides go through table.concat, so numbers are formatted alike.
TEST_F(ModulesTest, StructRoundTrips) {
  struct Case {
    const char* fmt;
    const char* values;
    const char* size;  // struct.size, "" when it has none
  };
  // Sizes follow from the format: <bBhH is 1 + 1 + 2 + 2 = 6, and !4 <b i is one byte, three of
  // padding and a four-byte integer, so 8. -8388608 is the lowest value three signed bytes can
  // hold. A zero-ended string has no fixed size, hence the empty entry.
  const Case cases[] = {
      {"<i4", "-7", "4"},
      {">I2", "65535", "2"},
      {"<bBhH", "-1, 255, -300, 60000", "6"},
      {">l", "-123456789012", "8"},
      {"<d", "0.1", "8"},
      {"<f", "0.5", "4"},
      {"<i3", "-8388608", "3"},
      {"!4 <b i", "1, 2", "8"},
      {"s", "'zero ended'", ""},
      {"c5", "'fixed'", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    // unpack also returns the next position after the values, so the join is cut to the number of
    // inputs: "1, 2" comes back as 1, 2, 9 and only the first two are joined.
    std::string code = std::string("local s = struct.pack('") + c.fmt + "', " + c.values +
                       ") return table.concat({struct.unpack('" + c.fmt + "', s)}, ',', 1, select('#', " + c.values +
                       "))";
    lua_State* l = L;
    int top = lua_gettop(l);
    ASSERT_EQ(luaL_loadstring(l, ("local struct = require('struct') " + code).c_str()), 0);
    ProtectedCall(l, 0, 1);
    std::string expected = Eval(std::string("table.concat({") + c.values + "}, ',')");
    // The result is still on top here because Eval restores the stack height it found.
    EXPECT_EQ(lua_tostring(l, -1), expected);
    lua_settop(l, top);
    if (*c.size) {
      EXPECT_EQ(Eval(std::string("require('struct').size('") + c.fmt + "')"), c.size);
    }
  }
  // 258 is 1 * 256 + 2, so big-endian order gives the bytes 1 and 2. Neither is zero, which
  // matters as Eval reads its result up to the first zero byte.
  EXPECT_EQ(Eval("require('struct').pack('>I2', 258)"), "\x01\x02");
  EXPECT_EQ(Eval("select(3, require('struct').unpack('<bb', '\\1\\2'))"), "3");  // next position
  // One length byte plus the three characters of the string make 4.
  EXPECT_EQ(Eval("#require('struct').pack('<Bc0', 3, 'abc')"), "4");
  // When unpacking, c0 takes its length from the number read just before it and uses that number
  // up, so the first result is the string itself.
  EXPECT_EQ(Eval("select(1, require('struct').unpack('<Bc0', '\\3abc'))"), "abc");
}

TEST_F(ModulesTest, StructRejectsBadInput) {
  // Among these are data shorter than the format, an unknown letter, a width that is too large, a
  // string without its end, a start position past the data, a number out of range and a c0 with no
  // length before it.
  const char* bad[] = {
      "struct.unpack('<i4', 'ab')",         "struct.pack('q', 1)",       "struct.pack('i9', 1)",
      "struct.unpack('s', 'no end')",       "struct.size('s')",          "struct.pack('<i4', 'x')",
      "struct.unpack('<i4', 'abcd', 10)",   "struct.pack('<i4', 1e30)",  "struct.unpack('c0', 'abc')",
  };
  for (const char* code : bad) {
    SCOPED_TRACE(code);
    EXPECT_THROW(Run(std::string("local struct = require('struct') local _ = ") + code), ScriptError);
  }
}

TEST_F(ModulesTest, PbEncodesAndDecodesByMessageName) {
  std::optional<std::string> desc = ReadWholeFile(ORLITH_TEST_DESC);
  ASSERT_TRUE(desc);
  // Pushed with its length, since a binary descriptor may contain zero bytes.
  lua_pushlstring(L, desc->data(), desc->size());
  lua_setglobal(L, "desc");
  // Values that may be boolean or nil go through tostring, because table.concat refuses them.
  Run(R"(
    local pb = require('pb')
    assert(pb.load(desc))
    local bytes = pb.encode('orlith.test.Unit', {
      name = 'archer', id = 9007199254740000, kind = 'KIND_HERO', alive = true, speed = 2.5,
      blob = '\0\1\2', path = { { x = 1, y = 2 }, { x = -3 } }, stats = { atk = 7, def = 3 }, tags = { 5, 6 },
    })
    local u = pb.decode('orlith.test.Unit', bytes)
    result = table.concat({ u.name, tostring(u.id), u.kind, tostring(u.alive), u.speed, #u.blob,
      #u.path, u.path[2].x, tostring(u.path[2].y), u.stats.atk, u.stats.def, u.tags[2] }, ',')
  )");
  // The enum was given by name and comes back as its number, 1. The id is shortened only by Lua's
  // 14-digit number format. The blob keeps its zero byte, so its length is 3, and y, left out of
  // the second point, reads as nil.
  EXPECT_EQ(Eval("result"), "archer,9.00719925474e+15,1,true,2.5,3,2,-3,nil,7,3,6");

  // Bad bytes do not raise an error: decode and load return the message as a second result. The
  // encode mistakes below do raise, so they are read through ErrorOf.
  EXPECT_EQ(Eval("select(2, require('pb').decode('orlith.test.Unit', '\\255\\255\\255'))"),
            "pb.decode: the bytes are not a valid 'orlith.test.Unit'");
  EXPECT_EQ(Eval("select(2, require('pb').load('not a set'))"), "pb.load: the bytes are not a descriptor set");
  struct Case {
    const char* code;
    const char* error;
  };
  // 1.5 is no integer and 2^40 is one outside the field's range; both give the same message.
  const Case cases[] = {
      {"pb.encode('orlith.test.Nope', {})", "pb.encode: unknown message 'orlith.test.Nope'"},
      {"pb.encode('orlith.test.Unit', { nope = 1 })", "pb.encode: message 'orlith.test.Unit' has no field 'nope'"},
      {"pb.encode('orlith.test.Unit', { name = 1 })", "pb.encode: field 'orlith.test.Unit.name' expects a string, got number"},
      {"pb.encode('orlith.test.Unit', { kind = 'KIND_X' })", "pb.encode: field 'orlith.test.Unit.kind' has no enum value 'KIND_X'"},
      {"pb.encode('orlith.test.Point', { x = 1.5 })", "pb.encode: field 'orlith.test.Point.x' expects an integer in range, got number"},
      {"pb.encode('orlith.test.Point', { x = 2^40 })", "pb.encode: field 'orlith.test.Point.x' expects an integer in range, got number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(std::string("local pb = require('pb') local _ = ") + c.code), c.error);
  }
}

TEST_F(ModulesTest, CjsonThroughRequire) {
  EXPECT_EQ(Eval("require('cjson').decode('{\"a\":[1,2,3]}').a[3]"), "3");
  // require must hand back the very table kept in package.loaded, not another copy of the module.
  EXPECT_EQ(Eval("require('cjson') == package.loaded.cjson"), "true");
  EXPECT_THROW(Run("require('cjson').decode('{bad')"), ScriptError);
}

}  // namespace
}  // namespace script::test
