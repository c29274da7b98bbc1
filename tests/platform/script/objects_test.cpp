// Engine objects in Lua: identity, liveness, collection, type objects, checks.
#include <gtest/gtest.h>

#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

// Registers Actor alone, so that Unit has to fall back on its base's class and Prop has no
// registered class to use.
class ObjectsTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // Needs the L that the base SetUp has just set. Begin and End calls nest, the class inside the
    // module.
    Registrar r(L);
    r.BeginModule();
    r.BeginClass<Actor>("Actor");
    r.EndClass();
    r.EndModule();
  }
  void SetGlobal(const char* name, engine::Object* o) {
    PushObject(L, o);
    lua_setglobal(L, name);
  }
};

TEST_F(ObjectsTest, OneUserdataPerObjectAndMostDerivedClass) {
  auto unit = engine::New<Unit>();
  SetGlobal("a", unit.Get());
  SetGlobal("b", unit.Get());
  // rawequal skips __eq, so this shows one shared userdata and not merely two that compare equal.
  EXPECT_EQ(Eval("rawequal(a, b)"), "true");
  EXPECT_EQ(Eval("getmetatable(a).__name"), "Actor");  // Unit has no class: its base's
  int top = lua_gettop(L);
  PushObject(L, unit.Get());
  EXPECT_EQ(ToObject(L, -1), unit.Get());
  // The check goes by the engine type of the object, so it accepts a Unit although the metatable
  // is Actor's.
  EXPECT_EQ(CheckObject<Unit>(L, -1), unit.Get());
  lua_settop(L, top);
}

TEST_F(ObjectsTest, DestroyedObjectReadsAsNone) {
  auto actor = engine::New<Actor>();
  SetGlobal("a", actor.Get());
  // The smart pointer still holds its reference, so the memory stays readable while the object
  // counts as destroyed.
  actor->DestroyImmediate();
  EXPECT_EQ(Eval("a == nil"), "false");  // Lua never calls __eq against nil
  EXPECT_EQ(Eval("type(a)"), "userdata");
  EXPECT_EQ(Eval("tostring(a)"), "null");
  lua_getglobal(L, "a");
  EXPECT_EQ(ToObject(L, -1), nullptr);
  // The raw read skips the liveness test and still yields the pointer that ToObject has just
  // refused.
  EXPECT_EQ(ToRawObject(L, -1), actor.Raw());
  EXPECT_EQ(CheckObject<Actor>(L, -1), nullptr);
  EXPECT_EQ(ShortTypeName(L, -1), "Actor");
  lua_pop(L, 1);
  PushObject(L, actor.Raw());
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  // Two destroyed objects compare equal, as none equals none.
  auto other = engine::New<Actor>();
  SetGlobal("b", other.Get());
  other->DestroyImmediate();
  // a and b are different userdata, so it is __eq that makes them equal here.
  EXPECT_EQ(Eval("a == b"), "true");
}

TEST_F(ObjectsTest, UserdataKeepsObjectAliveUntilCollected) {
  engine::Object* raw;
  {
    auto prop = engine::New<Prop>();
    raw = prop.Get();
    SetGlobal("p", raw);
    // One reference from the smart pointer and one from the userdata.
    EXPECT_EQ(raw->RefCount(), 2u);
  }
  EXPECT_EQ(raw->RefCount(), 1u);  // only the userdata holds it now
  // Without this reference the collection would free the object, and the count read after it would
  // touch released memory.
  raw->AddRef();                   // watch it across the collection
  Run("p = nil");
  state->Collect();
  EXPECT_EQ(raw->RefCount(), 1u);
  // A new push after collection makes a new userdata that works.
  PushObject(L, raw);
  EXPECT_EQ(ToObject(L, -1), raw);
  lua_pop(L, 1);
  raw->Release();
}

// The finalizers that run when the state closes still reach its bindings: a Lua
// finalizer reads an object, and the object userdata lets its object go.
TEST_F(ObjectsTest, FinalizersAtCloseStillReachTheBindings) {
  // Static so that the lambda can use it without a capture; a capturing lambda does not convert to
  // a plain Lua C function.
  static engine::Object* seen;
  // A static keeps its value if the test is repeated in one process, so it is cleared each time.
  seen = nullptr;
  lua_register(L, "look", [](lua_State* s) {
    seen = ToObject(s, 1);
    return 0;
  });
  auto actor = engine::New<Actor>();
  SetGlobal("a", actor.Get());
  // newproxy(true) gives a userdata with its own metatable, since Lua 5.1 runs __gc for userdata
  // and not for tables. The global keeps it alive until the state closes.
  Run("keep = newproxy(true) getmetatable(keep).__gc = function() look(a) end");
  EXPECT_EQ(actor->RefCount(), 2u);
  state->Dispose();
  // The finalizer ran during Dispose and still got the live object, and the count below shows that
  // the userdata then let it go.
  EXPECT_EQ(seen, actor.Get());
  EXPECT_EQ(actor->RefCount(), 1u);
}

TEST_F(ObjectsTest, PromotedEntriesAreDemotedByTheLateStep) {
  engine::Object* raw;
  {
    auto prop = engine::New<Prop>();
    raw = prop.Get();
    // Stands in for the smart pointer, whose reference ends with this block, so the count can
    // still be read at the end.
    raw->AddRef();
    // Pushing again while the userdata is cached promotes its entry; each push is popped, so no
    // Lua value refers to it afterwards.
    for (int i = 0; i < 3; ++i) {
      PushObject(L, raw);
      lua_pop(L, 1);
    }
  }
  // Lets the promoted entry lose its hold. The full collection that follows could not free the
  // userdata while that hold remained.
  for (int i = 0; i < 4; ++i) state->StepCollect();
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(raw->RefCount(), 1u);
  raw->Release();
}

