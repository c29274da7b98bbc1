// The layout widgets from Lua: the anchor's class-wide geometry as statics and its
// own properties, and the background clamp's fields, on a real state.

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "widgets/layout/self_anchor.h"
#include "widgets/layout/view_clamps.h"

namespace orlith::test {
namespace {

// SelfAnchor keeps its screen geometry in statics, which outlive a test, so the fixture puts them
// back after each one.
class WidgetsLuaTest : public ComponentsTest {
 protected:
  // The statics and the screen are restored first and the base TearDown runs last. Without this,
  // the 2400 by 1080 screen and the height of 600 would carry over into later tests in the same
  // process.
  void TearDown() override {
    SelfAnchor::set_ScreenWidth(960);
    SelfAnchor::set_ScreenHeight(540);
    SelfAnchor::set_screenOffset({});
    engine::Screen::Reset();
    ComponentsTest::TearDown();
  }
};

TEST_F(WidgetsLuaTest, SelfAnchorStaticsAndPropertiesFromLua) {
  Start("");
  engine::Screen::SetSize(2400, 1080);
  Run("local A = Orlith.SelfAnchor\n"
      "A.ScreenWidth = 960; A.ScreenHeight = 540\n"
      "A.screenOffset = Vector4(0, 0, 0, 0)");
  // The figures below follow from fitting a 540 high layout to a 2400 by 1080 screen: the visible
  // width is 540 * 2400 / 1080 = 1200, which is 1.25 times 960, and its left edge lies at -600.
  // The half height is 270.
  SelfAnchor::CalcScale();
  EXPECT_EQ(Value("Orlith.SelfAnchor.zoomX"), "1.25");
  EXPECT_EQ(Value("Orlith.SelfAnchor.localLeft"), "-600");
  EXPECT_EQ(Value("Orlith.SelfAnchor.localSide.w"), "270");
  Run("Orlith.SelfAnchor.ScreenHeight = 600");
  EXPECT_EQ(SelfAnchor::ScreenHeight(), 600);
  engine::Ref<SelfAnchor> a = Add<SelfAnchor>("anchor");
  // Lua sets the pivot as a plain number: 6 arrives as BottomLeft and reads back as 6.
  Run("anchor.pivot = 6; anchor.localAnchor = true; anchor.offset = Vector3(10, -10, 0)\n"
      "anchor.updateOnTransChanged = true");
  EXPECT_EQ(a->pivot(), toolkit::Pivot::BottomLeft);
  EXPECT_TRUE(a->localAnchor());
  EXPECT_TRUE(a->updateOnTransChanged());
  EXPECT_EQ(a->offset(), engine::Vector3(10, -10, 0));
  EXPECT_EQ(Value("anchor.pivot"), "6");
}

TEST_F(WidgetsLuaTest, ClampBackgroundViewFieldsFromLua) {
  Start("");
  engine::Ref<ClampBackgroundView> clamp = Add<ClampBackgroundView>("clamp");
  engine::Ref<engine::GameObject> bg = engine::GameObject::Create("bg");
  // The transform is made a global so that the script can assign it to the clamp's background
  // field.
  script::PushObject(L(), bg->transform());
  lua_setglobal(L(), "bgTrans");
  Run("clamp.scale = 1.5; clamp.background = bgTrans");
  EXPECT_FLOAT_EQ(clamp->scale, 1.5f);
  EXPECT_EQ(clamp->background.Get(), bg->transform());
  // A reference field that was not assigned reads as nil in Lua.
  EXPECT_EQ(Value("clamp.scrollView"), "nil");
  EXPECT_EQ(Value("clamp.scale"), "1.5");
}

}  // namespace
}  // namespace orlith::test
