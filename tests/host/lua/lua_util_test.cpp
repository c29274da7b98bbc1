#include "host/lua/lua_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "util/security/base64.h"
#include "host/lua/date_text.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/byte_stream.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ticks.h"
#include "platform/engine/transform.h"
#include "platform/script/objects.h"
#include "tests/host/lua/tables_fixture.h"
#include "util/security/encryption.h"

namespace orlith {
namespace {

using test::ScriptTables;

TEST_F(ScriptTables, TimestampReadsTheInjectedClockAndLocalTexts) {
  SetZone("CST-8");
  // The wall clock counts local ticks from 0001-01-01: 1970-01-01 08:01:40.5 local.
  engine::ManualTicks ticks(621'355'968'000'000'000 + (28800 + 100) * engine::kTicksPerSecond + 5'000'000);
  engine::ScopedTickSource scoped(ticks);
  EXPECT_DOUBLE_EQ(Number("CS.Timestamp()"), 100.5);
  ticks.Advance(engine::kTicksPerSecond / 4);
  EXPECT_DOUBLE_EQ(Number("CS.Timestamp()"), 100.75);

  struct Case { const char* text; double seconds; };
  const Case cases[] = {
      {"1970-01-01 08:00:00", 0},
      {"1970-01-01 00:00:00", -28800},
      {"1970-01-01", -28800},
      {"1970/1/2 8:00", 86400},
      {"1970-01-01T08:00:01.25", 1.25},
      {"1970-01-01T00:00:00Z", 0},  // a named zone is turned into local time first
      {"1970-01-01 01:00:00+01:00", 0},
      {"2000-02-29 08:00:00", 951782400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(Number(std::string("CS.Timestamp('") + c.text + "')"), c.seconds);
  }
  for (const char* bad : {"", "1970-13-01", "2001-02-29", "1970-01-01 24:00", "1970-01-01x", "tomorrow",
                          "1970-01-01 08:00:00+25:00"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(Bool(std::string("CS.Timestamp('") + bad + "') == nil"));
  }
  EXPECT_TRUE(Bool("CS.Timestamp({}) == nil and CS.Timestamp(5) == nil"));
}

TEST_F(ScriptTables, BitsAndBase64Tables) {
  Run(R"(
    assert(CS.GetBit(5, 2) == true and CS.GetBit(5, 1) == false and CS.GetBit(5, 34) == true)
    assert(CS.GetBit(0, 0) == false and CS.GetBit(-1, 31) == true and CS.GetBit(5) == false)
    local bits = CS.Base64ToTable('gAE=')
    local keys = {}
    for k, v in pairs(bits) do keys[#keys + 1] = k; assert(v == true) end
    table.sort(keys)
    assert(#keys == 2 and keys[1] == 1 and keys[2] == 16)
    local arr = CS.Base64ToTable('gA E=', true)
    assert(#arr == 2 and arr[1] == 128 and arr[2] == 1)
    assert(select('#', CS.Base64ToTable('')) == 0)
    assert(select('#', CS.Base64ToTable()) == 0)
    assert(select('#', CS.Base64ToTable('gAE=', true, 3)) == 0)
    assert(CS.MD5('abc') == '900150983cd24fb0d6963f7d28e17f72')
    assert(CS.MD5(5) == nil and CS.MD5() == nil)
  )");
  for (const char* bad : {"gAE", "g===", "gA=E", "gA*=", "===="}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(ErrorOf(std::string("CS.Base64ToTable('") + bad + "')").find("not a valid Base-64 string"),
              std::string::npos);
  }
  EXPECT_NE(ErrorOf("CS.GetBit('x', 1)").find("number expected"), std::string::npos);
}

TEST_F(ScriptTables, ScrambleAndPackingWorkOnTheScriptsArrays) {
  Run(R"(
    local a = CS.Encrypt('hello world')
    assert(a.length == 11 and a[0] ~= string.byte('h'))
    local same = CS.Decrypt(a)
    assert(rawequal(same, a) and a[0] == string.byte('h'))     -- in place on the array
    assert(CS.DecryptText(CS.Encrypt('héllo')) == 'héllo')
    assert(CS.DecryptText() == '' and CS.Encrypt() == nil and CS.Encrypt({}) == nil)
    local b64 = CS.Encrypt('aGk=', true)                        -- Base64 of 'hi'
    assert(CS.DecryptText(b64) == 'hi')
    for _, step in ipairs({0, 1, 16}) do
      local packed = CS.Compress('some text to pack', step)
      local back = CS.UnCompress(packed, step)
      assert(back.length == 17, step)
      assert(CS.UnCompressText(CS.Compress('some text to pack', step), step) == 'some text to pack')
    end
    local packed = CS.Compress('abc', 5)
    local copy = {}
    for i = 0, packed.length - 1 do copy[i] = packed[i] end
    assert(CS.UnCompress(packed, 5) ~= nil)
    local changed = false
    for i = 0, packed.length - 1 do if packed[i] ~= copy[i] then changed = true end end
    assert(changed)                                             -- unscrambled in place
    assert(CS.UnCompress('not gzip') == nil and CS.UnCompressText('not gzip') == nil)
    assert(CS.Compress() == nil and CS.UnCompress(true) == nil)
  )");
  EXPECT_NE(ErrorOf("CS.Encrypt('@@@@', true)").find("not a valid Base-64 string"), std::string::npos);

  lua_pushcfunction(L, &LuaUtil::CompressToB64);
  lua_setglobal(L, "CompressToB64");
  Run(R"(
    assert(CS.CompressToB64 == nil)
    local text = CompressToB64('abc', 3)
    assert(type(text) == 'string' and text:sub(1, 1) ~= '')
    assert(CS.UnCompressText(text, 3, true) == 'abc')           -- the Base64 form unpacks
  )");
}

TEST_F(ScriptTables, TextAssetsGiveTheirBytesToScrambleAndPacking) {
  auto plain = engine::TextAsset::Create("hello asset", "plain");
  const std::string text = "packed text";
  const std::vector<uint8_t> packedBytes =
      zorv::security::Encryption::Compress(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 3, 0);
  auto packed = engine::TextAsset::Create(std::string(packedBytes.begin(), packedBytes.end()), "packed");
  script::PushObject(L, plain.Get());
  lua_setglobal(L, "plain");
  script::PushObject(L, packed.Get());
  lua_setglobal(L, "packed");
  Run(R"(
    local a = CS.Encrypt(plain)
    assert(a ~= nil and a.length == 11 and a[0] ~= string.byte('h'))
    assert(CS.DecryptText(CS.Encrypt(plain)) == 'hello asset')
    assert(CS.Decrypt(CS.Encrypt(plain)).length == 11 and CS.DecryptText(plain) ~= '')
    assert(CS.UnCompressText(CS.Compress(plain, 2), 2) == 'hello asset')
    assert(CS.UnCompressText(packed, 3) == 'packed text' and CS.UnCompress(packed, 3).length == 11)
  )");
  EXPECT_EQ(plain->text(), "hello asset");  // worked on a copy: the asset is shared
  EXPECT_EQ(packed->bytes().size(), packedBytes.size());
  EXPECT_TRUE(std::equal(packedBytes.begin(), packedBytes.end(), packed->bytes().begin()));
}

TEST_F(ScriptTables, EnumsAndObjects) {
  Run(R"(
    assert(CS.E2I(Engine.KeyCode.Space) == 32 and CS.E2I() == nil)
    assert(CS.ToEnum(32, 'Engine.KeyCode') == 32)
    assert(CS.ToEnum('Space', 'Engine.KeyCode') == 32)
    assert(CS.ToEnum(7, 'Engine.KeyCode') == nil)
    assert(CS.ToEnum({}, 'Engine.KeyCode') == nil and CS.ToEnum(32) == nil)
    assert(CS.ToEnum(1, 'Engine.GameObject') == nil)            -- a type that is no enum
  )");
  EXPECT_NE(ErrorOf("CS.ToEnum('Missing', 'Engine.KeyCode')").find("Requested value 'Missing' was not found."),
            std::string::npos);
  EXPECT_NE(ErrorOf("CS.ToEnum(1, 'No.Such')").find("can not find type by name : No.Such"), std::string::npos);
  EXPECT_EQ(ErrorOf("CS.DesGo()"), "invalid arguments to method: CS.DesGo");
  EXPECT_NE(ErrorOf("CS.DesGo(5)").find("expected"), std::string::npos);

  Run(R"(
    go = Engine.GameObject.Create('holder')
    cam = go:AddComponent('Camera')
    other = Engine.GameObject.Create('other')
    assert(CS.IsGo(go) and not CS.IsGo(cam) and not CS.IsGo(go.transform) and not CS.IsGo(5))
    assert(CS.NotNull(go) and CS.NotNull(cam) and not CS.NotNull(nil) and not CS.NotNull())
    CS.DesGo(cam)                                               -- the component's whole object
    CS.DesGo(5, other, 'x')
    assert(CS.NotNull(go))                                      -- until the end of the frame
  )");
  player.Step(0.02f);
  Run("assert(not CS.NotNull(go) and not CS.NotNull(cam) and not CS.NotNull(other) and not CS.IsGo(go))");
  EXPECT_FALSE(engine::GameObject::Find("holder").Live());
}

TEST(LuaUtilStream, GetLuaByteReadsUpToTheCountAndClosesTheStream) {
  struct Case { std::vector<uint8_t> bytes; size_t position; int64_t count; std::optional<std::vector<uint8_t>> expected; };
  const Case cases[] = {
      {{1, 2, 3, 4}, 0, -1, std::vector<uint8_t>{1, 2, 3, 4}},
      {{1, 2, 3, 4}, 1, 2, std::vector<uint8_t>{2, 3}},
      {{1, 2, 3, 4}, 4, -1, std::nullopt},
      {{1, 2}, 0, 0, std::nullopt},
      {{1, 2}, 0, 10, std::vector<uint8_t>{1, 2}},
  };
  for (const Case& c : cases) {
    engine::MemoryByteStream stream(c.bytes, c.position);
    EXPECT_EQ(LuaUtil::GetLuaByte(&stream, c.count), c.expected);
    EXPECT_TRUE(stream.closed());
  }
  engine::LogCapture log;
  engine::MemoryByteStream closed({1});
  closed.Close();
  EXPECT_FALSE(LuaUtil::GetLuaByte(&closed, -1));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Stream can not be read"));

  struct Failing final : engine::ByteStream {
    bool closed = false;
    int reads = 0;
    bool CanRead() const override { return true; }
    int ReadByte() override {
      if (++reads > 2) throw std::runtime_error("device gone");
      return 7;
    }
    void Close() override { closed = true; }
  } failing;
  EXPECT_THROW(LuaUtil::GetLuaByte(&failing, -1), std::runtime_error);
  EXPECT_TRUE(failing.closed);
}

TEST(Base64, EncodesAndDecodesStrictly) {
  struct Case { std::string bytes, text; };
  const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                        {std::string("\x80\x01", 2), "gAE="}, {std::string("\xff\xfe\xfd", 3), "//79"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(zorv::security::base64::Encode(bytes), c.text);
    EXPECT_EQ(zorv::security::base64::Decode(c.text), bytes);
  }
  EXPECT_EQ(zorv::security::base64::Decode(" Zm9v\r\nYg==\t"), (std::vector<uint8_t>{'f', 'o', 'o', 'b'}));
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "=Zg="}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(zorv::security::base64::Decode(bad, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orlith
