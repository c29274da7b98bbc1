#include "host/lua_srf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "host/lua/value_type_extend.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/gradient.h"
#include "platform/script/any.h"
#include "platform/script/objects.h"
#include "tests/support/script_fixture.h"

namespace orlith {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds streams: bytes, little-endian floats, strings with their 0, keys.
struct Stream {
  Bytes b;
  Stream& u8(std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Stream& f32(float f) {
    uint32_t bits = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Stream& str(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return *this;
  }
  Stream& key(std::string_view s) {
    b.push_back(static_cast<uint8_t>(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Stream& numKey(float f) {
    b.push_back(0);
    return f32(f);
  }
};

// The scripts' rectangle module, as the host finds it at start-up.
constexpr const char* kRectModule = R"(
  Rect = {}
  local mt = { __index = Rect }
  function Rect.New(x, y, w, h) return setmetatable({ x = x, y = y, width = w, height = h }, mt) end
  function Rect.Get(r) return r.x, r.y, r.width, r.height end
  ValueType.Register(mt, 13)
)";

class LuaSrfTest : public test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Run(kRectModule);
    LuaValueTypeExtend::Register(L);
    LuaSrf::Register(L);
    go = engine::GameObject::Create("holder");
    srf = go->AddComponent<LuaSrf>();
    script::PushObject(L, srf.Get());
    lua_setglobal(L, "srf");
  }
  void TearDown() override {
    if (go.Live()) go->DestroyImmediate();
    ScriptTest::TearDown();
  }

  // Decodes into the global v and runs the checks.
  void Check(const Bytes& stream, const std::string& checks) {
    srf->mSrlzData = stream;
    Run("v = srf:Decode()\n" + checks);
  }
  // The decoded root as an engine value, straight from C++.
  engine::Value DecodeValue(const Bytes& stream) {
    srf->mSrlzData = stream;
    int top = lua_gettop(L);
    EXPECT_EQ(srf->Decode(L), 1);
    EXPECT_EQ(lua_gettop(L), top + 1);
    engine::Value v = script::ToAny(L, -1).value;
    lua_settop(L, top);
    return v;
  }

  engine::Ref<engine::GameObject> go;
  engine::Ref<LuaSrf> srf;
};

TEST_F(LuaSrfTest, TheFormsWorkedExamples) {
  // {a = 1.0, b = "hi"}
  Check({0x01, 0x02, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x02, 0x61, 0x04, 0x68, 0x69, 0x00, 0x02, 0x62},
        "assert(v.a == 1 and v.b == 'hi')");
  // {1, 2} as an array of bare numbers
  Check(Stream().u8({0x83, 0x02}).f32(1).f32(2).b, "assert(#v == 2 and v[1] == 1 and v[2] == 2)");
  // a number key
  Check(Stream().u8({0x01, 0x01, 0x03}).f32(7).numKey(3).b, "assert(v[3] == 7 and v['3'] == nil)");
  // an empty table, and the empty key
  Check({0x01, 0x00}, "assert(type(v) == 'table' and next(v) == nil)");
  Check(Stream().u8({0x01, 0x01, 0x03}).f32(5).key("").b, "assert(v[''] == 5)");
}

TEST_F(LuaSrfTest, EveryScalarTagAsTheRoot) {
  struct Case {
    Bytes stream;
    const char* check;
  };
  const Case cases[] = {
      {{0x00}, "assert(v == nil)"},
      {Stream().u8({0x03}).f32(2.5f).b, "assert(v == 2.5)"},
      {Stream().u8({0x04}).str("héllo").b, "assert(v == 'héllo')"},
      {Stream().u8({0x04}).str("").b, "assert(v == '')"},
      {Stream().u8({0x05}).f32(1).f32(2).b, "assert(ValueType.GetCode(v) == 3 and v.x == 1 and v.y == 2)"},
      {Stream().u8({0x06}).f32(1).f32(2).f32(3).b, "assert(ValueType.GetCode(v) == 1 and v.z == 3)"},
      {Stream().u8({0x07}).f32(1).f32(2).f32(3).f32(4).b, "assert(ValueType.GetCode(v) == 5 and v.w == 4)"},
      {Stream().u8({0x08}).f32(1).f32(2).f32(30).f32(40).b,
       "assert(ValueType.GetCode(v) == 13 and v.x == 1 and v.y == 2 and v.width == 30 and v.height == 40)"},
      {Stream().u8({0x09}).f32(1).f32(2).f32(3).f32(4).f32(6).f32(8).b,
       "assert(ValueType.GetCode(v) == 7 and v.center.x == 1 and v.center.z == 3 and v.extents.x == 2 and "
       "v.extents.z == 4)"},
      {{0x0A, 0xFF, 0x00, 0x33, 0x80},
       "assert(ValueType.GetCode(v) == 4 and v.r == 1 and v.g == 0 and math.abs(v.b - 0.2) < 1e-6 and "
       "math.abs(v.a - 128 / 255) < 1e-6)"},
      // tags without a meaning: nil, and never a failure
      {{0x0D}, "assert(v == nil)"},
      {{0x7F, 0x01, 0x02}, "assert(v == nil)"},
      {{0x8D}, "assert(v == nil)"},
      {{0xFF}, "assert(v == nil)"},
  };
  engine::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    Check(c.stream, c.check);
  }
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(LuaSrfTest, NestedTablesLandUnderTheirParents) {
  // {a = {x = 1}, b = {1, 2}, c = {{k = "v"}, {k = "w"}}, d = {o = {p = {q = 5}}}, e = "end"}
  Stream s;
  s.u8({0x01, 0x05});
  s.u8({0x01, 0x01}).key("a").u8({0x03}).f32(1).key("x");
  s.u8({0x83, 0x02}).key("b").f32(1).f32(2);
  s.u8({0x81, 0x02}).key("c").u8({0x01}).u8({0x04}).str("v").key("k").u8({0x01}).u8({0x04}).str("w").key("k");
  s.u8({0x01, 0x01}).key("d").u8({0x01, 0x01}).key("o").u8({0x01, 0x01}).key("p").u8({0x03}).f32(5).key("q");
  s.u8({0x04}).str("end").key("e");
  Check(s.b, R"(
    assert(v.a.x == 1)
    assert(#v.b == 2 and v.b[2] == 2)
    assert(#v.c == 2 and v.c[1].k == 'v' and v.c[2].k == 'w')
    assert(v.d.o.p.q == 5)
    assert(v.e == 'end')
  )");
  // An array with tagged elements, a complete table in its middle.
  Stream t;
  t.u8({0x80, 0x03}).u8({0x03}).f32(1).u8({0x80, 0x01}).u8({0x04}).str("in").u8({0x04}).str("after");
  Check(t.b, "assert(#v == 3 and v[1] == 1 and v[2][1] == 'in' and v[3] == 'after')");
  // The root complete before its last child opens, nested three deep.
  Stream u;
  u.u8({0x01, 0x01}).u8({0x80, 0x01}).key("only").u8({0x80, 0x02}).u8({0x03}).f32(1).u8({0x03}).f32(2);
  Check(u.b, "assert(v.only[1][1] == 1 and v.only[1][2] == 2)");
}

TEST_F(LuaSrfTest, ATargetTableReceivesTheRootsElements) {
  Stream s;
  s.u8({0x01, 0x01, 0x03}).f32(4).key("n");
  srf->mSrlzData = s.b;
  Run(R"(
    local t = { keep = true }
    local r = srf:Decode(t)
    assert(r == t and t.n == 4 and t.keep == true)
  )");
  srf->mSrlzData = Stream().u8({0x03}).f32(9).b;
  Run(R"(
    local t = {}
    assert(srf:Decode(t) == 9 and next(t) == nil)
  )");
  srf->mSrlzData = Stream().u8({0x83, 0x01}).f32(3).b;
  Run("local t = {} assert(srf:Decode(t) == t and t[1] == 3)");
}

TEST_F(LuaSrfTest, ObjectReferencesByIndex) {
  auto a = engine::GameObject::Create("a");
  auto gone = engine::GameObject::Create("gone");
  srf->mObjs = {engine::Ref<engine::Object>(a.Get()), {}, engine::Ref<engine::Object>(gone.Get())};
  gone->DestroyImmediate();
  Stream s;
  s.u8({0x80, 0x05, 0x02, 0x00, 0x02, 0x01, 0x02, 0x02, 0x02, 0x03, 0x02, 0xFF});
  Check(s.b, "ref = v[1] assert(ref ~= nil and v[2] == nil and v[3] == nil and v[4] == nil and v[5] == nil)");
  lua_getglobal(L, "ref");
  EXPECT_EQ(script::ToObject(L, -1), a.Get());
  lua_pop(L, 1);
  srf->mObjs.clear();
  Check({0x02, 0x00}, "assert(v == nil)");
  a->DestroyImmediate();
}

TEST_F(LuaSrfTest, GradientsKeepTheirKeysAndMode) {
  // Fixed mode, two alpha keys, one colour key.
  Stream s;
  s.u8({0x0B, 0x01 | (1 << 2) | (0 << 5)});
  s.f32(0).u8({0xFF}).f32(1).u8({0x00});
  s.f32(0.5f).u8({0xFF, 0x00, 0x33});
  engine::Value v = DecodeValue(s.b);
  auto gradient = v.To<engine::Gradient>();
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->mode(), engine::GradientMode::Fixed);
  ASSERT_EQ(gradient->alphaKeys().size(), 2u);
  EXPECT_EQ(gradient->alphaKeys()[0], engine::GradientAlphaKey(1.0f, 0.0f));
  EXPECT_EQ(gradient->alphaKeys()[1], engine::GradientAlphaKey(0.0f, 1.0f));
  ASSERT_EQ(gradient->colorKeys().size(), 1u);
  EXPECT_EQ(gradient->colorKeys()[0].time, 0.5f);
  EXPECT_EQ(gradient->colorKeys()[0].color, engine::Color(1.0f, 0.0f, static_cast<float>(0x33 / 255.0), 1.0f));
}

// Curve keys take 17 bytes, or 26 with weights when mVer is 1; the number after the
// curve only reads right when the key size is.
TEST_F(LuaSrfTest, CurveKeySizeFollowsTheVersion) {
  for (uint8_t version : {uint8_t{0}, uint8_t{1}, uint8_t{7}}) {
    SCOPED_TRACE(int(version));
    const bool weighted = version == 1;
    Stream s;
    s.u8({0x01, 0x02, 0x0C, 0x02, 0x24});
    for (int k = 0; k < 2; ++k) {
      s.f32(k).f32(10.0f * k).f32(0.5f).f32(-0.5f).u8({k});
      if (weighted) s.f32(0.25f).f32(0.75f).u8({3});
    }
    s.key("c").u8({0x03}).f32(9).key("n");
    srf->mVer = version;
    srf->mSrlzData = s.b;
    int top = lua_gettop(L);
    ASSERT_EQ(srf->Decode(L), 1);
    lua_getfield(L, -1, "n");
    EXPECT_EQ(lua_tonumber(L, -1), 9);
    lua_getfield(L, -2, "c");
    auto curve = script::ToAny(L, -1).value.To<engine::AnimationCurve>();
    lua_settop(L, top);
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->length(), 2);
    EXPECT_EQ(curve->preWrapMode(), engine::WrapMode::Loop);
    EXPECT_EQ(curve->postWrapMode(), engine::WrapMode::PingPong);
    const engine::Keyframe& key = (*curve)[1];
    EXPECT_EQ(key.value, 10.0f);
    EXPECT_EQ(key.outTangent, -0.5f);
    EXPECT_EQ(key.tangentMode, 1);
    EXPECT_EQ(key.inWeight, weighted ? 0.25f : engine::Keyframe::kDefaultWeight);
    EXPECT_EQ(key.weightedMode, weighted ? engine::WeightedMode::Both : engine::WeightedMode::None);
  }
  // No keys at all.
  srf->mVer = 0;
  auto empty = DecodeValue({0x0C, 0x00, 0x00}).To<engine::AnimationCurve>();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->length(), 0);
}

TEST_F(LuaSrfTest, NoDataGivesNoValue) {
  srf->mSrlzData.clear();
  Run("assert(select('#', srf:Decode()) == 0)");
  Run("assert(select('#', srf:Decode({})) == 0)");
}

// Every cut of a stream is logged and returns what was decoded so far, with the
// stack as it was plus at most the root.
TEST_F(LuaSrfTest, TruncatedStreamsReturnThePartlyFilledRoot) {
  const Bytes whole = {0x01, 0x02, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x02, 0x61, 0x04, 0x68, 0x69, 0x00, 0x02, 0x62};
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    engine::LogCapture log;
    srf->mSrlzData.assign(whole.begin(), whole.begin() + static_cast<long>(cut));
    int top = lua_gettop(L);
    int results = srf->Decode(L);
    EXPECT_EQ(lua_gettop(L), top + results);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    if (cut >= 2) {
      ASSERT_EQ(results, 1);
      ASSERT_TRUE(lua_istable(L, -1));
      lua_getfield(L, -1, "a");
      if (cut >= 9) EXPECT_EQ(lua_tonumber(L, -1), 1);  // the first element was complete
      else EXPECT_TRUE(lua_isnil(L, -1));
      lua_getfield(L, -2, "b");
      EXPECT_TRUE(lua_isnil(L, -1));
    }
    lua_settop(L, top);
  }
  // A scalar root that is cut pushes nothing.
  engine::LogCapture log;
  srf->mSrlzData = {0x03, 0x00, 0x00};
  Run("assert(select('#', srf:Decode()) == 0)");
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "LuaSrf.Decode"));
}

