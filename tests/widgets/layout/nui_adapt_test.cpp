// Safe-area adaptation of toolkit rectangles: whole-unit offsets, panels without a
// rectangle, a panel's view size as its own size, and the anchor animation.

#include "widgets/layout/nui_adapt.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/screen.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::ScreenOrientation;
using Fit = BaseUIAdapt::Fit;
using SafeArea = BaseUIAdapt::SafeArea;
using toolkit::testing::QuadWidget;

class NUIAdaptTest : public testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    engine::Screen::SetSize(200, 400);
    engine::Screen::set_orientation(ScreenOrientation::Portrait);
    root = MakeWidget(MakePanel()->transform(), {0, 0}, 200, 400, 0, "screen");
  }

  NUIAdapt* Adapter() {
    root->gameObject()->SetActive(false);
    NUIAdapt* a = root->gameObject()->AddComponent<NUIAdapt>().Get();
    a->set_enabled(false);
    root->gameObject()->SetActive(true);
    return a;
  }

  QuadWidget* root = nullptr;
};

TEST_F(NUIAdaptTest, OffsetsAreTruncatedToWholeUnits) {
  QuadWidget* top = MakeWidget(root->transform(), {0, 0}, 10, 10, 0, BaseUIAdapt::PANEL_TOP);
  NUIAdapt* a = Adapter();
  a->mTopStyle = {Fit::Unidirection, SafeArea::None, 12.7f, 0};
  a->set_enabled(true);
  EXPECT_EQ(top->bottomAnchor.absolute, -12);
  EXPECT_EQ(top->topAnchor.absolute, 0);
  EXPECT_FLOAT_EQ(top->bottomAnchor.relative, 1);
  EXPECT_EQ(top->bottomAnchor.target.Get(), root->transform());
  EXPECT_EQ(top->height(), 12);
  EXPECT_EQ(top->width(), 200);
  // A NaN thickness from a template still lays out finitely.
  a->mTopStyle.portraitHeight = std::nanf("");
  a->OnScreenResize();
  EXPECT_TRUE(std::isfinite(top->worldCorners()[0].y));
}

TEST_F(NUIAdaptTest, ChildWithoutRectIsAbsentAndPanelsGiveTheirViewSize) {
  engine::Ref<engine::GameObject> bare = engine::GameObject::Create(BaseUIAdapt::PANEL_TAB);
  bare->transform()->SetParent(root->transform(), false);
  bare->transform()->set_localPosition({3, 4, 0});
  toolkit::Panel* show = MakePanel(BaseUIAdapt::PANEL_SHOW, root->transform());
  show->set_clipping(toolkit::Clipping::HardClip);
  show->set_baseClipRegion({0, 0, 60, 30});
  NUIAdapt* a = Adapter();
  a->mShowStyle = {Fit::Fixed, SafeArea::None, 0, 0};
  a->set_enabled(true);
  EXPECT_EQ(bare->transform()->localPosition(), engine::Vector3(3, 4, 0));
  // Fixed in portrait: centred horizontally on its own (view) width, hanging from the top.
  EXPECT_EQ(show->leftAnchor.absolute, -30);
  EXPECT_EQ(show->rightAnchor.absolute, 30);
  EXPECT_EQ(show->bottomAnchor.absolute, -30);
  EXPECT_FLOAT_EQ(show->leftAnchor.relative, 0.5f);
}

TEST_F(NUIAdaptTest, AnimationMovesInWholeUnitsAndSkipsADestroyedRect) {
  QuadWidget* top = MakeWidget(root->transform(), {0, 0}, 10, 10, 0, BaseUIAdapt::PANEL_TOP);
  QuadWidget* tab = MakeWidget(root->transform(), {0, 0}, 10, 10, 0, BaseUIAdapt::PANEL_TAB);
  NUIAdapt* a = Adapter();
  a->mTopStyle = {Fit::Unidirection, SafeArea::None, 100, 37};
  a->mTabStyle = {Fit::Unidirection, SafeArea::None, 50, 21};
  a->set_enabled(true);
  a->animateSmoothly = true;
  engine::Screen::SetSize(400, 200);
  a->OnScreenRotation(ScreenOrientation::LandscapeLeft, true);
  // The first sample ran at once on this frame's delta (none yet: factor 0), from
  // where the rectangle stood.
  EXPECT_EQ(top->bottomAnchor.absolute, -100);
  engine::DestroyImmediate(tab->gameObject());
  int last = -100;
  for (int i = 0; i < 12; ++i) {
    player.Step(1.0f / 60);
    EXPECT_GE(top->bottomAnchor.absolute, last);
    last = top->bottomAnchor.absolute;
  }
  EXPECT_EQ(top->bottomAnchor.absolute, -37);
  EXPECT_EQ(top->height(), 37);
}

}  // namespace
}  // namespace orlith
