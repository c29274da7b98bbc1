// What only the widget wrap view has: its content's sizing, needReset = false, a
// holder object destroyed mid-frame, and the script class "NUIWrapView".

#include <gtest/gtest.h>

#include "platform/script/objects.h"
#include "platform/toolkit/panel.h"
#include "tests/host/bind_fixture.h"
#include "wrap_rig.h"

namespace orlith::test {
namespace {

// Checks how a wrap view sizes and fills its content on the widget side, first from C++ and then
// through Lua. A rig supplies the view, its scroll rect and a holder that is asked to fill items;
// running frames lets pending layout and fills happen. The length per item is a static value
// shared by the tests, so it outlives the test that sets it. The Lua tests drive the same kind of
// rig through the global `wv`.
TEST(NUIWrapViewTest, AWidgetContentTakesItsLengthInWholeUnits) {
  WrapRig w(Face::Widget, 10);
  StepGeometry::lengthPerItem = 83.06f;  // 830.6 in all
  w.scroll().horizontal = true;
  w.scroll().vertical = false;
  w.Settle();
  auto* content = engine::Cast<toolkit::Widget>(w.view().content()->gameObject()->GetComponent<toolkit::RectBase>().Get());
  ASSERT_NE(content, nullptr);
  // 830.6 is cut to 830; rounding would give 831. The scroll is horizontal, so the length becomes
  // the width and the height is that of the view.
  EXPECT_EQ(content->width(), 830);
  EXPECT_EQ(content->height(), 100);
  EXPECT_EQ(content->pivot(), toolkit::Pivot::TopLeft);
}

TEST(NUIWrapViewTest, APanelContentIsPlacedBelowTheViewTop) {
  // The static length was changed by the test above, so it is set to the standard cell before the
  // layout here depends on it.
  StepGeometry::lengthPerItem = StepGeometry::kCell;
  WidgetRig rig{ContentLayout{}};
  Ref<engine::GameObject> go = engine::GameObject::Create("panel content");
  go->transform()->SetParent(rig.view()->transform(), false);
  auto* panel = go->AddComponent<toolkit::Panel>().Get();
  panel->set_clipping(toolkit::Clipping::HardClip);  // its region is its rect
  rig.scroll()->set_Content(Ref<toolkit::RectBase>(panel));
  rig.model().vertical = false;
  // The component type has to be registered before it can be added on the next line.
  engine::EnsureRegistered<WidgetStepList>();
  auto* view = rig.view()->gameObject()->AddComponent<WidgetStepList>().Get();
  view->set_realCount(10);  // no holder: every item shows
  rig.Frames(3);
  const engine::Rect r = panel->localRegion();
  // Ten items of one cell each make 400, so a cell is 40 long.
  EXPECT_FLOAT_EQ(r.width, 400);
  EXPECT_FLOAT_EQ(r.height, 100);
  EXPECT_FLOAT_EQ(panel->anchorRegion().centre.y, -50);  // (0, -100) to (400, 0)
  EXPECT_FLOAT_EQ(panel->anchorRegion().centre.x, 200);
}

TEST(NUIWrapViewTest, NeedResetFalseDropsWhatIsPending) {
  WrapRig w(Face::Widget);
  w.Settle();
  // Zeroed once the first fill is over, so only fills caused by the reset below would count.
  w.holder.fills = 0;
  w.view().MarkReset();
  w.view().set_needReset(false);
  EXPECT_FALSE(w.view().needReset());
  w.Frames(5);
  EXPECT_EQ(w.holder.fills, 0);
  // Dropping the reset leaves the eight items that were already shown in place.
  EXPECT_EQ(w.view().viewEnd(), 8);
}

// A holder that is a component: destroyed, it is still called this frame (its object
// lives to the frame's end) and absent from the next.
class HolderComponent : public engine::ScriptBehaviour, public IWrapViewHolder {
  ENGINE_SCRIPT(HolderComponent, engine::ScriptBehaviour)

