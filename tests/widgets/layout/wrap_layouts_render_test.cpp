// Frames of the widget wrap layouts in a hard-clipped panel, compared pixel for
// pixel with stored fixtures: a grid of cells coloured by their index, 3 a line,
// scrolled 1.5 rows (rows cut at the clip edges, equal margins, nothing stale or
// doubled), a focus list whose centre item is the largest and drawn on top, and a
// table of rows 20, 40 and 30 high, 4 apart, in a 100 x 60 panel, then scrolled 50.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/math/animation_curve.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "tests/support/png_frame.h"
#include "widgets/layout/nui_scroll_rect.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_list.h"
#include "widgets/layout/nui_wrap_table.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Ref;
using toolkit::testing::QuadWidget;

const std::filesystem::path kFixtures(ORLITH_WIDGETS_TEST_DATA);

// Colours each item by its index and gives it its size (a copied widget keeps no
// size of its template's).
struct ColourHolder final : IWrapViewHolder {
  virtual ~ColourHolder() = default;
  int32_t width = 0, height = 0;
  bool OnWrapViewInitItem(IWrapView*, engine::GameObject* item, int32_t index) override {
    const float k = static_cast<float>(index);
    auto* q = item->GetComponent<QuadWidget>().Get();
    q->set_color(Color(0.2f + 0.07f * k, 1.0f - 0.06f * k, index % 2 ? 0.9f : 0.3f, 1));
    q->set_width(width);
    q->set_height(height);
    return true;
  }
  void OnWrapViewAlignItem(IWrapView*, int32_t) override {}
  bool OnWrapViewRequestCount(IWrapView*) override { return false; }
};

class WrapLayoutsRender : public testing::WidgetsFixture {
 protected:
  // A hard-clipped panel of w x h at (2, 2) with a scroll rect and a content that
  // draws nothing.
  engine::GameObject* MakeView(int w, int h, bool horizontal) {
    engine::Screen::SetSize(64, 48);
    toolkit::Panel* root = MakePanel("root");
    toolkit::Panel* view = MakePanel("view", root->transform());
    view->set_clipping(toolkit::Clipping::HardClip);
    view->SetRect(2, 2, static_cast<float>(w), static_cast<float>(h));
    view->set_depth(1);
    auto* content = MakeWidget<toolkit::Widget>(view->transform(), {0, 0}, w, h, 0, "content");
    auto* scroll = view->gameObject()->AddComponent<NUIScrollRect>().Get();
    scroll->set_Content(Ref<toolkit::RectBase>(content));
    scroll->horizontal = horizontal;
    scroll->vertical = !horizontal;
    return view->gameObject();
  }
  Ref<engine::GameObject> MakeTemplate(int w, int h) {
    Ref<engine::GameObject> t = engine::GameObject::CreateTemplate("cell");
    auto* q = t->AddComponent<QuadWidget>().Get();
    q->set_width(w);
    q->set_height(h);
    return t;
  }
  ColourHolder holder;
};

TEST_F(WrapLayoutsRender, AGridScrolledOneAndAHalfRows) {
  engine::GameObject* view = MakeView(60, 36, false);
  auto* grid = view->AddComponent<NUIWrapGrid>().Get();
  grid->set_cellWidth(20);
  grid->set_cellHeight(12);
  // Cells sized to the cell less a gap of 2.
  grid->set_cellMaxWidth(-1);
  grid->set_cellMaxHeight(-1);
  grid->set_cellFitSpace({2, 2});
  holder.width = 100;  // sized by the grid
  holder.height = 100;
  Ref<engine::GameObject> cell = MakeTemplate(18, 10);
  grid->set_itemPrefab(cell.Get());
  grid->set_holder(&holder);
  grid->initItemPerFrame = -1;
  grid->set_realCount(30);
  for (int i = 0; i < 3; ++i) Frame();
  auto* scroll = view->GetComponent<NUIScrollRect>().Get();
  const float top = grid->ScrollLocalPosition();
  scroll->ScrollNormalized(std::numeric_limits<float>::quiet_NaN(), grid->LocalPositionToNormalized(top - 18), 0);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FLOAT_EQ(grid->ScrollLocalPosition(), top - 18);
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "wrap_grid_scrolled.png");
}

TEST_F(WrapLayoutsRender, AFocusListDrawsItsCentreItemLargestAndOnTop) {
  engine::GameObject* view = MakeView(60, 30, true);
  auto* list = view->AddComponent<NUIWrapList>().Get();
  list->set_space(14);
  list->set_scaleCurve(engine::AnimationCurve({{0, 0.5f}, {0.5f, 1}, {1, 0.5f}}));
  holder.width = holder.height = 20;
  Ref<engine::GameObject> cell = MakeTemplate(20, 20);
  list->set_itemPrefab(cell.Get());
  list->set_holder(&holder);
  list->initItemPerFrame = -1;
  list->set_realCount(9);
  for (int i = 0; i < 3; ++i) Frame();
  list->AlignItem(3, true);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(list->alignItemIndex(), 3);
  EXPECT_FLOAT_EQ(list->GetItem(3)->transform()->localScale().x, 1);
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "wrap_list_focus.png");
}

// Rows of the table: 80 wide, 20, 40, 30, 20, ... high.
struct RowsHolder final : IWrapViewHolder {
  virtual ~RowsHolder() = default;
  ColourHolder colour;
  bool OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) override {
    colour.width = 80;
    colour.height = index == 1 ? 40 : index == 2 ? 30 : 20;
    return colour.OnWrapViewInitItem(view, item, index);
  }
  void OnWrapViewAlignItem(IWrapView*, int32_t) override {}
  bool OnWrapViewRequestCount(IWrapView*) override { return false; }
};

TEST_F(WrapLayoutsRender, ATableOfRowsOfThreeHeightsThenScrolled) {
  engine::Screen::SetSize(104, 64);
  toolkit::Panel* root = MakePanel("root");
  toolkit::Panel* view = MakePanel("view", root->transform());
  view->set_clipping(toolkit::Clipping::HardClip);
  // Centred on the table's origin, at (2, 2) on the screen.
  view->transform()->set_localPosition({52, 32, 0});
  view->set_baseClipRegion({0, 0, 100, 60});
  view->set_depth(1);
  auto* scroll = view->gameObject()->AddComponent<toolkit::ScrollView>().Get();
  scroll->movement = toolkit::ScrollView::Movement::Vertical;
  Ref<engine::GameObject> go = engine::GameObject::Create("table");
  go->transform()->SetParent(view->transform(), false);
  auto* table = go->AddComponent<NUIWrapTable>().Get();
  RowsHolder rows;
  Ref<engine::GameObject> row = MakeTemplate(80, 20);
  table->set_itemPrefab(row.Get());
  table->set_holder(&rows);
  table->set_padding({0, 4});
  Frame();
  table->set_realCount(10);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(table->viewEnd(), 2);
  auto first = Frame(true);
  ASSERT_TRUE(first);
  orlith::test::ExpectFrameMatchesPng(*first, kFixtures / "wrap_table_rows.png");

  scroll->MoveRelative({0, 50, 0});
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(table->viewEnd(), 4);
  auto scrolled = Frame(true);
  ASSERT_TRUE(scrolled);
  orlith::test::ExpectFrameMatchesPng(*scrolled, kFixtures / "wrap_table_scrolled.png");
}

}  // namespace
}  // namespace orlith
