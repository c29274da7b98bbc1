// The script slot an engine object carries for the one state that reaches its
// userdata without a lookup: a claim that must never outlive the hold it names.
#include <gtest/gtest.h>

#include <thread>

#include "platform/script/detail/state_data.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "tests/platform/script/fixture.h"

namespace script::test {
namespace {

uint32_t SlotOwner(const engine::Object& o) { return static_cast<uint32_t>(o.scriptSlot()); }
uint32_t IdOf(lua_State* L) { return detail::Data(L).id; }

// Two pushes: the first makes the userdata, the second promotes it (and claims the
// slot when it is free).
void Promote(lua_State* L, engine::Object* o) {
  for (int i = 0; i < 2; ++i) {
    PushObject(L, o);
    lua_pop(L, 1);
  }
}

// Pushes o and tells whether L got o's userdata, rawequal to the global `name` when
// one is given.
::testing::AssertionResult PushesItself(lua_State* L, engine::Object* o, const char* name = nullptr) {
  int top = lua_gettop(L);
  PushObject(L, o);
  engine::Object* got = ToObject(L, -1);
  bool same = true;
  if (name) {
    lua_getglobal(L, name);
    same = lua_rawequal(L, -1, -2);
  }
  lua_settop(L, top);
  if (got != o) return ::testing::AssertionFailure() << "the push gave another value";
  if (!same) return ::testing::AssertionFailure() << "the push gave a userdata other than " << name;
  return ::testing::AssertionSuccess();
}

class ObjectSlotTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    Registrar r(L);
    r.BeginModule();
    r.BeginClass<Actor>("Actor");
    r.EndClass();
    r.EndModule();
  }
};

TEST_F(ObjectSlotTest, PromotionClaimsTheSlotAndPushesReadIt) {
  auto actor = engine::New<Actor>();
  PushObject(L, actor.Get());
  lua_setglobal(L, "a");
  EXPECT_EQ(actor->scriptSlot(), 0u);  // one push: cached, not yet promoted
  Promote(L, actor.Get());
  EXPECT_EQ(SlotOwner(*actor), IdOf(L));
  EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
  // A coroutine of the state reads the same claim.
  lua_State* co = lua_newthread(L);
  EXPECT_TRUE(PushesItself(co, actor.Get(), "a"));
  lua_pop(L, 1);
  // Destroyed: nil, whatever the slot says.
  actor->DestroyImmediate();
  PushObject(L, actor.Raw());
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
}