TEST_F(LuaSrfTest, InconsistentStreamsAreLoggedNotRaised) {
  struct Case {
    Bytes stream;
    const char* part;  // in the logged message
  };
  Bytes longString = {0x04};
  longString.insert(longString.end(), 300, 'x');
  longString.push_back(0);
  const Case cases[] = {
      {longString, "longer than 255"},
      {Stream().u8({0x01, 0x01, 0x03}).f32(1).numKey(std::nanf("")).b, "NaN"},
      {Stream().u8({0x04, 'a', 'b'}).b, "inside a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    engine::LogCapture log;
    srf->mSrlzData = c.stream;
    Run("srf:Decode()");
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, c.part));
  }
}

TEST_F(LuaSrfTest, NestingPastTheStackLimitIsRefusedAndLogged) {
  Stream s;
  s.u8({0x01, 0x01});
  for (int i = 0; i < 20000; ++i) s.u8({0x01, 0x01}).key("k");
  s.u8({0x03}).f32(1).key("k");
  engine::LogCapture log;
  srf->mSrlzData = s.b;
  Run("v = srf:Decode() assert(type(v) == 'table' and type(v.k) == 'table')");
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "stack overflow (LuaSrf.Decode(IntPtr L))"));
}

TEST_F(LuaSrfTest, ScriptFacingChecks) {
  srf->mSrlzData = Stream().u8({0x03}).f32(1).b;
  EXPECT_EQ(ErrorOf("LuaSrf.Decode()"), "invalid arguments to method: LuaSrf.Decode");
  EXPECT_NE(ErrorOf("LuaSrf.Decode(5)").find("LuaSrf expected"), std::string::npos);
  Run("assert(srf == srf and tostring(srf) ~= nil and LuaSrf.Decode(srf) == 1)");
  srf->DestroyImmediate();
  EXPECT_EQ(ErrorOf("srf:Decode()"), "invalid arguments to method: LuaSrf.Decode");
}

}  // namespace
}  // namespace orlith
