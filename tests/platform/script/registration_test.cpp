// Registration: classes, bases, properties, events, overloads, statics, enums.
#include <gtest/gtest.h>

#include "platform/script/bind.h"
#include "platform/script/registrar.h"
#include "tests/platform/script/fixture.h"

namespace script::test {

// Registers engine classes, a static library and an enum with a Lua state, then checks from script
// how members resolve, convert and fail. SetUp builds the common set, links bases once the module
// is closed, and publishes one Actor and one Unit as globals; later tests reopen classes or add
// new ones and expect those same objects to see the change. The native functions below record
// their effects in namespace-level counters that outlive a test, so whoever depends on a starting
// value resets it first.
class Crate : public engine::Object {
  ENGINE_OBJECT(Crate, engine::Object)
};
ENGINE_DEFINE_TYPE(Crate, "Test.Script.Crate", "Test.Module")

namespace {

double Add(double a, double b) { return a + b; }
double Negate(double a) { return -a; }
// Counts entries into Join3, so a test can prove that a refused call never reached the native
// function.
int gJoins = 0;
std::string Join3(std::string a, int b, bool c) {
  ++gJoins;
  return a + std::to_string(b) + (c ? "T" : "F");
}
std::string Describe(engine::Vector3 v) { return "v" + std::to_string(static_cast<int>(v.x + v.y + v.z)); }

// Instance accessors find the object at index 1, and a setter finds the new value at index 2. A
// null object reads as 0 here.
int GetHp(lua_State* L) {
  Actor* a = CheckObject<Actor>(L, 1);
  lua_pushnumber(L, a ? a->hp : 0);
  return 1;
}
int SetHp(lua_State* L) {
  CheckCount(L, 2);
  if (Actor* a = CheckObject<Actor>(L, 1)) a->hp = CheckInteger(L, 2);
  return 0;
}
int GetSpeed(lua_State* L) {
  lua_pushnumber(L, CheckObject<Unit>(L, 1)->speed);
  return 1;
}

int gLevel = 3;
int GetLevel(lua_State* L) {
  lua_pushnumber(L, gLevel);
  return 1;
}
// A static property has no object, so the new value is at index 1.
int SetLevel(lua_State* L) {
  gLevel = CheckInteger(L, 1);
  return 0;
}

int gHandlers = 0;
// Serves both the instance event and the static one; in either case the handler is at index 2.
// Both events share the one counter.
int AddHandler(lua_State* L) {
  luaL_checktype(L, 2, LUA_TFUNCTION);
  ++gHandlers;
  return 0;
}
int RemoveHandler(lua_State* L) {
  --gHandlers;
  return 0;
}

class RegistrationTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    gHandlers = 0;
    Registrar r(L);
    r.BeginModule();
    // The derived class first: its base arrives later in the same start-up.
    r.BeginClass<Unit>("Game.Unit", "Game.Actor");
    r.Property("speed", GetSpeed);
    r.EndClass();
    r.BeginClass<Actor>("Game.Actor");
    r.Function<Bind<&Actor::Hit>>("Hit");
    r.Property("hp", GetHp, SetHp);
    r.Event("onHit", AddHandler, RemoveHandler);
    r.Constant("KIND", "actor");
    r.EndClass();
    r.BeginStaticLib("EF");
    r.Function<Bind<&Add>>("Add");
    // The three candidates take one, two and three arguments, so the count alone picks which one
    // is tried.
    r.Function<Overloads<&Negate, &Add, &Join3>>("Over");
    r.Function<Bind<&Describe>>("Describe");
    r.StaticProperty("level", GetLevel, SetLevel);
    r.StaticEvent("onLevel", AddHandler, RemoveHandler);
    r.EndStaticLib();
    r.BeginEnum("Game.Kind");
    r.EnumValue("Hero", 1);
    r.EnumValue("Tower", 2);
    r.EndEnum();
    r.EndModule();
    // Game.Unit named its base before that class existed; the link can be made only now that both
    // are registered.
    Registrar::ResolveBases(L);
    actor = engine::New<Actor>();
    unit = engine::New<Unit>();
    PushObject(L, actor.Get());
    lua_setglobal(L, "actor");
    PushObject(L, unit.Get());
    lua_setglobal(L, "unit");
  }
  // These references keep the objects alive for the whole test, whatever scripts do with the
  // globals.
  engine::Ref<Actor> actor;
  engine::Ref<Unit> unit;
};

