// The script holder's properties on the widget wrap grid and the widget wrap table,
// from real Lua; the table's own script members beside them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/extend/lua_wrap_view_extend.h"
#include "components/extend/view_holders.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/panel.h"
#include "tests/components/extend/extend_fixture.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_table.h"

namespace orlith {
namespace test {

// A holder of another kind, set from native code.
class ForeignHolder : public engine::Component, public IWrapViewHolder {
  // A valid holder for a view, but not a LuaWrapViewHolder, so the script properties have no place
  // in it to store their values.
  ENGINE_OBJECT(ForeignHolder, engine::Component)

 public:
  bool OnWrapViewInitItem(IWrapView*, engine::GameObject*, int32_t) override { return true; }
  void OnWrapViewAlignItem(IWrapView*, int32_t) override {}
  bool OnWrapViewRequestCount(IWrapView*) override { return false; }
};

}  // namespace test

ENGINE_DEFINE_TYPE(test::ForeignHolder, "Test.Extend.ForeignHolder", "Test.Extend")

namespace test {
namespace {

// Every test but the last runs the same script lines against a grid and a table, to show that the
// added properties behave alike on both. Each view has its own object, so a holder added for one
// is not found on the other.
class ExtendWrapView : public ExtendTest {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<ForeignHolder>();
    ExtendTest::SetUp();
    grid = Add<NUIWrapGrid>(Go("gridGo"), "grid");
    // A table over three plain children in a 100 x 60 clipping panel.
    engine::GameObject* pg = Go("panelGo");
    auto* panel = pg->AddComponent<toolkit::Panel>().Get();
    panel->set_clipping(toolkit::Clipping::SoftClip);
    panel->set_baseClipRegion({0, 0, 100, 60});
    engine::GameObject* tg = Go("tableGo", pg);
    // The rows exist before the table component is added to their parent. Go also publishes them
    // as r0, r1 and r2, which the items test uses.
    for (const char* name : {"r0", "r1", "r2"}) Go(name, tg);
    table = Add<NUIWrapTable>(tg, "tbl");
    Add<LuaCmp>(Go("cmpGo"), "cmp");
  }
  // Each view in turn, as the global `v`.
  template <class F>
  void EachView(F&& f) {
    // Reassigning `v` lets one script text serve both views, and the trace tells which of them
    // failed.
    for (const char* name : {"grid", "tbl"}) {
      SCOPED_TRACE(name);
      Run(std::string("v = ") + name);
      // The cast gives both branches of the conditional a common type, as a grid pointer and a
      // table pointer have none of their own. Comparing through std::string compares the
      // characters, not the addresses.
      f(name == std::string("grid") ? static_cast<IWrapView*>(grid) : table,
        name == std::string("grid") ? grid->gameObject() : table->gameObject());
    }
  }
  // Looks on the object instead of asking the view, so tests can tell a component that was added
  // from a holder that was set.
  static LuaWrapViewHolder* HolderOn(engine::GameObject* go) { return go->GetComponent<LuaWrapViewHolder>().Get(); }

