// The script classes of the widget wrap layouts, from real Lua: their own members,
// those of "NUIWrapView" they stand over, and the binding layer's errors.

#include <gtest/gtest.h>

#include "layout_rig.h"
#include "platform/script/objects.h"
#include "tests/host/bind_fixture.h"
#include "ui/wrap/ui_wrap_grid.h"
#include "ui/wrap/ui_wrap_list.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_list.h"

namespace orlith::test {
namespace {

// Builds vertical widget grids, tagged grids and lists in a layout rig, hands them to Lua as
// globals, and checks that script calls change the C++ object and the layout it computes. Each
// helper creates the rig, starts it with its items and picks out the widget version before pushing
// it. Property changes are read back at once, but positions and content size are checked only
// after the rig has run frames. The tests cover inherited members as well as the classes' own.
class WrapLayoutsLua : public BoundState {
 protected:
  void SetUp() override {
    EnsureWidgetTypes();
    BoundState::SetUp();
  }
  void TearDown() override {
    // Both rigs go before the base fixture is torn down, so the layouts end while the script state
    // still exists. A rig that was not made is null, and resetting it does nothing.
    grid.reset();
    tagged.reset();
    BoundState::TearDown();
  }
  // A vertical widget grid in a 640 x 1000 view, as the global `g`.
  NUIWrapGrid& MakeGrid() {
    grid = std::make_unique<LayoutRig<UIWrapGrid, NUIWrapGrid>>(Face::Widget, Vector2(640, 1000), false);
    grid->Start(10);
    NUIWrapGrid* found = nullptr;
    // The rig passes its layout to a generic lambda, which has to compile for more than one layout
    // type. The compile-time test keeps the assignment to the widget type alone. The rig was made
    // with the widget face, so `found` is set before it is used.
    grid->With([&](auto& v) {
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, NUIWrapGrid>) found = &v;
    });
    script::PushObject(L, found);
    lua_setglobal(L, "g");
    return *found;
  }
  // A vertical widget tagged grid, as the global `t`, and two tag widgets `a`, `b`.
  NUIWrapGridTag& MakeTagGrid() {
    tagged = std::make_unique<LayoutRig<UIWrapGridTag, NUIWrapGridTag>>(Face::Widget, Vector2(640, 1000), false);
    tagged->Start(10);
    NUIWrapGridTag* found = nullptr;
    // Picks the widget version out of the rig in the same way as MakeGrid.
    tagged->With([&](auto& v) {
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, NUIWrapGridTag>) found = &v;
    });
    script::PushObject(L, found);
    lua_setglobal(L, "t");
    for (const char* name : {"a", "b"}) {
      Ref<engine::GameObject> go = engine::GameObject::Create(name);
      auto* w = go->AddComponent<toolkit::testing::QuadWidget>().Get();
      // As wide as the view, and 50 high: this height enters the content size checked in
      // TagsFromScripts.
      w->set_width(640);
      w->set_height(50);
      script::PushObject(L, w);
      lua_setglobal(L, name);
    }
    return *found;
  }
  std::unique_ptr<LayoutRig<UIWrapGrid, NUIWrapGrid>> grid;
  std::unique_ptr<LayoutRig<UIWrapGridTag, NUIWrapGridTag>> tagged;
};

TEST_F(WrapLayoutsLua, GridPropertiesDriveTheLayout) {
  NUIWrapGrid& g = MakeGrid();
  Run(R"(
    g.cellWidth = 150; g.cellHeight = 130; g.gridCountPerLine = -3; g.layoutPivot = 0
    g.cellMaxWidth = -1; g.cellMaxHeight = 140; g.cellFitSpace = Vector2(4, 6)
  )");
  EXPECT_EQ(g.cellWidth(), 150);
  EXPECT_EQ(g.cellHeight(), 130);
  EXPECT_EQ(g.gridCountPerLine(), -3);
  EXPECT_EQ(g.layoutPivot(), 0);
  EXPECT_EQ(g.cellMaxWidth(), -1);
  EXPECT_EQ(g.cellMaxHeight(), 140);
  EXPECT_EQ(g.cellFitSpace(), Vector2(4, 6));
  // Setting the properties only marks the layout as changed. The new positions come with the
  // frames below.
  EXPECT_EQ(g.changeFlag(), WrapCore::ChangeFlag::Layout);
  grid->Frames(2);
  // 3 per line (at most 3 of the 4 that fit), stretched across to 640 / 3, along to 140 (below 1000 / 7).
  EXPECT_NEAR(Number("g:GetItemPosition(1).x"), 640.0 / 3 * 1.5, 1e-3);
  // With three per line, item 3 opens the second line. Its centre is one and a half cells of 140
  // down, which is 210, and y falls downwards. Item 1 above is the middle column, centred at 320.
  EXPECT_NEAR(Number("g:GetItemPosition(3).y"), -210, 1e-3);
  EXPECT_EQ(Number("g.cellFitSpace.y"), 6);
  EXPECT_EQ(Number("g.viewEnd"), 10);  // a member of NUIWrapView
  EXPECT_EQ(Text("g.holder == nil"), "true");
}

