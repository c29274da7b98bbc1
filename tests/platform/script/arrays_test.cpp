// Native arrays: 0-based access both ways, bounds, element types, owners, the class.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/script/array.h"
#include "platform/script/registrar.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

class ArraysTest : public StateTest {
 protected:
  // The base SetUp comes first because the registrar works on L. Actor is registered without
  // members; the object tests need only the class itself.
  void SetUp() override {
    StateTest::SetUp();
    Registrar r(L);
    r.BeginModule();
    r.BeginClass<Actor>("Actor");
    r.EndClass();
    r.EndModule();
  }
  template <class T>
  void SetArray(const char* name, std::vector<T> items) {
    // The vector is moved into the array, which then owns the elements, so callers need not keep
    // anything alive. lua_setglobal pops the pushed array and leaves the stack as it was.
    PushArray(L, std::move(items));
    lua_setglobal(L, name);
  }
};

TEST_F(ArraysTest, NumbersReadWriteAndIterateFromZero) {
  SetArray("a", std::vector<float>{1.5f, 2, 3});
  EXPECT_EQ(Eval("a[0]"), "1.5");
  EXPECT_EQ(Eval("a[2]"), "3");
  EXPECT_EQ(Eval("a.length"), "3");
  EXPECT_EQ(Eval("#a"), "3");
  Run("a[1] = 7.25");
  // The loop sits in a function called at once because Eval takes an expression. Each step appends
  // "index=value " with a space, hence the trailing one in the expected text.
  EXPECT_EQ(Eval("(function() local s = '' for i, v in a:Items() do s = s .. i .. '=' .. v .. ' ' end return s end)()"),
            "0=1.5 1=7.25 2=3 ");
  lua_getglobal(L, "a");
  auto view = ToArray<float>(L, -1);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->items[1], 7.25f);  // the write reached the C++ elements
  lua_pop(L, 1);

  SetArray("empty", std::vector<int>{});
  EXPECT_EQ(Eval("#empty"), "0");
  // The body returns on its first step, so "none" proves that the iterator ended before yielding
  // an element.
  EXPECT_EQ(Eval("(function() for _ in empty:Items() do return 'stepped' end return 'none' end)()"), "none");
}

