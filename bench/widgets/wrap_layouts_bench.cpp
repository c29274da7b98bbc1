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

}  // namespace
}  // namespace orlith::test