TEST_F(WrapLayoutsLua, TagsFromScripts) {
  NUIWrapGridTag& t = MakeTagGrid();
  // The number is the item index that the tag stands before, out of ten items.
  Run("t:SetTag(a, 4); t:SetTag(b, 8)");
  EXPECT_EQ(t.tagCount(), 2);
  tagged->Frames(2);
  // Cells of 200 fit three to a line in 640, and a tag starts a new line. Items 0 to 3 take two
  // lines, 4 to 7 two and 8 to 9 one, so five lines of 200 and two tags of 50 make 1100.
  EXPECT_EQ(t.contentSize(), 5 * 200 + 2 * 50);
  EXPECT_EQ(Number("t:GetTagIndex(1)"), 8);
  // Only positions 0 and 1 hold a tag; one past the end gives -1 and not an error.
  EXPECT_EQ(Number("t:GetTagIndex(2)"), -1);
  EXPECT_EQ(Number("t.cellWidth"), 200);  // a member of NUIWrapGrid
  // A tag can be removed by its item index, as here, or by its widget, as below.
  Run("t:RemoveTag(8)");
  EXPECT_EQ(Number("t.tagCount"), 1);
  Run("t:RemoveTag(a)");
  EXPECT_EQ(Number("t.tagCount"), 0);
  Run("t:SetTag(a, 1); t:ClearTag()");
  EXPECT_EQ(Number("t.tagCount"), 0);
  // Clearing the tags also deactivates the tag's object.
  EXPECT_EQ(Text("a.gameObject.activeSelf"), "false");
  EXPECT_NE(ErrorOf("t:SetTag('a', 1)").find("expected"), std::string::npos);
}

TEST_F(WrapLayoutsLua, ListMembers) {
  // Local to this test, so it is destroyed before TearDown runs, with the script state still
  // there.
  LayoutRig<UIWrapList, NUIWrapList> rig(Face::Widget, {100, 500}, false);
  rig.Start(5);
  NUIWrapList* list = nullptr;
  rig.With([&](auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, NUIWrapList>) list = &v;
  });
  // Set from C++ so that the script has a curve to read and assign to the other property.
  list->set_alphaCurve(engine::AnimationCurve::Linear(0, 0, 1, 1));
  script::PushObject(L, list);
  lua_setglobal(L, "l");
  Run("l.space = 50; l.depthSpace = 3; l.scaleCurve = l.alphaCurve");
  EXPECT_EQ(list->space(), 50);
  EXPECT_EQ(list->depthSpace(), 3);
  EXPECT_EQ(list->scaleCurve(), list->alphaCurve());
  // The assignments leave a focus update pending, and calling UpdateFocus clears it at once,
  // without a frame.
  EXPECT_TRUE(list->needUpdateFocus());
  Run("l:UpdateFocus()");
  EXPECT_FALSE(list->needUpdateFocus());
  EXPECT_EQ(Number("l.viewEnd"), 5);  // a member of NUIWrapView
  EXPECT_NE(ErrorOf("l.depthSpace = 'deep'").find("number expected"), std::string::npos);
}

TEST_F(WrapLayoutsLua, ArgumentErrors) {
  MakeGrid();
  struct Refused {
    const char* code;
    const char* error;
  };
  // A wrong type for a number, a number for a vector, and a missing argument. Each expected text
  // is only a fragment of the message.
  const Refused refused[] = {
      {"g.cellWidth = 'wide'", "number expected, got string"},
      {"g.cellFitSpace = 3", "Vector2"},
      {"g:GetItemPosition()", "argument"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.code);
    EXPECT_NE(ErrorOf(r.code).find(r.error), std::string::npos) << ErrorOf(r.code);
  }
}

}  // namespace
}  // namespace orlith::test
