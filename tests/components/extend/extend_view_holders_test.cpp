// Script holders of wrap and rotation views, driven by small fake views.

#include <gtest/gtest.h>

#include <string>

#include "components/extend/view_holders.h"
#include "platform/engine/reflection.h"
#include "platform/script/script_error.h"
#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace test {

// Views that only call their holder when told to.
class FakeWrapView : public engine::Component, public IWrapView {
  // It is an engine component so that a test can attach it to an object and a script can compare
  // it with the view it receives.
  ENGINE_OBJECT(FakeWrapView, engine::Component)

 public:
  // A plain pointer that set_holder stores. The tests call the holders directly, passing the view
  // as an argument, so nothing here calls through it.
  IWrapViewHolder* mHolder = nullptr;
  // The remaining members return fixed neutral values or do nothing; they are here because the
  // interface has to be implemented in full.
  engine::GameObject* itemPrefab() const override { return nullptr; }
  void set_itemPrefab(engine::GameObject*) override {}
  int32_t itemCacheSize() const override { return 0; }
  void set_itemCacheSize(int32_t) override {}
  bool cullItem() const override { return false; }
  void set_cullItem(bool) override {}
  int32_t alignItemIndex() override { return -1; }
  IWrapViewHolder* holder() const override { return mHolder; }
  void set_holder(IWrapViewHolder* h) override { mHolder = h; }
  bool needReset() const override { return false; }
  void set_needReset(bool) override {}
  int32_t itemCount() const override { return 0; }
  int32_t viewEnd() const override { return 0; }
  int32_t realCount() const override { return 0; }
  void set_realCount(int32_t) override {}
  float waitTime() const override { return 0; }
  void set_waitTime(float) override {}
  Items items() const override { return {}; }
  void Reset() override {}
  void AlignItem(int32_t, bool) override {}
  engine::GameObject* GetItem(int32_t) const override { return nullptr; }
};

class FakeRotationView : public engine::Component, public IRotationView {
  ENGINE_OBJECT(FakeRotationView, engine::Component)

 public:
  // Same role as in the wrap view: a stored pointer that is not owned and that this class never
  // calls.
  IRotationViewHolder* mHolder = nullptr;
  engine::Vector3 axis() const override { return {}; }
  void set_axis(engine::Vector3) override {}
  float orginAngle() const override { return 0; }
  void set_orginAngle(float) override {}
  float radius() const override { return 0; }
  void set_radius(float) override {}
  bool alignItem() const override { return false; }
  void set_alignItem(bool) override {}
  int32_t alignItemIndex() const override { return -1; }
  IRotationViewHolder* holder() const override { return mHolder; }
  void set_holder(IRotationViewHolder* h) override { mHolder = h; }
  int32_t realCount() const override { return 0; }
  void set_realCount(int32_t) override {}
  Items items() const override { return {}; }
  void Reset() override {}
  void AlignItem(int32_t, bool) override {}
  engine::Transform* GetItem(int32_t) const override { return nullptr; }
};

ENGINE_DEFINE_TYPE(FakeWrapView, "Test.Extend.FakeWrapView", "Test.Extend")
ENGINE_DEFINE_TYPE(FakeRotationView, "Test.Extend.FakeRotationView", "Test.Extend")

}  // namespace test