TEST_F(RegistrationTest, MembersResolveThroughTheBaseChain) {
  // Hit lowers hp and returns what is left. hp starts at 10, so 3 leaves 7; the later static-style
  // call on the same actor takes 1 more and gives 6, which makes the order of these lines matter.
  EXPECT_EQ(Eval("actor:Hit(3)"), "7");
  EXPECT_EQ(Eval("unit:Hit(4)"), "6");  // inherited from the later-registered base
  EXPECT_EQ(Eval("unit.hp"), "6");
  EXPECT_EQ(Eval("unit.speed"), "1.5");
  EXPECT_EQ(Eval("Game.Unit.KIND"), "actor");
  EXPECT_EQ(Eval("Game.Actor.Hit(actor, 1)"), "6");
  EXPECT_EQ(Eval("actor.missing"), "nil");
  EXPECT_EQ(Eval("Game.Kind.Tower"), "2");
}

TEST_F(RegistrationTest, PropertiesGetSetAndRefuseReadOnly) {
  Run("unit.hp = 42");
  EXPECT_EQ(unit->hp, 42);
  EXPECT_EQ(ErrorOf("unit.speed = 3"), "property 'Game.Unit.speed' is read-only");
  // Reading an unknown member gives nil, but assigning to one on an object raises an error.
  EXPECT_EQ(ErrorOf("unit.nothing = 3"), "field or property 'nothing' does not exist in Game.Unit");
  EXPECT_EQ(Eval("EF.level"), "3");
  Run("EF.level = 9");
  EXPECT_EQ(gLevel, 9);
  Run("EF.custom = 'script field'");  // scripts may extend a static table
  EXPECT_EQ(Eval("EF.custom"), "script field");
}

TEST_F(RegistrationTest, EventsOnlyAddOrRemove) {
  Run("local f = function() end; actor.onHit = actor.onHit + f; unit.onHit = unit.onHit + f");
  EXPECT_EQ(gHandlers, 2);
  // This f is a new function, not the one added above. RemoveHandler only lowers the counter, so
  // it goes from 2 to 1.
  Run("local f = function() end; actor.onHit = actor.onHit - f");
  EXPECT_EQ(gHandlers, 1);
  EXPECT_EQ(ErrorOf("actor.onHit = function() end"),
            "The event 'Actor.onHit' can only appear on the left hand side of += or -= when used outside of "
            "the type 'Actor'");
  Run("EF.onLevel = EF.onLevel + function() end");
  // One handler was left from onHit, and the static event adds the second.
  EXPECT_EQ(gHandlers, 2);
  EXPECT_EQ(ErrorOf("EF.onLevel = 1"),
            "The event 'EF.onLevel' can only appear on the left hand side of += or -= when used outside of "
            "the type 'EF'");
}