TEST_F(ArraysTest, BadAccessRaisesAndLeavesElementsAlone) {
  SetArray("a", std::vector<int32_t>{10, 20, 30});
  // Pushed with no owner, so nothing in Lua keeps the elements alive; static storage makes them
  // outlast the state. The const element type is what makes the array read-only.
  static const int32_t kFixed[] = {1, 2};
  PushArray(L, std::span<const int32_t>(kFixed), nullptr);
  lua_setglobal(L, "fixed");
  struct Case {
    const char* code;
    const char* error;
  };
  // Reads are written as "local _ = ..." because a bare index expression is not a Lua statement.
  // The index is judged as a number before it is used as a position: nan and 1e300 fail the range
  // check, while 1.5 lies inside the range and fails for its fraction.
  const Case cases[] = {
      {"local _ = a[3]", "array index 3 is out of range for length 3"},
      {"local _ = a[-1]", "array index -1 is out of range for length 3"},
      {"local _ = a[0/0]", "array index nan is out of range for length 3"},
      {"local _ = a[1.5]", "array index 1.5 is not a whole number"},
      {"a[3] = 1", "array index 3 is out of range for length 3"},
      {"a[1e300] = 1", "array index 1e+300 is out of range for length 3"},
      {"a[0] = 'x'", "number expected, got string"},
      {"a[0] = nil", "number expected, got nil"},
      {"fixed[0] = 5", "the array is read-only"},
      {"a.length = 4", "property 'Array.length' is read-only"},
      {"a.count = 4", "field or property 'count' does not exist in Array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(c.code), c.error);
  }
  // 10 + 20 + 30 is still 60, so none of the failed writes changed an element.
  EXPECT_EQ(Eval("a[0] + a[1] + a[2]"), "60");
  EXPECT_EQ(Eval("fixed[1]"), "2");
  // Reading an unknown name gives nil, while assigning to one, as in the a.count case, raises.
  EXPECT_EQ(Eval("a.missing"), "nil");
}

TEST_F(ArraysTest, StringsObjectsAndValueTypes) {
  SetArray("names", std::vector<std::string>{"a", std::string("b\0c", 3)});
  EXPECT_EQ(Eval("#names[1]"), "3");  // raw bytes both ways
  Run("names[0] = 'zz'");

  auto live = engine::New<Actor>();
  auto gone = engine::New<Actor>();
  // Both objects are alive when the array is made. Destroying one afterwards leaves its reference
  // in slot 1, which is what the nil read below tests.
  SetArray("actors", std::vector<engine::Ref<Actor>>{live, gone});
  gone->DestroyImmediate();
  PushObject(L, live.Get());
  lua_setglobal(L, "live");
  auto prop = engine::New<Prop>();
  PushObject(L, prop.Get());
  lua_setglobal(L, "prop");
  EXPECT_EQ(Eval("rawequal(actors[0], live)"), "true");  // the same userdata: identity kept
  EXPECT_EQ(Eval("actors[1] == nil"), "true");           // destroyed reads as nil
  EXPECT_EQ(ErrorOf("actors[0] = prop"), "Actor expected, got Prop");
  // Object elements accept nil, unlike number elements, where the same assignment raises. The C++
  // side of both writes is checked at the end of the test.
  Run("actors[1] = live; actors[0] = nil");

  SetArray("points", std::vector<engine::Vector3>{{1, 2, 3}});
  EXPECT_EQ(Eval("points[0].y"), "2");
  Run("points[0] = Vector3.New(4, 5, 6)");
  EXPECT_EQ(ErrorOf("points[0] = Vector2.New(1, 1)"), "Vector3 expected, got Vector2");

  InstallRect(*state);
  SetArray("rects", std::vector<engine::Rect>{{1, 2, 3, 4}});
  EXPECT_EQ(Eval("rects[0].width"), "3");  // outside value types through their hooks

  // From here the elements are read through ToArray, so the checks see C++ storage and not a value
  // kept on the Lua side.
  int top = lua_gettop(L);
  lua_getglobal(L, "names");
  EXPECT_EQ(ToArray<std::string>(L, -1)->items[0], "zz");
  lua_getglobal(L, "actors");
  auto actors = ToArray<engine::Ref<Actor>>(L, -1);
  // This slot held the live actor until the script assigned nil, so the null pointer comes from
  // that write.
  EXPECT_EQ(actors->items[0].Raw(), nullptr);
  EXPECT_EQ(actors->items[1].Get(), live.Get());
  lua_getglobal(L, "points");
  EXPECT_EQ(ToArray<engine::Vector3>(L, -1)->items[0].z, 6.0f);
  lua_settop(L, top);
}

TEST_F(ArraysTest, OwnerLivesUntilLuaDropsTheArray) {
  auto data = std::make_shared<std::vector<double>>(std::vector<double>{4, 5});
  // The weak pointer observes the vector without keeping it alive. After data.reset() the array's
  // owner is the one strong reference left, and without it the span would dangle.
  std::weak_ptr<std::vector<double>> watch = data;
  PushArray(L, std::span<double>(*data), data);
  lua_setglobal(L, "a");
  data.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(Eval("a[1]"), "5");
  Run("a = nil");
  // Dropping the global only makes the array unreachable; the owner is released when the collector
  // finalizes the userdata, so a collection has to run before the check.
  state->Collect();
  EXPECT_TRUE(watch.expired());
}

// An array pushed again is the very userdata scripts hold, so a field read twice is
// one value; any other span, element type or writability of the owner is another.
TEST_F(ArraysTest, AnArrayPushedAgainIsTheSameValueWhileItLives) {
  const int top = lua_gettop(L);
  auto data = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 2, 3});
  std::span<int32_t> all(*data);
  // The span parameter is generic so that its element type, const included, reaches PushArray
  // unchanged. The owner is the same in each call, which leaves the span as the only difference.
  auto push = [&](const char* name, auto span) {
    PushArray(L, span, data);
    lua_setglobal(L, name);
  };
  // The spans all start at the same address: "head" differs in length, "fixed" in constness, and
  // "bytes" in element type, its 4 bytes covering just the first int32_t.
  push("a", all);
  push("again", all);
  push("head", all.first(2));
  push("fixed", std::span<const int32_t>(all));
  push("bytes", std::span<uint8_t>(reinterpret_cast<uint8_t*>(data->data()), 4));
  EXPECT_EQ(Eval("rawequal(a, again)"), "true");
  for (const char* other : {"head", "fixed", "bytes"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(Eval(std::string("rawequal(a, ") + other + ")"), "false");
  }
  Run("a[1] = 20");
  EXPECT_EQ((*data)[1], 20);
  EXPECT_EQ(Eval("again[1]"), "20");

  // An array that owns its copy comes back as itself through a view of it.
  PushArray(L, std::vector<int32_t>{7});
  auto owned = ToArray<int32_t>(L, -1);
  ASSERT_TRUE(owned);
  lua_setglobal(L, "owned");
  // Passing the view's span together with its owner is what lets PushArray find the existing
  // userdata.
  PushArray(L, owned->items, owned->owner);
  lua_setglobal(L, "back");
  EXPECT_EQ(Eval("rawequal(owned, back)"), "true");
  // Shows that each push above was matched by a pop and that ToArray left the stack alone.
  EXPECT_EQ(lua_gettop(L), top);
}