namespace {

// Both fake views, both holders and the script component sit on one object. The holders start
// without a script component, so a test that expects calls must set luaCmp first. Each script call
// is noted in the Lua table `calls`, and Calls() reads that trace.
class ExtendViewHolders : public test::ExtendTest {
 protected:
  void SetUp() override {
    ExtendTest::SetUp();
    // The holder classes are registered with the Lua state before their instances are published as
    // globals below.
    LuaWrapViewHolder::Register(L);
    LuaRotationViewHolder::Register(L);
    go = Go("go");
    item = Go("item");
    // The names view, ring and item are Lua globals that the `note` function compares its
    // arguments with. Renaming one here changes the recorded trace.
    view = Add<test::FakeWrapView>(go, "view");
    ring = Add<test::FakeRotationView>(go, "ring");
    wrap = Add<LuaWrapViewHolder>(go, "wrap");
    rot = Add<LuaRotationViewHolder>(go, "rot");
    cmp = Add<LuaCmp>(go, "cmp");
    Run("calls = {}");
    // Each function notes its name and arguments (the table as "self").
    Bind(cmp, R"({
      note = function(self, name, ...)
        local t = {name}
        for i = 1, select('#', ...) do
          local v = select(i, ...)
          t[#t + 1] = v == self and 'self' or v == view and 'view' or v == ring and 'ring' or v == item and 'item'
                      or v == item.transform and 'itemT' or tostring(v)
        end
        calls[#calls + 1] = table.concat(t, ' ')
      end,
      OnWrapGridInitItem = function(self, ...) self:note('init', self, ...) return fill end,
      OnWrapGridAlignItem = function(self, ...) self:note('align', self, ...) end,
      OnWrapGridRequestCount = function(self, ...) self:note('more', self, ...) return more end,
      OnRotationViewInitItem = function(self, ...) self:note('rinit', self, ...) end,
      OnRotationViewAlignItem = function(self, ...) self:note('ralign', self, ...) end,
      Started = function(self, ...) self:note('started', self, ...) end,
      Finished = function(self, ...) self:note('finished', self, ...) end,
    })");
    // The init and request functions return these globals, looked up at the time of the call, so a
    // test changes the answers by assigning them, without binding the table again.
    Run("fill = true more = true");
  }
  // Returns the noted calls in order, separated by '|', and empties the list. Each check therefore
  // covers only the calls since the one before, and "" means that none were made.
  std::string Calls() {
    std::string s = Text("table.concat(calls, '|')");
    Run("calls = {}");
    return s;
  }

  engine::GameObject* go = nullptr;
  engine::GameObject* item = nullptr;
  test::FakeWrapView* view = nullptr;
  test::FakeRotationView* ring = nullptr;
  LuaWrapViewHolder* wrap = nullptr;
  LuaRotationViewHolder* rot = nullptr;
  LuaCmp* cmp = nullptr;
};

TEST_F(ExtendViewHolders, WithoutAScriptTheWrapHolderShowsAllAndAsksForNothing) {
  // With no script component the default method names are still set, yet nothing is called: an
  // item counts as filled, and the request for more is answered with false.
  EXPECT_TRUE(wrap->OnWrapViewInitItem(view, item, 0));
  EXPECT_FALSE(wrap->OnWrapViewRequestCount(view));
  wrap->OnWrapViewAlignItem(view, 0);
  // A script component but an empty name: no call either.
  wrap->mLuaCmp = engine::Ref<LuaCmp>(cmp);
  // onItemAlign keeps its default name, which the bound table does have. An align call in this
  // second round would therefore reach the script and show up in the trace.
  wrap->onItemInit.clear();
  wrap->onRequestCount.clear();
  EXPECT_TRUE(wrap->OnWrapViewInitItem(view, item, 0));
  EXPECT_FALSE(wrap->OnWrapViewRequestCount(view));
  EXPECT_EQ(Calls(), "");
}

TEST_F(ExtendViewHolders, WrapCallsPassTheViewOnlyWhenAsked) {
  // The method names are not set here, so the calls below go through the holder's defaults.
  Run("wrap.luaCmp = cmp");
  EXPECT_TRUE(wrap->OnWrapViewInitItem(view, item, 4));
  wrap->OnWrapViewAlignItem(view, 2);
  EXPECT_TRUE(wrap->OnWrapViewRequestCount(view));
  // The table itself comes first as "self", and item index 4 arrives as 4, with no shift to Lua's
  // counting from one.
  EXPECT_EQ(Calls(), "init self item 4|align self 2|more self");
  // The view is now passed between the table and the other arguments. The two false globals show
  // that the script's answer becomes the method's result.
  Run("wrap.transferView = true fill = false more = false");
  EXPECT_FALSE(wrap->OnWrapViewInitItem(view, item, 4));
  wrap->OnWrapViewAlignItem(view, 2);
  EXPECT_FALSE(wrap->OnWrapViewRequestCount(view));
  EXPECT_EQ(Calls(), "init self view item 4|align self view 2|more self view");
  // A name set to a missing function hides every item and stops at the end.
  Run("wrap.onItemInit = 'Nowhere' wrap.onRequestCount = 'Nowhere' more = true");
  EXPECT_FALSE(wrap->OnWrapViewInitItem(view, item, 0));
  EXPECT_FALSE(wrap->OnWrapViewRequestCount(view));
  // A fill function that returns nothing is a script error to the view.
  Run("wrap.onItemInit = 'OnWrapGridAlignItem'");
  // The align function exists but returns no value, so there is no boolean to read. The exception
  // reaches the native caller, unlike the plain false for a missing function.
  EXPECT_THROW(wrap->OnWrapViewInitItem(view, item, 0), script::ScriptError);
}

TEST_F(ExtendViewHolders, RotationCallsAndDrags) {
  // The drag names are empty by default, so they are set here; the init and align names already
  // have defaults.
  Run("rot.luaCmp = cmp rot.onDragStarted = 'Started' rot.onDragFinished = 'Finished'");
  // Rotation views hand over the item's transform rather than its object, so the trace shows
  // "itemT" where the wrap trace shows "item".
  rot->OnRotationViewInitItem(ring, item->transform(), 3);
  rot->OnRotationViewAlignItem(ring, 1);
  rot->OnRotationViewDragStarted(ring);
  rot->OnRotationViewDragFinished(ring);
  EXPECT_EQ(Calls(), "rinit self itemT 3|ralign self 1|started self|finished self");
  Run("rot.transferView = true");
  rot->OnRotationViewDragStarted(ring);
  rot->OnRotationViewDragFinished(ring);
  EXPECT_EQ(Calls(), "started self ring|finished self ring");
  // An empty name switches the call off even though the script component is still set.
  Run("rot.onDragStarted = ''");
  rot->OnRotationViewDragStarted(ring);
  EXPECT_EQ(Calls(), "");
}

TEST_F(ExtendViewHolders, ScriptMembers) {
  struct Case {
    std::string expr;
    std::string result;
  };
  // Read before any luaCmp is assigned. The drag names give an empty string, not nil, which is the
  // holder's way of saying that there is no method to call.
  const Case cases[] = {
      {"wrap.onItemInit", "OnWrapGridInitItem"},
      {"wrap.onItemAlign", "OnWrapGridAlignItem"},
      {"wrap.onRequestCount", "OnWrapGridRequestCount"},
      {"wrap.transferView", "false"},
      {"wrap.luaCmp", "nil"},
      {"rot.onItemInit", "OnRotationViewInitItem"},
      {"rot.onItemAlign", "OnRotationViewAlignItem"},
      {"rot.onDragStarted", ""},
      {"rot.onDragFinished", ""},
      {"wrap == go:GetCmp('LuaWrapViewHolder')", "true"},
      {"tostring(rot) == tostring(go:GetCmp('LuaRotationViewHolder'))", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Text(c.expr), c.result);
  }
  Run("wrap.luaCmp = cmp rot.luaCmp = cmp");
  EXPECT_EQ(wrap->luaCmp(), cmp);
  EXPECT_EQ(Text("rot.luaCmp == cmp"), "true");
  // The same component again stores nothing new.
  engine::Ref<LuaCmp> before = wrap->mLuaCmp;
  Run("wrap.luaCmp = cmp");
  EXPECT_EQ(wrap->mLuaCmp.Raw(), before.Raw());
  Run("wrap.luaCmp = nil");
  // Writing nil detaches the script component, after which the getter gives null.
  EXPECT_EQ(wrap->luaCmp(), nullptr);
  // `go` does carry a LuaCmp, but the setter does not look for it: the value itself has to be the
  // component.
  EXPECT_EQ(ErrorOf("wrap.luaCmp = go"), "LuaCmp expected, got GameObject");
}

}  // namespace
}  // namespace orlith
