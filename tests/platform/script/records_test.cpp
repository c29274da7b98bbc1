// Records edited in place: identity while scripts hold them, the count a held
// record keeps on its owner (and gives back when collected), optional holders that
// empty and refill, owned records, and what is not a record.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace script::test
