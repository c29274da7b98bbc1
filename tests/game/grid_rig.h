// tests/game/grid_rig.h
#pragma once
// The recycling grid on a clipping panel with a vertical scroll view: a view 100
// wide and 500 high (home rectangle -50 .. 50, -250 .. 250), rows from the top
// (Head: row i's cell centred at (0, 200 - 100 i)), cells of 100 from a
// template of one 100 x 100 quad, and a native holder that records its fills and
// labels each item object with the row it was filled for.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "game/grid/nui_wrap_grid_old.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith::test {

struct GridHolder final : NUIWrapGridHolder {
  GridHolder() = default;
  GridHolder(const GridHolder&) = delete;
  GridHolder& operator=(const GridHolder&) = delete;
  virtual ~GridHolder() = default;

  std::vector<int32_t> filled;
  std::map<const engine::GameObject*, int32_t> label;
  std::vector<int32_t> aligned;
  std::function<bool(NUIWrapGridOld*, int32_t)> onInit;
  std::function<bool(NUIWrapGridOld*)> onCount;
  int counts = 0;

  bool OnWrapGridInitItem(NUIWrapGridOld* grid, engine::GameObject* item, int32_t row) override {
    filled.push_back(row);
    label[item] = row;
    return onInit ? onInit(grid, row) : true;
  }
  void OnWrapGridAlignItem(NUIWrapGridOld*, int32_t row) override { aligned.push_back(row); }
  bool OnWrapGridRequestCount(NUIWrapGridOld* grid) override {
    ++counts;
    return onCount ? onCount(grid) : false;
  }
};

class GridTest : public orlith::testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    engine::EnsureRegistered<NUIWrapGridOld>();
    panel = MakePanel();
    panel->set_clipping(toolkit::Clipping::SoftClip);
    panel->set_baseClipRegion({0, 0, 100, 500});
    panel->set_clipSoftness({0, 0});
    scroll = panel->gameObject()->AddComponent<toolkit::ScrollView>().Get();
    scroll->movement = toolkit::ScrollView::Movement::Vertical;
    engine::Ref<engine::GameObject> g = engine::GameObject::Create("grid");
    g->transform()->SetParent(panel->transform(), false);
    grid = g->AddComponent<NUIWrapGridOld>().Get();
    grid->set_gridWidth(100);
    grid->set_gridHeight(100);
    grid->set_orginAlign(NUIWrapGridOld::Align::Head);
    cell = engine::GameObject::CreateTemplate("Cell");
    auto* w = cell->AddComponent<toolkit::testing::QuadWidget>().Get();
    w->set_width(100);
    w->set_height(100);
  }

  // Template, holder and cache, a first frame, then the row count.
  void Start(int32_t count, int32_t cache = 8) {
    grid->set_itemPrefab(cell.Get());
    grid->set_itemCacheSize(cache);
    grid->set_holder(&holder);
    Frame();
    grid->set_realCount(count);
  }
  void Frame(float dt = 1.0f / 64) { player.Step(dt); }
  void Frames(int n, float dt = 1.0f / 64) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // Steps until the window rests and no wait runs (at most 200 frames).
  void Settle() {
    for (int i = 0; i < 200; ++i) {
      Frame();
      if (grid->viewEnd() == grid->indexTarget() && grid->waitTime() == 0 && grid->initQueuePending() == 0) return;
    }
  }
  // The content up by dy: the view moves down the column.
  void ScrollBy(float dy) { scroll->MoveRelative({0, dy, 0}); }
  // Row -> the row its object was last filled for, over the window (active objects only).
  std::map<int32_t, int32_t> Shown() {
    std::map<int32_t, int32_t> out;
    for (const auto& [row, go] : grid->WindowItems()) {
      if (go && go->activeSelf()) out[row] = holder.label[go];
    }
    return out;
  }
  // Item objects under the grid (the bounds widget not counted).
  int Objects() {
    int n = 0;
    for (int k = 0; k < grid->transform()->childCount(); ++k) {
      if (grid->transform()->GetChild(k)->gameObject()->name() != "_Bounds") ++n;
    }
    return n;
  }

  toolkit::Panel* panel = nullptr;
  toolkit::ScrollView* scroll = nullptr;
  NUIWrapGridOld* grid = nullptr;
  engine::Ref<engine::GameObject> cell;
  GridHolder holder;
};

}  // namespace orlith::test
