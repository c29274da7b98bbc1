// The generic conversions: any Lua value to C++ and any engine::Value to Lua.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/math/rect.h"
#include "platform/engine/reflection.h"
#include "platform/script/any.h"
#include "platform/script/array.h"
#include "platform/script/bind.h"
#include "platform/script/registrar.h"
#include "tests/platform/script/fixture.h"

namespace script::test {

// A plain data class: no Lua form of its own.
struct Waypoint {
  ENGINE_PLAIN(Waypoint)

 public:
  float wait = 0;
};
ENGINE_REFLECT_PLAIN(Waypoint, "Test.Script.Waypoint", "Test.Module") { r.Field("wait", &Waypoint::wait); }

namespace {

class AnyTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    InstallRect(*state);
    actor = engine::New<Actor>();
    gone = engine::New<Actor>();
    PushObject(L, actor.Get());
    lua_setglobal(L, "actor");
    PushObject(L, gone.Get());
    lua_setglobal(L, "gone");
    // Destroyed only after its push, so the global "gone" still holds a userdata while the object
    // behind it has ended. The tests that expect none or nil for a destroyed object rely on this
    // order.
    gone->DestroyImmediate();
    PushType(L, &Actor::StaticType());
    lua_setglobal(L, "ActorType");
  }
  // The generic read of a Lua expression.
  Any Read(const std::string& expr) {
    // The saved top is restored before returning, so callers can read several expressions in a row
    // without growing the stack, and the returned Any has to stand without its stack slot.
    int top = lua_gettop(L);
    std::string code = "return " + expr;
    // EXPECT rather than ASSERT, because gtest's fatal macros only compile in functions that
    // return void.
    EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0);
    ProtectedCall(L, 0, 1);
    Any any = ToAny(L, -1);
    lua_settop(L, top);
    return any;
  }
  engine::Ref<Actor> actor, gone;
};

TEST_F(AnyTest, ReadsEachLuaKind) {
  struct Case {
    const char* expr;
    engine::Value expected;
  };
  // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so the 64-bit
  // cases pass their digits as strings. The string case gives its length, 3, because the
  // constructor from a plain literal would stop at the zero byte.
  const Case cases[] = {
      {"nil", {}},
      {"true", true},
      {"2.5", 2.5},
      {"'a\\0b'", std::string("a\0b", 3)},
      {"Vector3.New(1, 2, 3)", engine::Vector3(1, 2, 3)},
      {"Vector2.New(1, 2)", engine::Vector2(1, 2)},
      {"Color.New(1, 0, 0, 1)", engine::Color(1, 0, 0, 1)},
      {"Bounds.New(Vector3.zero, Vector3.one)", engine::Bounds({0, 0, 0}, {1, 1, 1})},
      {"Rect.New(1, 2, 3, 4)", engine::Rect(1, 2, 3, 4)},
      {"Int64.New('9007199254740993')", int64_t{9007199254740993}},
      {"UInt64.New('18446744073709551615')", uint64_t{18446744073709551615u}},
      {"actor", engine::Ref<Actor>(actor)},
      {"gone", {}},  // destroyed reads as none
      {"ActorType", engine::Value::Pointer(&Actor::StaticType())},
      {"coroutine.create(print)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    Any any = Read(c.expr);
    EXPECT_EQ(any.value, c.expected);
    // An empty value alone would not tell nil, a destroyed object or a thread from a table or
    // function, which also leave the value none but set a handle.
    EXPECT_FALSE(any.table);
    EXPECT_FALSE(any.function);
  }
}

TEST_F(AnyTest, TablesAndFunctionsBecomeHandles) {
  Run("t = {}; f = function() end");
  Any table = Read("t");
  ASSERT_TRUE(table.table);
  EXPECT_TRUE(table.value.IsNone());
  EXPECT_EQ(table.table, Read("t").table);  // one handle per table
  EXPECT_TRUE(Read("f").function);
  // A value type with no engine form stays a table.
  EXPECT_TRUE(Read("Ray.New(Vector3.zero, Vector3.one)").table);

  // Handles push back as the same Lua value.
  PushAny(L, table);
  // PushAny left its result at -2 once the global is on top. The raw comparison skips metamethods,
  // so it passes only for the very same table.
  lua_getglobal(L, "t");
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);
}

