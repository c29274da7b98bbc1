// Value types both ways, 64-bit boxes and an outside value type through hooks.
#include <gtest/gtest.h>

#include "platform/engine/math/rect.h"
#include "platform/script/convert.h"
#include "platform/script/value_types.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

using ValuesTest = StateTest;

// Pushes each type from C++ and reads it back from the top of the stack. The numbers have exact
// float forms, so plain equality is enough; results that involve trigonometry are compared through
// rounding or with an identically computed value.
TEST_F(ValuesTest, BuiltInValueTypesRoundTrip) {
  int top = lua_gettop(L);
  Push(L, engine::Vector3(1.5f, -2, 3));
  EXPECT_EQ(ValueTypeOf(L, -1), ValueTypeCode::Vector3);
  engine::Vector3 v = CheckVector3(L, -1);
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 3.0f);
  lua_setglobal(L, "v");
  EXPECT_EQ(Eval("v + Vector3.one"), "(2.50, -1.00, 4.00)");
  // The length is sqrt(2.25 + 4 + 9), about 3.9.
  EXPECT_EQ(Eval("v.magnitude > 3"), "true");

  Push(L, engine::Quaternion::Euler(0, 90, 0));
  lua_setglobal(L, "q");
  EXPECT_EQ(Eval("q == Quaternion.Euler(0, 90, 0)"), "true");
  // A 90 degree turn about y carries forward (0, 0, 1) onto +x; one decimal hides the rounding of
  // the sine.
  EXPECT_EQ(Eval("string.format('%.1f', (q * Vector3.forward).x)"), "1.0");

  Push(L, engine::Color(1, 0.5f, 0, 1));
  engine::Color c = CheckColor(L, -1);
  EXPECT_EQ(c.g, 0.5f);
  // The second argument is the full size, so 2 reads back as an extent of 1.
  Push(L, engine::Bounds({1, 2, 3}, {2, 2, 2}));
  engine::Bounds b = CheckBounds(L, -1);
  EXPECT_EQ(b.extents.x, 1.0f);
  EXPECT_EQ(b.center.z, 3.0f);
  // The ray normalizes its direction, so a length of 2 comes back as 1.
  Push(L, engine::Ray({0, 0, 0}, {0, 0, 2}));
  EXPECT_EQ(CheckRay(L, -1).direction().z, 1.0f);
  Push(L, engine::Vector2(4, 5));
  EXPECT_EQ(CheckVector2(L, -1).y, 5.0f);
  Push(L, engine::Vector4(1, 2, 3, 4));
  EXPECT_EQ(CheckVector4(L, -1).w, 4.0f);
  PushLayerMask(L, 6);
  EXPECT_EQ(CheckLayerMask(L, -1), 6);
  lua_settop(L, top);

  // Tables made by the Lua modules read back the same.
  Run("lua_v2 = Vector2.New(7, 8); lua_col = Color.red; lua_b = Bounds.New(Vector3.zero, Vector3.one)");
  lua_getglobal(L, "lua_v2");
  EXPECT_EQ(CheckVector2(L, -1).x, 7.0f);
  lua_getglobal(L, "lua_col");
  EXPECT_EQ(CheckColor(L, -1).r, 1.0f);
  lua_getglobal(L, "lua_b");
  EXPECT_EQ(CheckBounds(L, -1).extents.y, 0.5f);
  lua_settop(L, top);
}

// A plain table with x, y and z gets code 0: matching fields don't make it a vector.
TEST_F(ValuesTest, CodesComeFromTheMetatable) {
  EXPECT_EQ(Eval("ValueType.GetCode(Vector3.New())"), "1");
  EXPECT_EQ(Eval("ValueType.GetCode(Quaternion.identity)"), "2");
  EXPECT_EQ(Eval("ValueType.GetCode(Touch.New())"), "8");
  EXPECT_EQ(Eval("ValueType.GetCode(RaycastHit.New())"), "10");
  EXPECT_EQ(Eval("ValueType.GetCode({x = 1, y = 2, z = 3})"), "0");
}

// A Lua number is a double, exact for integers up to 2^53, so these values travel boxed. Large
// constants are given as strings because a numeric literal would be rounded before reaching New.
TEST_F(ValuesTest, Int64KeepsAllBits) {
  PushInt64(L, INT64_MAX);
  lua_setglobal(L, "big");
  EXPECT_EQ(Eval("big"), "9223372036854775807");
  EXPECT_EQ(Eval("big - 1"), "9223372036854775806");
  EXPECT_EQ(Eval("big + 1"), "-9223372036854775808");  // wraps like the native type
  EXPECT_EQ(Eval("Int64.New('-5') * 3"), "-15");
  EXPECT_EQ(Eval("UInt64.New('18446744073709551615')"), "18446744073709551615");
  EXPECT_EQ(Eval("Int64.New(7) == Int64.New(7)"), "true");
  EXPECT_EQ(Eval("Int64.New(7) < Int64.New(8)"), "true");
  // Fractions are cut toward zero.
  EXPECT_EQ(Eval("Int64.New(2.9)"), "2");
  EXPECT_NE(ErrorOf("local _ = Int64.New('12x')").find("not an integer"), std::string::npos);
  EXPECT_EQ(ErrorOf("local _ = Int64.New(1) / 0"), "attempt to divide a 64-bit integer by zero");
  lua_getglobal(L, "big");
  EXPECT_EQ(CheckInt64(L, -1), INT64_MAX);
  lua_pop(L, 1);
}

// InstallRect has to run before the first push, since Rect is not among the types the state starts
// with here.
TEST_F(ValuesTest, OutsideValueTypeThroughHooks) {
  InstallRect(*state);
  int top = lua_gettop(L);
  PushValue(L, engine::Rect(1, 2, 3.25f, 4));
  engine::Rect back = CheckValue<engine::Rect>(L, -1);
  EXPECT_EQ(back.x, 1.0f);
  EXPECT_EQ(back.width, 3.25f);
  EXPECT_TRUE(IsValueType(L, -1, ValueTypeCode::Rect));
  EXPECT_EQ(ShortTypeName(L, -1), "Rect");
  // Nil passes as the null case, while the empty table pushed after it must not.
  lua_pushnil(L);
  EXPECT_TRUE(IsNullOrValueType(L, -1, ValueTypeCode::Rect));
  lua_newtable(L);
  EXPECT_FALSE(IsNullOrValueType(L, -1, ValueTypeCode::Rect));
  EXPECT_EQ(ValueTypeName(L, ValueTypeCode::Rect), "Rect");
  lua_settop(L, top);
}

}  // namespace
}  // namespace script::test
