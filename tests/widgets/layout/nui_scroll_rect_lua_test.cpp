// The script classes "NUIScrollRect" and "NUIDragScrollRect" through real Lua.

#include <gtest/gtest.h>

#include <memory>

#include "delegates/lua_delegate_factory.h"
#include "platform/script/objects.h"
#include "scroll_rig.h"
#include "tests/host/bind_fixture.h"

namespace orlith::test {
namespace {

// Runs short Lua scripts against the global `sr` and checks the effect on the C++ scroll rect
// behind it, or reads values back through Lua. The widget types and the delegate factory are
// prepared before the base fixture sets up the state, and the rig is built after it. Scripts
// change members at once, while event callbacks are checked only after a frame of the rig has run.
// Errors are compared by a fragment of their message.
class ScrollRectLua : public BoundState {
 protected:
  void SetUp() override {
    EnsureWidgetTypes();  // enters the class step before the state is bound
    LuaDelegateFactory::Init();
    BoundState::SetUp();
    rig = std::make_unique<WidgetRig>(ContentLayout{});
    script::PushObject(L, rig->scroll());
    lua_setglobal(L, "sr");
  }
  void TearDown() override {
    // The rig goes first, while the script state that was given its scroll rect still exists.
    rig.reset();
    BoundState::TearDown();
  }
  std::unique_ptr<WidgetRig> rig;
};

TEST_F(ScrollRectLua, MembersReadWriteAndMove) {
  // Enumerations cross as plain numbers: 2 arrives as Clamped.
  Run("sr.movementType = 2; sr.elasticity = 0.5; sr.border = Vector4.New(1, 2, 3, 4)");
  EXPECT_EQ(rig->model().movementType, ScrollMovement::Clamped);
  EXPECT_EQ(rig->model().elasticity, 0.5f);
  EXPECT_EQ(rig->model().border.w, 4);
  EXPECT_EQ(Number("sr:GetMaxScrollOffset().y"), 200);
  // 0/0 is a NaN in Lua, passed here for x. The vertical half is 0.5 of the 200 units of travel,
  // which puts yMin at -100.
  Run("sr:ScrollNormalized(NaN or 0/0, 0.5, 0)");
  EXPECT_EQ(rig->Content().yMin(), -100);
  Run("sr:ScrollTo(Vector2.New(-50, -20), 0)");
  EXPECT_EQ(rig->Content().xMin(), -50);
  EXPECT_EQ(Number("sr.ContentRect.y"), -20);
  EXPECT_EQ(Number("sr.ViewRect.width"), 100);
  Run("sr.NormalizedPosition = Vector2.New(0, 0)");
  EXPECT_EQ(Number("sr.VerticalNormalizedPosition"), 0);
  EXPECT_EQ(Text("sr.IsDragging"), "false");
  EXPECT_EQ(Text("sr.Viewport == sr.CachedTranform.gameObject:GetComponent('Toolkit.Widget')"), "true");
  Run("sr.velocity = Vector2.New(0, 100)");
  rig->Frame();
  // Normalised 0 had put yMin at 0, and the other end lies at -200. The bound of -199 rules out a
  // jump to that end.
  EXPECT_GT(rig->Content().yMin(), 0 - 200 + 1);
}

TEST_F(ScrollRectLua, EventsTakeAndGiveUpFunctions) {
  // The functions are kept in globals because giving one up with `-` needs the same function value
  // that was added. An event changes by reading it, adding to it and assigning the result back.
  Run(R"(
    values, kinds = {}, {}
    onValue = function(v) values[#values + 1] = v.y end
    onKind = function(k) kinds[#kinds + 1] = k end
    sr.onValueChanged = sr.onValueChanged + onValue
    sr.scrollEvent = sr.scrollEvent + onKind
    sr:ScrollNormalized(0/0, 0, 0.1)
  )");
  rig->Frame();
  EXPECT_EQ(Number("#values"), 1);
  EXPECT_EQ(Number("kinds[1]"), static_cast<double>(ScrollEventType::BeginAutoScroll));
  Run("sr.onValueChanged = sr.onValueChanged - onValue; sr.scrollEvent = sr.scrollEvent - onKind");
  // More frames after both functions were given up: the counts must stay at one.
  rig->Frames(5);
  EXPECT_EQ(Number("#values"), 1);
  EXPECT_EQ(Number("#kinds"), 1);
}

// One function twice listens twice and gives up one entry per `- f`; a function
// giving itself up while it runs ends the call it is in cleanly.
TEST_F(ScrollRectLua, EventEntriesCountAndMayLeaveWhileRunning) {
  // Two entries of onTwice and one of onOnce, less one onTwice, leave one of each. The first frame
  // therefore counts 1 and 1. During it onOnce removes itself, so the second scroll gives 2 and 1.
  Run(R"(
    twice, once = 0, 0
    onTwice = function() twice = twice + 1 end
    onOnce = function() once = once + 1; sr.onValueChanged = sr.onValueChanged - onOnce end
    sr.onValueChanged = sr.onValueChanged + onTwice
    sr.onValueChanged = sr.onValueChanged + onTwice
    sr.onValueChanged = sr.onValueChanged + onOnce
    sr.onValueChanged = sr.onValueChanged - onTwice
    sr:ScrollNormalized(0/0, 0, 0)
  )");
  rig->Frame();
  EXPECT_EQ(Number("twice"), 1);
  EXPECT_EQ(Number("once"), 1);
  Run("sr:ScrollNormalized(0/0, 1, 0)");
  rig->Frame();
  EXPECT_EQ(Number("twice"), 2);
  EXPECT_EQ(Number("once"), 1);
}

TEST_F(ScrollRectLua, ArgumentErrorsNameWhatWasExpected) {
  struct Refused {
    const char* code;
    const char* error;
  };
  // The expected fragments name the delegate type for the two events. A read-only member is
  // refused whatever the value, nil included.
  const Refused refused[] = {
      {"sr:ScrollTo('far', 0)", "Vector2 expected, got string"},
      {"sr.onValueChanged = sr.onValueChanged + 5", "toolkit_InputHooks_MoveEvent expected, got number"},
      {"sr.scrollEvent = sr.scrollEvent + {}", "Action_int expected, got table"},
      {"sr.IsDragging = true", "read-only"},
      {"sr.Viewport = nil", "read-only"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.code);
    EXPECT_NE(ErrorOf(r.code).find(r.error), std::string::npos) << ErrorOf(r.code);
  }
}

TEST_F(ScrollRectLua, TheDragForwarderIsAClassWithItsTarget) {
  Ref<engine::GameObject> go = engine::GameObject::Create("item");
  script::PushObject(L, go->AddComponent<NUIDragScrollRect>().Get());
  lua_setglobal(L, "fwd");
  Run("fwd.scrollRect = sr");
  // Read back, the target compares equal in Lua to the object already held as `sr`.
  EXPECT_EQ(Text("fwd.scrollRect == sr"), "true");
}

}  // namespace
}  // namespace orlith::test
