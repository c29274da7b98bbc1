// The wrap layouts of both faces (a labelling holder), one frame per iteration:
//   Grid/<items>     a vertical grid, 3 cells of 100 a line in a 300 x 300 view,
//                    scrolled one line a frame (a wrap and a line's re-fill)
//   GridTag/<items>  the same with 1,000 tags (300 x 20) spread over the data,
//                    against GridRects/<items>: the plain grid with the same 1,000
//                    rects under its content, untagged (the platform walks every
//                    live object under a canvas or panel each frame)
//   List/<items>     a vertical focus list, 100 apart in a 100 x 500 view, both
//                    curves keyed, scrolled one item a frame (a wrap, a re-fill,
//                    the focus pass)
//   GridFling        a frame of a glide on the grid of 100,000 (a velocity: inertia,
//                    a wrap, a re-fill), against GridPlainLoop: the visible cells'
//                    positions written by a bare loop, with the frame's fixed cost
//                    (an empty Player step)
//   Table/<items>    the widget table, rows of 20 four apart in a 100 x 60 clipping
//                    panel with a scroll view, scrolled a row a frame (turning at
//                    either end): a clip move, a wrap decision, a fill, a placing
//   TableInsert0/<items>, TableRemove0/<items>
//                    Insert(0) or Remove(0) a frame with the window 10 to 30 rows
//                    down: the window's records turn by one and are re-stacked
// The per-frame cost should not grow with the item count. Instructions per frame:
// the difference of callgrind runs at WRAP_BENCH_ITERATIONS=400 and 200, over 200
// (as bench/widgets/count_instructions.sh does for the wrap views).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/widgets/layout/layout_rig.h"
#include "ui/wrap/ui_wrap_grid.h"
#include "ui/wrap/ui_wrap_list.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_list.h"
#include "widgets/layout/nui_wrap_table.h"

namespace orlith::test {
namespace {

template <class Canvas, class Widget>
std::unique_ptr<LayoutRig<Canvas, Widget>> MakeGrid(Face face, int32_t items, int32_t tags) {
  auto g = std::make_unique<LayoutRig<Canvas, Widget>>(face, Vector2(300, 300), false);
  g->With([](auto& grid) {
    grid.set_cellWidth(100);
    grid.set_cellHeight(100);
  });
  g->Start(items, 15);
  // Tag rects (on the plain grid: the same rects under the content, untagged, so
  // both scenes weigh the same).
  constexpr bool tagged = std::is_same_v<Canvas, UIWrapGridTag>;
  for (int32_t k = 0; k < tags; ++k) {
    Ref<engine::GameObject> go = engine::GameObject::Create("tag");
    const int32_t index = static_cast<int32_t>(int64_t{k} * items / tags);
    engine::Transform* content = g->view().content();
    if (face == Face::Canvas) {
      auto* rt = go->AddComponent<canvas::RectTransform>().Get();
      rt->set_anchorMin({0, 1});
      rt->set_anchorMax({0, 1});
      rt->set_sizeDelta({300, 20});
      rt->SetParent(content, false);
      g->With([&](auto& grid) {
        if constexpr (tagged && std::is_same_v<std::decay_t<decltype(grid)>, UIWrapGridTag>) grid.SetTag(rt, index);
      });
    } else {
      auto* w = go->AddComponent<toolkit::testing::QuadWidget>().Get();
      w->set_width(300);
      w->set_height(20);
      w->transform()->SetParent(content, false);
      g->With([&](auto& grid) {
        if constexpr (tagged && std::is_same_v<std::decay_t<decltype(grid)>, NUIWrapGridTag>) grid.SetTag(w, index);
      });
    }
  }
  g->view().MarkLayoutChanged();
  g->Frames(3);
  return g;
}

// Moves the view `step` further down each call, back to the top at the end.
template <class Rig>
void ScrollOn(Rig& g, float step, float& s) {
  const float top = g.view().NormalizedToLocalPosition(1);
  const float bottom = g.view().NormalizedToLocalPosition(0);
  s -= step;
  if (s < bottom) s = top;
  g.ScrollLocal(s);
  g.Frame();
}

template <class Canvas, class Widget>
void RunGrid(benchmark::State& state, Face face, int32_t tags) {
  auto g = MakeGrid<Canvas, Widget>(face, static_cast<int32_t>(state.range(0)), tags);
  float s = g->view().ScrollLocalPosition();
  for (auto _ : state) ScrollOn(*g, 100, s);
}

void BM_Grid(benchmark::State& state, Face face) { RunGrid<UIWrapGrid, NUIWrapGrid>(state, face, 0); }
void BM_GridTag(benchmark::State& state, Face face) { RunGrid<UIWrapGridTag, NUIWrapGridTag>(state, face, 1000); }
// The tagged grid's anchor: the plain grid with the same 1,000 rects, untagged.
void BM_GridRects(benchmark::State& state, Face face) { RunGrid<UIWrapGrid, NUIWrapGrid>(state, face, 1000); }

void BM_List(benchmark::State& state, Face face) {
  LayoutRig<UIWrapList, NUIWrapList> l(face, {100, 500}, false);
  const engine::AnimationCurve ramp = engine::AnimationCurve::Linear(0, 0.5f, 1, 1);
  l.With([&](auto& list) {
    list.set_scaleCurve(ramp);
    list.set_alphaCurve(ramp);
  });
  l.Start(static_cast<int32_t>(state.range(0)), 8);
  l.Frames(3);
  float s = l.view().ScrollLocalPosition();
  for (auto _ : state) ScrollOn(l, 100, s);
}

void BM_GridFling(benchmark::State& state, Face face) {
  auto g = MakeGrid<UIWrapGrid, NUIWrapGrid>(face, 100000, 0);
  g->scroll().inertia = true;
  g->scroll().decelerationRate = 1;  // a steady glide: one line a frame
  for (auto _ : state) {
    g->scroll().velocity = {0, 100 * 60};
    g->Frame();
  }
}

// The anchor: an empty frame plus the visible cells' positions written by hand.
void BM_GridPlainLoop(benchmark::State& state) {
  auto g = MakeGrid<UIWrapGrid, NUIWrapGrid>(Face::Widget, 100000, 0);
  std::vector<engine::Transform*> items;
  for (const auto& [index, item] : g->view().items()) items.push_back(item->transform());
  dynamic_cast<engine::Behaviour&>(g->view()).set_enabled(false);
  dynamic_cast<engine::Behaviour&>(g->scroll()).set_enabled(false);
  float shift = 0;
  for (auto _ : state) {
    shift += 1;
    for (size_t i = 0; i < items.size(); ++i) {
      const float line = static_cast<float>(i / 3), place = static_cast<float>(i % 3);
      items[i]->set_localPosition({50 + 100 * place, shift - (line + 0.5f) * 100, 0});
    }
    g->Frame();
  }
}

// Rows of 80 x 20 for the table.
struct RowHolder final : IWrapViewHolder {
  virtual ~RowHolder() = default;
  bool OnWrapViewInitItem(IWrapView*, engine::GameObject* item, int32_t) override {
    auto* w = item->GetComponent<toolkit::testing::QuadWidget>().Get();
    w->set_width(80);
    w->set_height(20);
    return true;
  }
  void OnWrapViewAlignItem(IWrapView*, int32_t) override {}
  bool OnWrapViewRequestCount(IWrapView*) override { return false; }
};

// The table scene, settled 20 rows down.
struct TableScene {
  explicit TableScene(int32_t items) {
    EnsureWidgetTypes();
    engine::Screen::SetSize(200, 200);
    Ref<engine::GameObject> pg = engine::GameObject::Create("panel");
    panel = pg->AddComponent<toolkit::Panel>().Get();
    panel->set_clipping(toolkit::Clipping::SoftClip);
    panel->set_baseClipRegion({0, 0, 100, 60});
    scroll = pg->AddComponent<toolkit::ScrollView>().Get();
    scroll->movement = toolkit::ScrollView::Movement::Vertical;
    Ref<engine::GameObject> tg = engine::GameObject::Create("table");
    tg->transform()->SetParent(pg->transform(), false);
    table = tg->AddComponent<NUIWrapTable>().Get();
    row = engine::GameObject::CreateTemplate("Row");
    row->AddComponent<toolkit::testing::QuadWidget>();
    table->set_itemPrefab(row.Get());
    table->set_holder(&holder);
    table->set_padding({0, 4});
    Frame();
    table->set_realCount(items);
    for (int i = 0; i < 20; ++i) ScrollRow();
    for (int i = 0; i < 10; ++i) Frame();
  }
  void Frame() { player->Step(1.0f / 60); }
  // A row down (up while turned), then the frame.
  void ScrollRow() {
    const int32_t e = table->viewEnd();
    if (e > table->realCount() - 10) down = false;
    if (e < 20) down = true;
    scroll->MoveRelative({0, down ? 24.0f : -24.0f, 0});
    Frame();
  }