int NeedFloats(lua_State* L) {
  // The checked array is not used: the function exists for the error CheckArray raises on a wrong
  // argument.
  CheckArray<float>(L, 1);
  return 0;
}

TEST_F(ArraysTest, TypedReadsNamesAndIdentity) {
  SetArray("a", std::vector<float>{1, 2, 3});
  // Same contents as "a" on purpose, so a comparison by elements would wrongly call the two equal.
  SetArray("b", std::vector<float>{1, 2, 3});
  static const float kFixed[] = {1};
  PushArray(L, std::span<const float>(kFixed), nullptr);
  lua_setglobal(L, "fixed");
  EXPECT_EQ(Eval("a"), "number[3]");
  EXPECT_EQ(Eval("a == b"), "false");  // identity, not the object rule
  EXPECT_EQ(Eval("a == a"), "true");

  int top = lua_gettop(L);
  lua_getglobal(L, "a");
  EXPECT_TRUE(IsArray(L, -1));
  EXPECT_EQ(ArrayLength(L, -1), 3u);
  EXPECT_EQ(ShortTypeName(L, -1), "number[]");
  EXPECT_FALSE(ToArray<double>(L, -1));  // another element type
  lua_getglobal(L, "fixed");
  EXPECT_FALSE(ToArray<float>(L, -1));  // a read-only view is not writable
  EXPECT_TRUE(ToArray<const float>(L, -1));
  lua_newtable(L);
  EXPECT_FALSE(IsArray(L, -1));
  // Asking a table or nil for its array length gives 0 and raises nothing, so a caller that must
  // tell these from an empty array has to ask IsArray.
  EXPECT_EQ(ArrayLength(L, -1), 0u);
  lua_pushnil(L);
  EXPECT_EQ(ArrayLength(L, -1), 0u);
  lua_settop(L, top);

  lua_pushcfunction(L, Guarded<NeedFloats>);
  lua_setglobal(L, "needFloats");
  EXPECT_EQ(ErrorOf("needFloats({})"), "number[] expected, got table");
  EXPECT_EQ(ErrorOf("needFloats(nil)"), "number[] expected, got nil");
}

int IndexAvailable(lua_State* L) {
  // The && order matters: the index is read only once argument 1 is known to be an array. Valid
  // indices run from 0 to length - 1, so for three elements 2 is available and 3 is not.
  lua_pushboolean(L, IsArray(L, 1) && CheckNumber(L, 2) >= 0 && CheckNumber(L, 2) < ArrayLength(L, 1));
  return 1;
}
int Length(lua_State* L) {
  // Ten times the real length, so that 30 for three elements can only come from this getter and
  // not from the built-in one.
  lua_pushnumber(L, static_cast<double>(ArrayLength(L, 1)) * 10);
  return 1;
}

TEST_F(ArraysTest, ArrayClassTakesNewMembers) {
  Registrar r(L);
  r.BeginModule();
  // Reopens the class that arrays already use, so the members added here appear on arrays without
  // a global named Array.
  r.BeginArrayClass();
  r.Function("IndexAvailable", IndexAvailable);
  r.Property("length", Length);  // replaces the layer's own getter
  r.EndClass();
  r.EndModule();
  SetArray("a", std::vector<int>{1, 2, 3});
  EXPECT_EQ(Eval("a:IndexAvailable(2)"), "true");
  EXPECT_EQ(Eval("a:IndexAvailable(3)"), "false");
  EXPECT_EQ(Eval("a.length"), "30");
  EXPECT_EQ(Eval("a[0]"), "1");  // elements still come first
  EXPECT_EQ(Eval("Array"), "nil");  // the class is not a global
}

}  // namespace
}  // namespace script::test
