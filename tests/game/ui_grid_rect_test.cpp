// UIGridRect on a toolkit grid's object: its region follows the grid's children,
// its anchor region is the bottom-left form, and it leaves the grid's event.

#include "game/grid/ui_grid_rect.h"

#include <gtest/gtest.h>

#include "platform/toolkit/controls/grid.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith::test {
namespace {

using engine::Vector3;
using engine::Vector4;

class GridRectTest : public orlith::testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    engine::EnsureRegistered<UIGridRect>();
    MakePanel();
    host = engine::GameObject::Create("host");
    // Different non-zero values on each axis keep local and world results apart, and the z of 7
    // shows whether a write preserves it.
    host->transform()->set_localPosition({5, 6, 7});
  }
  toolkit::Grid* AddGrid() {
    toolkit::Grid* g = host->AddComponent<toolkit::Grid>().Get();
    g->cellWidth = 40;
    g->cellHeight = 20;
    return g;
  }
  // All children start at the origin and rely on the grid to spread them. With a centre pivot each
  // quad reaches 15 to either side and 5 up and down.
  void Widgets(int n) {
    for (int k = 0; k < n; ++k) {
      auto* w = MakeWidget(host->transform(), {0, 0}, 30, 10);
      w->set_pivot(toolkit::Pivot::Center);
    }
  }
  engine::Ref<engine::GameObject> host;
};

TEST_F(GridRectTest, WithoutAGridEverythingStaysZero) {
  Widgets(2);
  UIGridRect* rect = host->AddComponent<UIGridRect>().Get();
  Frame();
  for (const Vector3& c : rect->localCorners()) EXPECT_EQ(c, Vector3::zero);
  EXPECT_EQ(rect->localRegionValue(), Vector4());
  EXPECT_EQ(rect->anchorRegion().width, 0);
}

TEST_F(GridRectTest, RegionFollowsTheGridsChildrenByHideInactive) {
  toolkit::Grid* g = AddGrid();
  Widgets(3);  // cells at x 0, 40, 80: quads 30 x 10 about each
  UIGridRect* rect = host->AddComponent<UIGridRect>().Get();
  Frame();
  // The region is x, y, width, height. Cells centred at 0 to 80 with 15 on either side run from
  // -15 to 95, which is 110 wide.
  EXPECT_EQ(rect->localRegionValue(), Vector4(-15, -5, 110, 10));
  const auto& c = rect->localCorners();
  EXPECT_EQ(c[0], Vector3(-15, -5, 0));
  EXPECT_EQ(c[2], Vector3(95, 5, 0));
  host->transform()->GetChild(2)->gameObject()->SetActive(false);
  g->Reposition();
  EXPECT_EQ(rect->localRegionValue(), Vector4(-15, -5, 110, 10));  // inactive ones count
  g->hideInactive = true;
  g->Reposition();
  // Without the third child the last centre is 40, so the region runs from -15 to 55 and is 70
  // wide.
  EXPECT_EQ(rect->localRegionValue(), Vector4(-15, -5, 70, 10));
  // World corners and sides come from the same corners, through the transform.
  EXPECT_EQ(rect->worldCorners()[0], Vector3(-10, 1, 7));
  // Side 0 is the middle of the left edge: x is 5 - 15 and y is the host's own 6, while the corner
  // above lies 5 lower.
  EXPECT_EQ(rect->GetSides(nullptr)[0], Vector3(-10, 6, 7));
}

TEST_F(GridRectTest, AlphaRectAndAnchorsAreItsOwn) {
  AddGrid();
  Widgets(1);
  UIGridRect* rect = host->AddComponent<UIGridRect>().Get();
  Frame();
  rect->set_alpha(0.25f);
  // The write is ignored: the region has no alpha of its own and reports full opacity.
  EXPECT_EQ(rect->alpha(), 1);
  EXPECT_EQ(rect->finalAlpha(), 1);
  EXPECT_FALSE(rect->canBeAnchored());
  const Vector4 before = rect->localRegionValue();
  // SetRect is ignored too, since the region comes from the grid's children.
  rect->SetRect(1, 2, 300, 400);
  EXPECT_EQ(rect->localRegionValue(), before);
}

TEST_F(GridRectTest, AnchorRegionWriteMovesTheObjectKeepingZ) {
  AddGrid();
  // 40 x 60 about the first cell: the region starts at (-20, -30).
  MakeWidget(host->transform(), {0, 0}, 40, 60)->set_pivot(toolkit::Pivot::Center);
  UIGridRect* rect = host->AddComponent<UIGridRect>().Get();
  Frame();
  ASSERT_EQ(rect->localRegionValue(), Vector4(-20, -30, 40, 60));
  // The bottom-left form: local position plus the region's corner.
  const toolkit::RectBase::AnchorRegion read = rect->anchorRegion();
  // Despite its name, centre holds the bottom-left corner here, (-15, -24).
  EXPECT_EQ(read.centre, engine::Vector2(5 - 20, 6 - 30));
  EXPECT_EQ(read.width, 40);
  rect->set_anchorRegion({{100, 50}, 9, 9});
  // The object moves so that the region's corner lands on (100, 50): x is 100 + 20 and y is 50 +
  // 30. The 9 by 9 size is not applied.
  EXPECT_EQ(host->transform()->localPosition(), Vector3(120, 80, 7));
}

TEST_F(GridRectTest, DisablingAndDestroyingLeaveTheGridsEvent) {
  toolkit::Grid* g = AddGrid();
  Widgets(1);
  UIGridRect* rect = host->AddComponent<UIGridRect>().Get();
  Frame();
  // The region listens to the grid once while enabled; disabling removes the listener and enabling
  // again must not add a second one.
  EXPECT_EQ(g->onReposition.Count(), 1u);
  rect->set_enabled(false);
  EXPECT_EQ(g->onReposition.Count(), 0u);
  rect->set_enabled(true);
  EXPECT_EQ(g->onReposition.Count(), 1u);
  engine::DestroyImmediate(rect);
  EXPECT_EQ(g->onReposition.Count(), 0u);
  // The grid outlives the region, so a reposition after its destruction must not reach the
  // destroyed component.
  g->Reposition();
}

}  // namespace
}  // namespace orlith::test