TEST_F(RegistrationTest, OverloadsAndCountAndTypeErrors) {
  struct Case {
    const char* code;
    const char* result;  // empty: an error is expected
    const char* error;
  };
  // In the third Over case, three arguments select Join3, 2.9 arrives as the int 2 and true is
  // written as T, giving a2T. A wrong count is reported as a missing overload, a wrong type by
  // naming the expected and actual kinds.
  const Case cases[] = {
      {"EF.Add(2, 3)", "5", ""},
      {"EF.Add('2', 3)", "5", ""},  // numeric strings are numbers
      {"EF.Over(2)", "-2", ""},
      {"EF.Over(2, 5)", "7", ""},
      {"EF.Over('a', 2.9, true)", "a2T", ""},
      {"EF.Describe(Vector3.New(1, 2, 3))", "v6", ""},
      {"EF.Add(1)", "", "no overload for method takes '1' arguments"},
      {"EF.Over()", "", "no overload for method takes '0' arguments"},
      {"EF.Add(1, {})", "", "number expected, got table"},
      {"EF.Over({}, 1, true)", "", "string expected, got table"},
      {"EF.Over('a', true, true)", "", "number expected, got boolean"},
      {"EF.Over(1, 2, true)", "", "string expected, got number"},  // strict kinds
      {"EF.Describe({x = 1, y = 2, z = 3})", "", "Vector3 expected, got table"},
      {"EF.Describe(Vector2.New(1, 2))", "", "Vector3 expected, got Vector2"},
      {"Game.Actor.Hit(nil, 1)", "", "Actor expected, got nil"},
      {"Game.Actor.Hit(EF, 1)", "", "Actor expected, got table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (*c.result) {
      EXPECT_EQ(Eval(c.code), c.result);
    } else {
      gJoins = 0;
      // A bare expression is not a Lua statement, so it is assigned to a throwaway local.
      EXPECT_EQ(ErrorOf(std::string("local _ = ") + c.code), c.error);
      EXPECT_EQ(gJoins, 0);  // an overload that does not fit is never called
    }
  }
}

TEST_F(RegistrationTest, ReopenedClassGetsNewMembers) {
  Registrar r(L);
  // Asserted because the registrations that follow need an open class.
  ASSERT_TRUE(r.ReopenClass("Game.Actor"));
  EXPECT_TRUE(r.HasOpenClass());
  r.Function<Bind<&Add>>("Sum");
  r.EndClass();
  EXPECT_FALSE(r.HasOpenClass());
  EXPECT_FALSE(r.ReopenClass("Game.Nothing"));
  // Called with a dot, so no object is passed and Add receives just 1 and 2.
  EXPECT_EQ(Eval("unit.Sum(1, 2)"), "3");  // derived classes see it at once
}

TEST_F(RegistrationTest, ClassWithoutNamedBaseLinksByEngineType) {
  Registrar r(L);
  r.BeginModule("Game");
  r.BeginClass<Scout>("Scout");  // its engine base, Actor, has a class
  r.EndClass();
  r.EndModule();
  auto scout = engine::New<Scout>();
  PushObject(L, scout.Get());
  lua_setglobal(L, "scout");
  EXPECT_EQ(Eval("getmetatable(scout).__name"), "Game.Scout");
  // Hit(1) leaves 9 of 10, and the inherited constant is joined to it. Both come through the base
  // found from the engine type, with no ResolveBases call here.
  EXPECT_EQ(Eval("scout:Hit(1) .. scout.KIND"), "9actor");
}

int Ping(lua_State* L) {
  lua_pushliteral(L, "pong");
  return 1;
}
int GetWeight(lua_State* L) {
  lua_pushnumber(L, 12);
  return 1;
}

// Classes of methods alone are read without the index chain; adding statics,
// properties or a base later must bring the chain back for objects already out.
TEST_F(RegistrationTest, MembersAddedLaterReachExistingObjects) {
  // An earlier test may have left the level at 9.
  gLevel = 3;
  Registrar r(L);
  r.BeginModule("Game");
  r.BeginClass<Prop>("Tool");
  r.Function("Ping", Ping);
  r.EndClass();
  r.BeginClass<Crate>("Crate", "Game.CrateBase");  // its base comes later
  r.Function("Ping", Ping);
  r.EndClass();
  r.EndModule();
  auto prop = engine::New<Prop>();
  auto crate = engine::New<Crate>();
  // Both objects go out to script before the later registrations, so the checks below read through
  // userdata that already exist.
  PushObject(L, prop.Get());
  lua_setglobal(L, "tool");
  PushObject(L, crate.Get());
  lua_setglobal(L, "crate");
  EXPECT_EQ(Eval("tool:Ping()"), "pong");
  EXPECT_EQ(Eval("tool.missing"), "nil");
  EXPECT_EQ(ErrorOf("tool.nothing = 1"), "field or property 'nothing' does not exist in Game.Tool");
  Run("Game.Tool.extra = 5");  // a script field on the class table
  EXPECT_EQ(Eval("tool.extra"), "5");

  ASSERT_TRUE(r.ReopenClass("Game.Tool"));
  r.StaticProperty("level", GetLevel, SetLevel);
  r.EndClass();
  EXPECT_EQ(Eval("Game.Tool.level"), "3");
  // A plain field on the class table is visible through an object, as extra was, but a static
  // property is not.
  EXPECT_EQ(Eval("tool.level"), "nil");  // statics are not instance members
  ASSERT_TRUE(r.ReopenClass("Game.Tool"));
  r.Property("weight", GetWeight);
  r.EndClass();
  EXPECT_EQ(Eval("tool.weight .. tool:Ping()"), "12pong");

  EXPECT_EQ(Eval("crate.Base"), "nil");
  r.BeginModule("Game");
  // Registering the awaited name is enough to complete the link: crate, already in script, finds
  // Base without a ResolveBases call.
  r.BeginClass("CrateBase", nullptr);
  r.Function("Base", Ping);
  r.EndClass();
  r.EndModule();
  EXPECT_EQ(Eval("crate:Base() .. crate:Ping()"), "pongpong");
}

