// Records edited in place: identity while scripts hold them, the count a held
// record keeps on its owner (and gives back when collected), optional holders that
// empty and refill, owned records, and what is not a record; arrays of records in a
// vector that grows, shrinks and is replaced under them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/record.h"
#include "platform/script/registrar.h"
#include "tests/platform/script/fixture.h"

namespace script::test {

struct Meter {
  ENGINE_PLAIN(Meter)

 public:
  float level = 0;
};
ENGINE_REFLECT_PLAIN(Meter, "Test.RecordMeter", "Test.Module") { r.Field("level", &Meter::level); }

// An owner with a record of each holder kind.
class Tank : public Actor {
  ENGINE_OBJECT(Tank, Actor)

 public:
  Meter fuel;
  std::optional<Meter> spare;
  std::vector<Meter> gauges = std::vector<Meter>(3);
};
ENGINE_DEFINE_TYPE(Tank, "Test.Tank", "Test.Module")

namespace {

int GetLevel(lua_State* L) {
  lua_pushnumber(L, CheckRecord<Meter>(L, 1, "Meter")->level);
  return 1;
}
int SetLevel(lua_State* L) {
  CheckRecord<Meter>(L, 1, "Meter")->level = static_cast<float>(CheckNumber(L, 2));
  return 0;
}

class RecordsTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    Registrar r(L);
    r.BeginModule();
    BeginRecordClass(L, "Meter", Meter::StaticType());
    r.Property("level", GetLevel, SetLevel);
    r.EndClass();
    r.EndModule();
  }
  void Held(const char* global, Tank& tank, bool spare) {
    if (spare) {
      PushHeldRecord(L, tank, tank.spare);
    } else {
      PushHeldRecord(L, tank, tank.fuel);
    }
    lua_setglobal(L, global);
  }
};

TEST_F(RecordsTest, OneUserdataPerHeldRecordAndWritesReachTheField) {
  engine::Ref<Tank> tank = engine::New<Tank>();
  Held("a", *tank, false);
  Held("b", *tank, false);
  EXPECT_EQ(Eval("rawequal(a, b)"), "true");
  EXPECT_EQ(Eval("tostring(a)"), "Meter");
  Run("a.level = 4");
  EXPECT_EQ(tank->fuel.level, 4);
  tank->fuel.level = 9;
  EXPECT_EQ(Eval("b.level"), "9");
}

TEST_F(RecordsTest, AHeldRecordPinsItsOwnerUntilCollected) {
  engine::Ref<Tank> tank = engine::New<Tank>();
  const uint32_t before = tank->RefCount();
  Held("a", *tank, false);
  EXPECT_EQ(tank->RefCount(), before + 1);
  Tank* raw = tank.Get();
  tank->DestroyImmediate();
  tank = {};
  Run("a.level = 2");  // the owner is gone; its memory and the record are not
  EXPECT_EQ(raw->fuel.level, 2);
  Run("a = nil; collectgarbage(); collectgarbage()");
  // The last count went with the userdata (a leak here would keep every owner).
  engine::Ref<Tank> again = engine::New<Tank>();
  Held("c", *again, false);
  Run("c = nil; collectgarbage(); collectgarbage()");
  EXPECT_EQ(again->RefCount(), before);
}

TEST_F(RecordsTest, AnOptionalHolderEmptiesAndRefills) {
  engine::Ref<Tank> tank = engine::New<Tank>();
  Held("none", *tank, true);
  EXPECT_EQ(Eval("none"), "nil");
  tank->spare.emplace();
  Held("s", *tank, true);
  tank->spare.reset();
  EXPECT_EQ(Eval("tostring(s)"), "null");
  EXPECT_EQ(ErrorOf("local x = s.level"), "Meter expected, got Meter");
  tank->spare.emplace().level = 6;
  EXPECT_EQ(Eval("s.level"), "6");
  Held("t", *tank, true);
  EXPECT_EQ(Eval("rawequal(s, t)"), "true");
}

TEST_F(RecordsTest, OwnedRecordsAreTheirOwnAndOthersAreNoRecords) {
  PushNewRecord(L, Meter{});
  lua_setglobal(L, "mine");
  Run("mine.level = 3");
  lua_getglobal(L, "mine");
  EXPECT_EQ(ToRecord<Meter>(L, -1)->level, 3);
  lua_pop(L, 1);
  auto actor = engine::New<Actor>();
  Registrar r(L);
  r.BeginModule();
  r.BeginClass<Actor>("Actor");
  r.EndClass();
  r.EndModule();
  PushObject(L, actor.Get());
  EXPECT_EQ(ToRecord<Meter>(L, -1), nullptr) << "an object is no record";
  lua_pushnumber(L, 1);
  EXPECT_EQ(ToRecord<Meter>(L, -1), nullptr);
  lua_pop(L, 2);
}