 public:
  HolderComponent() = default;
  int calls = 0;
  bool OnWrapViewInitItem(IWrapView*, engine::GameObject*, int32_t index) override {
    ++calls;
    // Happens at the third item, so the calls for items 3 to 7 reach a holder that is already
    // marked for destruction.
    if (index == 2) engine::Destroy(gameObject());
    return true;
  }
  void OnWrapViewAlignItem(IWrapView*, int32_t) override {}
  bool OnWrapViewRequestCount(IWrapView*) override { return false; }
};
ENGINE_DEFINE_TYPE(HolderComponent, "Test.HolderComponent", "Test")
ENGINE_REFLECT(HolderComponent) { (void)r; }

TEST(NUIWrapViewTest, AHolderDestroyedMidFrameIsCalledThatFrameAndNotTheNext) {
  engine::EnsureRegistered<HolderComponent>();
  WrapRig w(Face::Widget);
  Ref<HolderComponent> holder = engine::GameObject::Create("holder")->AddComponent<HolderComponent>();
  w.view().set_holder(holder.Get());
  w.Frame();
  // Read before the next frame, while the object still exists. Items 0 to 7 make eight calls, five
  // of them after the destruction was asked for.
  EXPECT_EQ(holder->calls, 8);
  EXPECT_EQ(w.view().viewEnd(), 8);
  w.Frame();
  EXPECT_FALSE(holder.Live());
  EXPECT_EQ(w.view().holder(), nullptr);
  w.view().set_realCount(30);
  // Scrolls to the far vertical end, with NaN for the horizontal axis. The view end must then pass
  // 20, the earlier item count, which needs new items to be filled.
  w.scroll().ScrollNormalized(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0);
  w.Settle();  // filled without a holder
  EXPECT_GT(w.view().viewEnd(), 20);
}

class WrapViewLua : public BoundState {
 protected:
  void SetUp() override {
    EnsureWidgetTypes();
    BoundState::SetUp();
    wrap = std::make_unique<WrapRig>(Face::Widget);
    // Lua is given the component inside the rig, which `wrap` owns, so `wv` is usable only until
    // TearDown resets it.
    script::PushObject(L, &wrap->component());
    lua_setglobal(L, "wv");
  }
  void TearDown() override {
    wrap.reset();
    BoundState::TearDown();
  }
  std::unique_ptr<WrapRig> wrap;
};

TEST_F(WrapViewLua, MembersDriveTheView) {
  wrap->Settle();
  EXPECT_EQ(Number("wv.viewEnd"), 8);
  EXPECT_EQ(Number("wv.itemCount"), 8);
  EXPECT_EQ(Number("wv.realCount"), 20);
  // The number 3 for align arrives as JustEvent.
  Run("wv.initItemPerFrame = 2; wv.animateSmoothly = false; wv.cullItem = true; wv.align = 3");
  EXPECT_EQ(wrap->view().initItemPerFrame, 2);
  EXPECT_TRUE(wrap->view().cullItem());
  EXPECT_EQ(wrap->view().align(), WrapCore::Align::JustEvent);
  EXPECT_EQ(Text("wv:GetItem(3) == nil"), "false");
  // Items are counted from 0 and the view ends at 8, so index 8 is the first without an item and
  // gives nil.
  EXPECT_EQ(Text("wv:GetItem(8) == nil"), "true");
  // The centre of the third item: two and a half cells of 40 down.
  EXPECT_EQ(Number("wv:GetItemPosition(2).y"), -100);
  Run(R"(
    seen = {}
    wv:EachItem(function(item, index) seen[#seen + 1] = index end)
  )");
  EXPECT_EQ(Number("#seen"), 8);
  // Lua tables count from 1 and items from 0, so the eighth entry is index 7.
  EXPECT_EQ(Number("seen[8]"), 7);
  Run("wv:Remove(0); wv:Insert(0, 2); wv:Move(1, 3)");
  // 20 less one removed plus two inserted is 21. The move does not change the count.
  EXPECT_EQ(wrap->view().realCount(), 21);
  Run("wv.needReset = false");
  EXPECT_FALSE(wrap->view().needReset());
  Run("wv.holder = nil");
  EXPECT_EQ(wrap->view().holder(), nullptr);
  Run("wv:Dispose()");
  EXPECT_EQ(Number("wv.itemCount"), 0);
}

TEST_F(WrapViewLua, ArgumentErrors) {
  struct Refused {
    const char* code;
    const char* error;
  };
  // `wv` is a component but no holder, so it is refused by type, while the test above shows that
  // nil is accepted.
  const Refused refused[] = {
      {"wv:GetItem('first')", "number expected, got string"},
      {"wv.holder = wv", "IWrapViewHolder expected"},
      {"wv:EachItem(5)", "function expected"},
      {"wv.viewEnd = 3", "read-only"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.code);
    EXPECT_NE(ErrorOf(r.code).find(r.error), std::string::npos) << ErrorOf(r.code);
  }
}

}  // namespace
}  // namespace orlith::test