TEST_F(ObjectsTest, UnlinkedUserdataReadsAsNone) {
  auto actor = engine::New<Actor>();
  SetGlobal("a", actor.Get());
  lua_getglobal(L, "a");
  // Cuts the tie between userdata and object although the object lives on, so a later push cannot
  // find the old userdata and makes another.
  UnlinkObject(L, -1);
  EXPECT_EQ(ToObject(L, -1), nullptr);
  lua_pop(L, 1);
  SetGlobal("b", actor.Get());
  EXPECT_EQ(Eval("rawequal(a, b)"), "false");
  // The smart pointer and the userdata in b: the unlinked one has given up its reference.
  EXPECT_EQ(actor->RefCount(), 2u);
}

TEST_F(ObjectsTest, TypeObjects) {
  PushType(L, &Actor::StaticType());
  lua_setglobal(L, "T");
  PushType(L, &Actor::StaticType());
  lua_setglobal(L, "T2");
  // Pushing the same type twice gives one shared value, even without the help of __eq.
  EXPECT_EQ(Eval("rawequal(T, T2)"), "true");
  EXPECT_EQ(Eval("T.Name .. ' ' .. T.FullName .. ' ' .. tostring(T)"), "Actor Test.Actor Test.Actor");
  lua_getglobal(L, "T");
  EXPECT_EQ(CheckType(L, -1), &Actor::StaticType());
  lua_pop(L, 1);
}

// One function behind all the check_ globals: the closure's upvalue picks which check runs on the
// arguments. Only "integer" hands its result back to Lua, so that the conversion can be read.
int CheckAll(lua_State* L) {
  std::string_view kind = lua_tostring(L, lua_upvalueindex(1));
  if (kind == "string") CheckString(L, 1);
  if (kind == "number") CheckNumber(L, 1);
  if (kind == "integer") lua_pushnumber(L, CheckInteger(L, 1));
  if (kind == "boolean") CheckBoolean(L, 1);
  if (kind == "int64") CheckInt64(L, 1);
  if (kind == "uint64") CheckUInt64(L, 1);
  if (kind == "pointer") CheckPointer(L, 1);
  if (kind == "enum") CheckEnum(L, 1);
  if (kind == "type") CheckType(L, 1);
  if (kind == "object") CheckObject<Actor>(L, 1);
  // Two arguments are demanded, so the call check_count(1) fails with a count of 1.
  if (kind == "count") CheckCount(L, 2);
  if (kind == "args") CheckArgs(L, 1, "LuaCmp", "get_luaTable");
  return lua_gettop(L) > 1 && kind == "integer" ? 1 : 0;
}

TEST_F(ObjectsTest, EachCheckNamesExpectedAndFound) {
  const char* kinds[] = {"string", "number", "integer", "boolean", "int64", "uint64",
                         "pointer", "enum", "type", "object", "count", "args"};
  for (const char* k : kinds) {
    lua_pushstring(L, k);
    // Takes the string just pushed off the stack and stores it as upvalue 1, which CheckAll reads.
    lua_pushcclosure(L, Guarded<CheckAll>, 1);
    lua_setglobal(L, (std::string("check_") + k).c_str());
  }
  auto prop = engine::New<Prop>();
  SetGlobal("prop", prop.Get());
  struct Case {
    const char* call;
    const char* error;
  };
  // nil is refused where a plain value is needed, such as a number or boolean. Prop has no
  // registered class, yet the message still names it.
  const Case cases[] = {
      {"check_string({})", "string expected, got table"},
      {"check_number('x')", "number expected, got string"},
      {"check_integer(nil)", "number expected, got nil"},
      {"check_boolean(1)", "boolean expected, got number"},
      {"check_boolean(nil)", "boolean expected, got nil"},
      {"check_int64('1')", "Int64 expected, got string"},
      {"check_uint64(true)", "UInt64 expected, got boolean"},
      {"check_pointer(1)", "lightuserdata expected, got number"},
      {"check_enum('a')", "enum expected, got string"},
      {"check_type(1)", "Type expected, got number"},
      {"check_object(prop)", "Actor expected, got Prop"},
      {"check_object(Vector3.New())", "Actor expected, got Vector3"},
      {"check_count(1)", "no overload for method takes '1' arguments"},
      {"check_args(1, 2)", "invalid arguments to method: LuaCmp.get_luaTable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(ErrorOf(c.call), c.error);
  }
  // What passes: truncation toward zero, numbers for 64-bit, nil as none.
  EXPECT_EQ(Eval("check_integer(-2.9, 0)"), "-2");
  // Too large a number is held at the highest 32-bit value instead of wrapping round.
  EXPECT_EQ(Eval("check_integer(1e20, 0)"), "2147483647");
  // nil counts as none for objects, types and pointers, and a 64-bit check takes a plain number as
  // well as an Int64 value. Run would throw if one of them were refused.
  Run("check_object(nil); check_type(nil); check_pointer(nil); check_int64(5); check_int64(Int64.New('9'))");
}

}  // namespace
}  // namespace script::test