TEST_F(RegistrationTest, MetamethodsAndTextForm) {
  actor->set_name("hero");
  // The text form uses the engine type name, not the script name Game.Actor.
  EXPECT_EQ(Eval("tostring(actor)"), "hero (Test.Actor)");
  EXPECT_EQ(Eval("actor == actor"), "true");
  EXPECT_EQ(Eval("actor == unit"), "false");
  Registrar r(L);
  r.ReopenClass("Game.Actor");
  r.Metamethod("__len", [](lua_State* L) -> int {
    lua_pushnumber(L, CheckObject<Actor>(L, 1)->hp);
    return 1;
  });
  r.EndClass();
  EXPECT_EQ(Eval("#actor"), "10");
}

// An indexer that answers with the key it got, and stores by key.
int IndexGet(lua_State* L) {
  // lua_tostring has text only for strings and numbers, so a boolean key is refused before the
  // format below uses it.
  if (lua_type(L, 2) == LUA_TBOOLEAN) return luaL_error(L, "invalid arguments to operator method: Actor.this");
  lua_pushfstring(L, "[%s]", lua_tostring(L, 2));
  return 1;
}
int IndexSet(lua_State* L) {
  // The value is at index 3. The key at index 2 is ignored, so a store under any key that reaches
  // here lands in hp.
  CheckObject<Actor>(L, 1)->hp = CheckInteger(L, 3);
  return 0;
}

TEST_F(RegistrationTest, IndexerTakesKeysThatNameNoMember) {
  Registrar r(L);
  r.ReopenClass("Game.Actor");
  r.Indexer(IndexGet, IndexSet);
  r.EndClass();
  struct Case {
    const char* code;
    const char* result;
  };
  const Case cases[] = {
      {"actor[1]", "[1]"},
      {"actor['click']", "[click]"},    // no member of that name
      {"actor.hp", "10"},               // members come first
      {"actor:Hit(1)", "9"},
      {"actor.KIND", "actor"},
      {"unit[2]", "[2]"},               // a derived class reaches its base's indexer
      {"unit.speed", "1.5"},
      {"unit['other']", "[other]"},
  };
  // The cases run in order on shared objects: actor.hp must be read as 10 before Hit(1) lowers it
  // to 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Eval(c.code), c.result);
  }
  EXPECT_EQ(ErrorOf("return actor[true]"), "invalid arguments to operator method: Actor.this");
  Run("actor[5] = 33");
  EXPECT_EQ(actor->hp, 33);
  Run("actor.hp = 4");  // a property setter still wins for its name
  EXPECT_EQ(actor->hp, 4);
  // A read-only property still claims its name, so the write fails instead of falling through to
  // the base's indexer.
  EXPECT_EQ(ErrorOf("unit.speed = 3"), "property 'Game.Unit.speed' is read-only");
}

}  // namespace
}  // namespace script::test