  std::unique_ptr<engine::Player> own = engine::Player::Current() ? nullptr : std::make_unique<engine::Player>();
  engine::Player* player = engine::Player::Current();
  toolkit::Panel* panel = nullptr;
  toolkit::ScrollView* scroll = nullptr;
  NUIWrapTable* table = nullptr;
  Ref<engine::GameObject> row;
  RowHolder holder;
  bool down = true;
};

void BM_Table(benchmark::State& state) {
  TableScene t(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) t.ScrollRow();
}

void BM_TableInsert0(benchmark::State& state) {
  TableScene t(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    t.table->Insert(0);
    t.Frame();
  }
}

void BM_TableRemove0(benchmark::State& state) {
  TableScene t(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    // Keep the window clear of the removed row: 20 rows back in before it, which
    // moves only its end.
    if (t.table->viewEnd() - t.table->itemCount() < 10) {
      state.PauseTiming();
      t.table->Insert(0, 20);
      state.ResumeTiming();
    }
    t.table->Remove(0);
    t.Frame();
  }
}

// A fixed iteration count when asked for (instruction counting), else the default.
void Configure(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("WRAP_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

BENCHMARK_CAPTURE(BM_Grid, Canvas, Face::Canvas)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Grid, Widget, Face::Widget)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_GridTag, Canvas, Face::Canvas)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_GridTag, Widget, Face::Widget)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_GridRects, Canvas, Face::Canvas)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_GridRects, Widget, Face::Widget)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_List, Canvas, Face::Canvas)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_List, Widget, Face::Widget)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK_CAPTURE(BM_GridFling, Canvas, Face::Canvas)->Apply(Configure);
BENCHMARK_CAPTURE(BM_GridFling, Widget, Face::Widget)->Apply(Configure);
BENCHMARK(BM_GridPlainLoop)->Apply(Configure);
BENCHMARK(BM_Table)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK(BM_TableInsert0)->Arg(1000)->Arg(100000)->Apply(Configure);
BENCHMARK(BM_TableRemove0)->Arg(1000)->Arg(100000)->Apply(Configure);

}  // namespace
}  // namespace orlith::test