// Each way the hold behind a claim goes: the slot is given back, and the next pushes
// give the object's live userdata (a stale claim reads a freed registry slot) and
// claim again.
TEST_F(ObjectSlotTest, EveryReleaseOfTheHoldGivesTheSlotBack) {
  struct Case {
    const char* name;
    void (*release)(LuaState& state, lua_State* L, engine::Object* o);
    bool keepsUserdata;  // the global still holds the first userdata afterwards
  };
  const Case cases[] = {
      {"late steps", [](LuaState& s, lua_State*, engine::Object*) { for (int i = 0; i < 4; ++i) s.StepCollect(); },
       true},
      {"collected",
       [](LuaState& s, lua_State* L, engine::Object*) {
         lua_pushnil(L);
         lua_setglobal(L, "a");
         s.Collect();
       },
       false},
      {"unlinked",
       [](LuaState&, lua_State* L, engine::Object* o) {
         PushObject(L, o);
         UnlinkObject(L, -1);
         lua_pop(L, 1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto actor = engine::New<Actor>();
    PushObject(L, actor.Get());
    lua_setglobal(L, "a");
    Promote(L, actor.Get());
    ASSERT_EQ(SlotOwner(*actor), IdOf(L));
    c.release(*state, L, actor.Get());
    EXPECT_EQ(actor->scriptSlot(), 0u);
    if (!c.keepsUserdata) {
      PushObject(L, actor.Get());
      lua_setglobal(L, "a");
    }
    EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
    EXPECT_EQ(SlotOwner(*actor), IdOf(L));
    EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
    lua_pushnil(L);
    lua_setglobal(L, "a");
    state->Collect();
    EXPECT_EQ(actor->scriptSlot(), 0u);
    EXPECT_EQ(actor->RefCount(), 1u);
  }
}

// A closed universe leaves no claim behind, and no later state (even one whose main
// thread lands at the same address) shares its id.
TEST_F(ObjectSlotTest, DisposeGivesTheSlotBackAndIdsAreNeverReused) {
  auto actor = engine::New<Actor>();
  lua_State* oldL = L;
  uint32_t oldId = IdOf(L);
  Promote(L, actor.Get());
  ASSERT_EQ(SlotOwner(*actor), oldId);
  state->Dispose();
  EXPECT_EQ(actor->scriptSlot(), 0u);
  EXPECT_EQ(actor->RefCount(), 1u);
  for (int i = 0; i < 8; ++i) {
    auto next = LuaState::Create();
    next->Start();
    lua_State* nextL = next->L();
    EXPECT_NE(IdOf(nextL), oldId);
    PushObject(nextL, actor.Get());
    lua_setglobal(nextL, "a");
    Promote(nextL, actor.Get());
    EXPECT_EQ(SlotOwner(*actor), IdOf(nextL));
    EXPECT_TRUE(PushesItself(nextL, actor.Get(), "a"));
    next->Dispose();
    EXPECT_EQ(actor->scriptSlot(), 0u);
    if (nextL == oldL) break;  // the address came back: the case that matters most
  }
  // Plain stacks close the same way.
  LuaStack stack;
  stack.OpenLibs();
  PushObject(stack.L(), actor.Get());
  stack.Close();
  EXPECT_EQ(actor->RefCount(), 1u);
}

// One claim for all states: the others push their own userdata through the index,
// and take the slot once it is free.
TEST_F(ObjectSlotTest, AnotherStatePushesItsOwnUserdata) {
  auto other = LuaState::Create();
  other->Start();
  lua_State* L2 = other->L();
  auto actor = engine::New<Actor>();
  PushObject(L, actor.Get());
  lua_setglobal(L, "a");
  PushObject(L2, actor.Get());
  lua_setglobal(L2, "a");
  Promote(L, actor.Get());
  Promote(L2, actor.Get());
  ASSERT_EQ(SlotOwner(*actor), IdOf(L));
  // Pushes alternate between the states, so each one's main thread is the last seen.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(PushesItself(L2, actor.Get(), "a"));
    EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
  }
  state->StepCollect();
  other->StepCollect();
  EXPECT_EQ(actor->scriptSlot(), 0u);
  Promote(L2, actor.Get());
  Promote(L, actor.Get());
  EXPECT_EQ(SlotOwner(*actor), IdOf(L2));
  EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
  EXPECT_TRUE(PushesItself(L2, actor.Get(), "a"));
  other->Dispose();
  EXPECT_EQ(actor->scriptSlot(), 0u);
  EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
}

// A state on another thread holds the claim: the main state's promotion leaves it
// alone, and the worker's pushes there still read it.
TEST_F(ObjectSlotTest, AClaimFromAnotherThreadIsNeverOverwritten) {
  auto actor = engine::New<Actor>();
  std::shared_ptr<LuaState> worker;
  uint64_t workerWord = 0;
  std::thread([&] {
    worker = LuaState::Create();
    worker->Start();
    PushObject(worker->L(), actor.Get());
    lua_setglobal(worker->L(), "a");
    Promote(worker->L(), actor.Get());
    workerWord = actor->scriptSlot();
  }).join();
  ASSERT_EQ(static_cast<uint32_t>(workerWord), IdOf(worker->L()));
  PushObject(L, actor.Get());
  lua_setglobal(L, "a");
  Promote(L, actor.Get());
  EXPECT_EQ(actor->scriptSlot(), workerWord);
  EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
  bool workerPush = false;
  std::thread([&] {
    workerPush = PushesItself(worker->L(), actor.Get(), "a");
    worker->Dispose();
  }).join();
  EXPECT_TRUE(workerPush);
  EXPECT_EQ(actor->scriptSlot(), 0u);
  EXPECT_TRUE(PushesItself(L, actor.Get(), "a"));
}

}  // namespace
}  // namespace script::test
