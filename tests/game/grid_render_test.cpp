// Frames of the recycling grid, pixel for pixel against stored fixtures: a soft-
// clipped panel five rows high scrolled two and a half rows (rows 2 .. 7, cut at
// the edges), and a smooth removal of rows 14 and 15 after which rows 14 .. 17 sit
// in their cells with the data that followed them.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "game/grid/nui_wrap_grid_old.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "tests/support/png_frame.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith::test {
namespace {

using engine::Color;
using toolkit::testing::QuadWidget;

const std::filesystem::path kFixtures(ORLITH_GAME_TEST_DATA);

// Colours each item by the data of its row, 18 x 8.
struct DataHolder final : NUIWrapGridHolder {
  virtual ~DataHolder() = default;
  std::vector<int32_t> data;
  bool OnWrapGridInitItem(NUIWrapGridOld*, engine::GameObject* item, int32_t row) override {
    const float k = static_cast<float>(data[static_cast<size_t>(row)] % 10);
    auto* q = item->GetComponent<QuadWidget>().Get();
    q->set_color(Color(0.1f + 0.09f * k, 1.0f - 0.08f * k, row % 2 ? 0.9f : 0.2f, 1));
    q->set_width(18);
    q->set_height(8);
    return true;
  }
  void OnWrapGridAlignItem(NUIWrapGridOld*, int32_t) override {}
  bool OnWrapGridRequestCount(NUIWrapGridOld*) override { return false; }
};

class GridRender : public orlith::testing::WidgetsFixture {
 protected:
  // A 20 x 50 soft-clipped panel (softness 4 along y) in a 24 x 54 screen, rows of 10.
  void Build(int32_t rows) {
    engine::Screen::SetSize(24, 54);
    engine::EnsureRegistered<NUIWrapGridOld>();
    toolkit::Panel* root = MakePanel("root");
    root->transform()->set_localPosition({12, 27, 0});  // the screen's centre
    panel = MakePanel("view", root->transform());
    panel->set_clipping(toolkit::Clipping::SoftClip);
    panel->set_baseClipRegion({0, 0, 20, 50});
    panel->set_clipSoftness({0, 4});
    panel->set_depth(1);
    scroll = panel->gameObject()->AddComponent<toolkit::ScrollView>().Get();
    scroll->movement = toolkit::ScrollView::Movement::Vertical;
    engine::Ref<engine::GameObject> g = engine::GameObject::Create("grid");
    g->transform()->SetParent(panel->transform(), false);
    grid = g->AddComponent<NUIWrapGridOld>().Get();
    grid->set_gridWidth(20);
    grid->set_gridHeight(10);
    grid->set_orginAlign(NUIWrapGridOld::Align::Head);
    cell = engine::GameObject::CreateTemplate("cell");
    auto* q = cell->AddComponent<QuadWidget>().Get();
    q->set_width(18);
    q->set_height(8);
    for (int32_t i = 0; i < rows; ++i) holder.data.push_back(i);
    grid->set_itemPrefab(cell.Get());
    grid->set_holder(&holder);
    grid->addItemWaitTime = -1;
    Frame();
    grid->set_realCount(rows);
    for (int i = 0; i < 3; ++i) Frame();
  }
  toolkit::Panel* panel = nullptr;
  toolkit::ScrollView* scroll = nullptr;
  NUIWrapGridOld* grid = nullptr;
  engine::Ref<engine::GameObject> cell;
  DataHolder holder;
};

TEST_F(GridRender, SoftClippedPanelScrolledTwoAndAHalfRows) {
  Build(20);
  scroll->MoveRelative({0, 25, 0});
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(grid->viewEnd(), 8);  // rows 0 .. 7: the view's 2 .. 7 and the widened cells
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  ExpectFrameMatchesPng(*frame, kFixtures / "grid_scrolled.png");
}

TEST_F(GridRender, SmoothRemovalEndsWithTheRowsInTheirCells) {
  Build(30);
  scroll->restrictWithinPanel = false;
  scroll->MoveRelative({0, 130, 0});  // rows 13 .. 17 in view, 18 cut
  for (int i = 0; i < 3; ++i) Frame();
  grid->animateSmoothly = true;
  holder.data.erase(holder.data.begin() + 14, holder.data.begin() + 16);
  grid->Remove(14, 2);
  for (int i = 0; i < 40; ++i) Frame();
  for (int32_t r = 14; r < 18; ++r) {
    ExpectNear(grid->GetItem(r)->transform()->localPosition(), grid->GetItemPosition(r));
  }
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  ExpectFrameMatchesPng(*frame, kFixtures / "grid_removed.png");
}

}  // namespace
}  // namespace orlith::test