// The fault a plain view would have: storage freed by a resize under a held array
// or element. Each use finds the vector's elements anew.
TEST_F(RecordsTest, AnArrayOfRecordsFollowsItsVectorThroughResizes) {
  engine::Ref<Tank> tank = engine::New<Tank>();
  PushHeldRecords(L, *tank, tank->gauges);
  lua_setglobal(L, "g");
  PushHeldRecords(L, *tank, tank->gauges);
  lua_setglobal(L, "again");
  Run("second = g[1]; second.level = 4");
  EXPECT_EQ(tank->gauges[1].level, 4);
  EXPECT_EQ(Eval("rawequal(g, again) and rawequal(g[1], second)"), "true");
  EXPECT_EQ(Eval("tostring(g) .. ' ' .. #g .. ' ' .. g.length .. ' ' .. tostring(g[0])"), "Meter[3] 3 3 Meter");

  tank->gauges.resize(1000);  // moves the elements
  tank->gauges[1].level = 8;
  EXPECT_EQ(Eval("second.level .. ' ' .. #g"), "8 1000");
  Run("second.level = 9; g[999].level = 1");
  EXPECT_EQ(tank->gauges[1].level, 9);
  EXPECT_EQ(tank->gauges[999].level, 1);

  tank->gauges.assign(1, Meter{});  // shorter than a held element's index
  EXPECT_EQ(Eval("tostring(second)"), "null");
  EXPECT_EQ(ErrorOf("local x = second.level"), "Meter expected, got Meter");
  EXPECT_NE(ErrorOf("local x = g[1]").find("array index 1 is out of range for length 1"), std::string::npos);
  EXPECT_NE(ErrorOf("g[-1] = g[0]").find("out of range"), std::string::npos);
  EXPECT_NE(ErrorOf("local x = g[0.5]").find("not a whole number"), std::string::npos);
  tank->gauges.resize(2);
  EXPECT_EQ(Eval("second.level"), "0") << "the element at its index again";

  // Writing an element copies the record in; anything else is refused.
  PushNewRecord(L, Meter{5});
  lua_setglobal(L, "five");
  Run("g[1] = five; g[0] = g[1]; five.level = 6");
  EXPECT_EQ(tank->gauges[0].level, 5);
  EXPECT_EQ(tank->gauges[1].level, 5);
  EXPECT_EQ(ErrorOf("g[0] = 3"), "Meter expected, got number");
  Run("sum = 0; for i, m in g:Items() do sum = sum + i + m.level end");
  EXPECT_EQ(Eval("sum"), "11");
}

TEST_F(RecordsTest, ArraysOfRecordsKeepTheirVector) {
  engine::Ref<Tank> tank = engine::New<Tank>();
  const uint32_t before = tank->RefCount();
  PushHeldRecords(L, *tank, tank->gauges);
  lua_setglobal(L, "g");
  Run("first = g[0]");
  EXPECT_EQ(tank->RefCount(), before + 1) << "the array and its element share one count";
  Tank* raw = tank.Get();
  tank->DestroyImmediate();
  tank = {};
  Run("first.level = 2; g[2].level = 3");
  EXPECT_EQ(raw->gauges[0].level, 2);
  EXPECT_EQ(raw->gauges[2].level, 3);
  Run("g = nil; first = nil; collectgarbage(); collectgarbage()");

  // An array that owns its vector: a fresh one per push; an element kept alone
  // keeps the vector.
  PushNewRecords(L, std::vector<Meter>{{1}, {2}});
  lua_setglobal(L, "mine");
  PushNewRecords(L, std::vector<Meter>{{1}, {2}});
  lua_setglobal(L, "other");
  Run("kept = mine[1]; mine[0].level = 7; seven = mine[0].level; mine = nil; collectgarbage(); collectgarbage()");
  EXPECT_EQ(Eval("kept.level .. ' ' .. seven .. ' ' .. tostring(rawequal(kept, other[1]))"), "2 7 false");
}

}  // namespace
}  // namespace script::test