TEST_F(AnyTest, EngineValuesRoundTrip) {
  // Keeps the int alive for the whole loop, since the two pointer values below carry only its
  // address: once as void*, once as int*.
  auto box = std::make_shared<int>(0);
  const engine::Value values[] = {
      true,
      std::string("text"),
      int64_t{-9007199254740993},  // more bits than a double holds
      uint64_t{18446744073709551615u},
      engine::Vector4(1, 2, 3, 4),
      engine::Quaternion(0, 0, 0, 1),
      engine::Rect(1, 2, 3, 4),
      engine::Ref<Actor>(actor),
      engine::Value::Pointer(&Actor::StaticType()),
      engine::Value::Pointer(static_cast<void*>(box.get())),
      engine::Value::Pointer(box.get()),  // typed: boxed, so the type survives
      Waypoint{2.5f},
      engine::Value::List({engine::Value(int32_t{1}), engine::Value("two")}),
  };
  for (const engine::Value& v : values) {
    SCOPED_TRACE(v.ToString());
    PushAny(L, v);
    // Compares the whole engine::Value, so an int64 that came back as a double, or a pointer that
    // lost its type, is meant to show up here and not only a changed number.
    EXPECT_EQ(ToAny(L, -1).value, v);
    lua_pop(L, 1);
  }
}

TEST_F(AnyTest, PushGivesTheLuaFormOfEachKind) {
  struct Case {
    engine::Value value;
    const char* shown;  // tostring of the pushed value, or its type name
  };
  // Color32 channels are bytes and show as fractions of 255: 51 / 255 = 0.2, hence 0.200. The list
  // must stay the last case, because the checks after the loop use what it leaves in "pushed".
  const Case cases[] = {
      {{}, "nil"},
      {int32_t{7}, "7"},
      {uint8_t{200}, "200"},
      {1.25f, "1.25"},
      {engine::Decimal{2.5L}, "2.5"},
      {engine::DateTime{42}, "42"},
      {int64_t{5}, "5"},
      {engine::Color32(255, 0, 51, 255), "RGBA(1.000, 0.000, 0.200, 1.000)"},
      {engine::Ref<Actor>(gone), "nil"},
      {engine::Value::List({engine::Value(1.5), engine::Value("x")}), "Value[2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    PushAny(L, c.value);
    lua_setglobal(L, "pushed");
    EXPECT_EQ(Eval("pushed"), c.shown);
  }
  EXPECT_EQ(Eval("type(pushed)"), "userdata");
  // Element 0 is 1.5, so the sum is 2.5: the list is indexed from zero and its elements arrive as
  // plain Lua numbers.
  EXPECT_EQ(Eval("pushed[0] + 1"), "2.5");
  PushAny(L, engine::Value(int64_t{5}));
  // The text "5" looks the same for an int64 and a plain number, so the type code is what shows
  // that the 64-bit kind was kept.
  EXPECT_EQ(ValueTypeOf(L, -1), ValueTypeCode::Int64);
  lua_pop(L, 1);
}

TEST_F(AnyTest, LuaTypeNames) {
  struct Case {
    const char* expr;
    const char* name;
  };
  const Case cases[] = {
      {"nil", "LUA_TNIL"},           {"false", "LUA_TBOOLEAN"},  {"1", "LUA_TNUMBER"},
      {"'s'", "LUA_TSTRING"},        {"{}", "LUA_TTABLE"},       {"print", "LUA_TFUNCTION"},
      {"actor", "LUA_TUSERDATA"},    {"coroutine.create(print)", "LUA_TTHREAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    std::string code = "return " + std::string(c.expr);
    ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0);
    ProtectedCall(L, 0, 1);
    EXPECT_EQ(LuaTypeName(L, -1), c.name);
    lua_pop(L, 1);
  }
  // With the stack emptied, index 1 is acceptable but holds nothing, which Lua itself reports as
  // LUA_TNONE. LuaTypeName gives the nil name for it too.
  lua_settop(L, 0);
  EXPECT_EQ(LuaTypeName(L, 1), "LUA_TNIL");  // no value
}

// Puts the kind before the text so a test sees which conversion was chosen: Lua's 3 gives
// "Double:3", and nil gives "None:" with no text after the colon.
std::string Describe(engine::Value v) { return std::string(engine::ToString(v.code())) + ":" + v.ToString(); }

TEST_F(AnyTest, ValueArgumentsOfBoundFunctions) {
  Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("Generic");
  r.Function<Bind<&Describe>>("Describe");
  r.EndStaticLib();
  r.EndModule();
  EXPECT_EQ(Eval("Generic.Describe(3)"), "Double:3");
  EXPECT_EQ(Eval("Generic.Describe(actor)"), "Object:" + actor->ToString());
  EXPECT_EQ(Eval("Generic.Describe(nil)"), "None:");
  // ToAny turns tables and functions into handles beside the value, but a bound parameter of type
  // engine::Value has no place for a handle, so the call raises instead of passing none.
  EXPECT_EQ(ErrorOf("Generic.Describe({})"), "Value expected, got table");
  EXPECT_EQ(ErrorOf("Generic.Describe(print)"), "Value expected, got function");
}

}  // namespace
}  // namespace script::test