  NUIWrapGrid* grid = nullptr;
  NUIWrapTable* table = nullptr;
};

TEST_F(ExtendWrapView, ReadsOnAFreshViewAddNoHolder) {
  EachView([&](IWrapView* view, engine::GameObject* go) {
    struct Case {
      const char* expr;
      const char* result;
    };
    // The method names read as nil here, not as the defaults that a holder starts with, because
    // there is no holder to read from. A nil from next() means that the items table is empty.
    for (const Case& c : {Case{"v.luaCmp", "nil"}, Case{"v.transferView", "false"}, Case{"v.onItemInit", "nil"},
                          Case{"v.onItemAlign", "nil"}, Case{"v.onRequestCount", "nil"},
                          Case{"next(v.items)", "nil"}}) {
      SCOPED_TRACE(c.expr);
      EXPECT_EQ(Text(c.expr), c.result);
    }
    // Checked after all the reads: none of them may add a component or set a holder as a side
    // effect.
    EXPECT_EQ(HolderOn(go), nullptr);
    EXPECT_EQ(view->holder(), nullptr);
  });
}

TEST_F(ExtendWrapView, TheFirstWriteInstallsOneHolderWithTheDefaultNames) {
  EachView([&](IWrapView* view, engine::GameObject* go) {
    // One write does three things: it adds the holder to the view's object, makes it the view's
    // holder and stores the value. The two names not written keep their defaults.
    Run("v.onItemAlign = 'Aligned'");
    LuaWrapViewHolder* h = HolderOn(go);
    // The pointer is used right below, so a null must stop here. The assertion leaves only this
    // lambda, and the other view is still tested.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(view->holder(), h);
    EXPECT_EQ(h->onItemInit, "OnWrapGridInitItem");
    EXPECT_EQ(h->onItemAlign, "Aligned");
    EXPECT_EQ(h->onRequestCount, "OnWrapGridRequestCount");
    // Further writes reach the same holder.
    Run("v.transferView = true v.luaCmp = cmp v.onRequestCount = 'More' v.onItemInit = nil");
    std::vector<engine::Ref<LuaWrapViewHolder>> holders;
    go->GetComponents(holders);
    EXPECT_EQ(holders.size(), 1u);
    EXPECT_TRUE(h->transferView);
    EXPECT_EQ(Text("v.luaCmp == cmp"), "true");
    EXPECT_EQ(Text("v.onRequestCount"), "More");
    // No init method: filling succeeds without a call.
    EXPECT_EQ(Text("v.onItemInit"), "nil");
    EXPECT_TRUE(h->OnWrapViewInitItem(view, go, 0));
  });
}

TEST_F(ExtendWrapView, ARefusedValueAddsNoHolder) {
  EachView([&](IWrapView*, engine::GameObject* go) {
    struct Case {
      const char* code;
      const char* error;  // part of the message
    };
    // The value must be checked before the holder is made, or a failed write would leave an
    // unwanted component on the object. The second case passes a component of the wrong class, not
    // just a wrong Lua type.
    for (const Case& c : {Case{"v.luaCmp = 5", "expected"}, Case{"v.luaCmp = v", "expected"},
                          Case{"v.transferView = 1", "boolean"}, Case{"v.onItemInit = {}", "string"}}) {
      SCOPED_TRACE(c.code);
      EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << ErrorOf(c.code);
      EXPECT_EQ(HolderOn(go), nullptr);
    }
  });
}

TEST_F(ExtendWrapView, AHolderOfAnotherKindStaysAndEachWriteIsLoggedAndFails) {
  EachView([&](IWrapView* view, engine::GameObject* go) {
    auto* foreign = go->AddComponent<ForeignHolder>().Get();
    view->set_holder(foreign);
    // Reads give the same answers as on a view without a holder; only writes fail.
    EXPECT_EQ(Text("v.luaCmp"), "nil");
    EXPECT_EQ(Text("v.transferView"), "false");
    for (const char* write : {"v.onItemInit = 'X'", "v.transferView = true"}) {
      SCOPED_TRACE(write);
      // Cleared before each write so that the count of one applies to that write alone.
      log_.Clear();
      EXPECT_NE(ErrorOf(write).find("WrapView.holder is not a LuaWrapViewHolder"), std::string::npos);
      EXPECT_EQ(log_.Count(engine::LogType::Error), 1);
      EXPECT_TRUE(log_.Contains(engine::LogType::Error, "WrapView.holder is allready set : " + foreign->ToString()));
    }
    // After the failed writes the foreign holder is still in place, and no script holder was left
    // on the object beside it.
    EXPECT_EQ(view->holder(), foreign);
    EXPECT_EQ(HolderOn(go), nullptr);
  });
}

TEST_F(ExtendWrapView, ItemsMapTheLiveWindowAndTheTableTakesItsScriptMembers) {
  // Enough frames for the view to take in all three children. The assertion below stops the test
  // if it has not, as every later check counts on three items.
  for (int i = 0; i < 4; ++i) player.Step(1.0f / 60);
  // Without template or holder the three children are items 0 .. 2, one a frame.
  ASSERT_EQ(table->viewEnd(), 3);
  // Keys start at 0, so the loop uses pairs; ipairs would start at 1 and miss the first item. Each
  // entry must also match what GetItem returns for its key.
  Run(R"(
    local n = 0
    for k, go in pairs(tbl.items) do n = n + 1; assert(go == tbl:GetItem(k)) end
    count = n
  )");
  EXPECT_EQ(Number("count"), 3);
  EXPECT_EQ(Text("tbl.items[0] == r0 and tbl.items[2] == r2"), "true");
  EXPECT_EQ(Text("tbl.items[3]"), "nil");

  struct Case {
    const char* expr;
    const char* result;
  };
  // These cases depend on their order: removing r1 takes realCount from 3 to 2. The last one
  // passes an object that is not an item and gets false, not an error.
  for (const Case& c : {Case{"tbl.itemCount", "3"}, Case{"tbl.realCount", "3"}, Case{"tbl.alignItemIndex", "-1"},
                        Case{"tbl.requestTimeOut", "10"}, Case{"tbl.cellAlign", "0"}, Case{"tbl:Remove(r1)", "true"},
                        Case{"tbl.realCount", "2"}, Case{"tbl:Remove(cmpGo)", "false"}}) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Text(c.expr), c.result);
  }
  // Remove takes the object itself; the name of an existing row is refused as an invalid argument,
  // not looked up.
  EXPECT_NE(ErrorOf("tbl:Remove('r1')").find("invalid arguments to method: NUIWrapTable.Remove"), std::string::npos)
      << ErrorOf("tbl:Remove('r1')");
  // The holder property: a holder object or nil, nothing else.
  EXPECT_NE(ErrorOf("tbl.holder = cmp").find("NUIWrapTable.holder: IWrapViewHolder expected"), std::string::npos)
      << ErrorOf("tbl.holder = cmp");
  // The refused assignment above set no holder, so this write creates one, and the holder property
  // then returns that same component.
  Run("tbl.onItemInit = 'Fill'");
  EXPECT_EQ(Text("tbl.holder == tableGo:GetComponent('LuaWrapViewHolder')"), "true");
  Run("tbl.holder = nil");
  EXPECT_EQ(table->holder(), nullptr);
  // Alignment is written from Lua as a number, and 3 is Align::Tail. After these writes the view
  // reports that it needs a reset.
  Run("tbl.padding = Vector2(3, 4) tbl.cellAlign = 3 tbl.upDirection = true");
  EXPECT_EQ(table->padding(), engine::Vector2(3, 4));
  EXPECT_EQ(table->cellAlign(), NUIWrapTable::Align::Tail);
  EXPECT_TRUE(table->needReset());
}

}  // namespace
}  // namespace test
}  // namespace orlith
