// The recycling grid: cells of 100 in a view 500 high, c = 8, a native holder that
// writes one label, one row a frame. Every step walks the live window only, so:
//   Scroll/<rows>/<from>  a frame scrolled 10 units, over 100,000 rows from row
//                         99,000 and over 1,000 rows from row 0 (the same cost)
//   PlainLoop             the anchor of Scroll: the same scene's frame and scroll with
//                         the grid off, plus one object moved and its label written
//                         per row crossed (every tenth frame)
//   Jump/<rows>           a jump of the view by that many rows and back, stepped
//                         until the window settles (c + 1 fills at most each way)
//   Edit/<count>          Insert(0, count) and Remove(0, count), with the window at
//                         row 99,990 of 100,000 (count 50,000 and 100,000 against 10);
//                         EditAt/10: the same at row 99,990 (inside the window the
//                         first time, at its end after the first tail removal);
//                         RealCount/<count>: realCount 100,000 -> count -> back
// Instructions per iteration: bench/game/count_grid_instructions.sh (callgrind, the
// difference of runs at GRID_BENCH_ITERATIONS=400 and 200, over 200).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/grid/nui_wrap_grid_old.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/toolkit_types.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;

// Fixed iteration counts for instruction counting; 0 (unset) lets the library choose.
int64_t Iterations() {
  const char* n = std::getenv("GRID_BENCH_ITERATIONS");
  return n ? std::atoll(n) : 0;
}

void FixedIterations(benchmark::internal::Benchmark* b) {
  if (Iterations() > 0) b->Iterations(Iterations());
}

struct LabelHolder final : NUIWrapGridHolder {
  virtual ~LabelHolder() = default;
  bool OnWrapGridInitItem(NUIWrapGridOld*, GameObject* item, int32_t row) override {
    item->GetComponent<toolkit::Label>()->set_text(std::to_string(row));
    return true;
  }
  void OnWrapGridAlignItem(NUIWrapGridOld*, int32_t) override {}
  bool OnWrapGridRequestCount(NUIWrapGridOld*) override { return false; }
};

class Scene {
 public:
  explicit Scene(int32_t rows) {
    toolkit::EnsureToolkitTypes();
    EnsureWidgetTypes();
    engine::EnsureRegistered<NUIWrapGridOld>();
    engine::Screen::SetSize(200, 600);
    Ref<GameObject> p = GameObject::Create("panel");
    panel_ = p->AddComponent<toolkit::Panel>().Get();
    panel_->set_clipping(toolkit::Clipping::SoftClip);
    panel_->set_baseClipRegion({0, 0, 100, 500});
    scroll_ = p->AddComponent<toolkit::ScrollView>().Get();
    scroll_->movement = toolkit::ScrollView::Movement::Vertical;
    scroll_->restrictWithinPanel = false;
    Ref<GameObject> g = GameObject::Create("grid");
    g->transform()->SetParent(p->transform(), false);
    grid_ = g->AddComponent<NUIWrapGridOld>().Get();
    grid_->set_gridWidth(100);
    grid_->set_gridHeight(100);
    grid_->set_orginAlign(NUIWrapGridOld::Align::Head);
    cell_ = GameObject::CreateTemplate("cell");
    cell_->AddComponent<toolkit::Label>();
    grid_->set_itemPrefab(cell_.Get());
    grid_->set_holder(&holder_);
    Frame();
    grid_->set_realCount(rows);
    Settle();
  }
  ~Scene() { engine::DestroyImmediate(panel_->gameObject()); }

  void Frame() { player_.Step(1.0f / 64); }
  int Settle() {
    int frames = 0;
    while (frames < 100 && (grid_->viewEnd() != grid_->indexTarget() || grid_->initQueuePending() > 0 ||
                            grid_->waitTime() > 0)) {
      grid_->set_waitTime(0);
      Frame();
      ++frames;
    }
    return frames;
  }
  void ScrollTo(float y) {
    scroll_->MoveRelative({0, y - offset_, 0});
    offset_ = y;
  }
  float offset() const { return offset_; }
  NUIWrapGridOld& grid() { return *grid_; }
  GameObject* anyItem() { return grid_->GetItem(grid_->viewEnd() - 1); }

 private:
  engine::Player player_;
  toolkit::Panel* panel_ = nullptr;
  toolkit::ScrollView* scroll_ = nullptr;
  NUIWrapGridOld* grid_ = nullptr;
  Ref<GameObject> cell_;
  LabelHolder holder_;
  float offset_ = 0;
};

// 500 frames of 10 units a frame, turning at the ends of the 50 rows it covers.
void BM_Scroll(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  const float from = 100.0f * static_cast<float>(state.range(1));
  scene.ScrollTo(from);
  scene.Settle();
  float step = 10;
  for (auto _ : state) {
    if (scene.offset() + step > from + 5000 || scene.offset() + step < from) step = -step;
    scene.ScrollTo(scene.offset() + step);
    scene.Frame();
  }
}
BENCHMARK(BM_Scroll)->Args({100000, 99000})->Args({1000, 0})->Apply(FixedIterations);

void BM_PlainLoop(benchmark::State& state) {
  Scene scene(1000);
  scene.grid().set_enabled(false);
  GameObject* item = scene.anyItem();
  toolkit::Label* label = item->GetComponent<toolkit::Label>().Get();
  int frame = 0;
  int32_t row = 0;
  float step = 10;
  for (auto _ : state) {
    if (scene.offset() + step > 5000 || scene.offset() + step < 0) step = -step;
    scene.ScrollTo(scene.offset() + step);
    if (++frame % 10 == 0) {
      ++row;
      item->transform()->set_localPosition({0, 200.0f - 100.0f * static_cast<float>(row % 50), 0});
      label->set_text(std::to_string(row));
    }
    scene.Frame();
  }
}
BENCHMARK(BM_PlainLoop)->Apply(FixedIterations);

void BM_Jump(benchmark::State& state) {
  Scene scene(100000);
  const float by = 100.0f * static_cast<float>(state.range(0));
  for (auto _ : state) {
    scene.ScrollTo(by);
    scene.Settle();
    scene.ScrollTo(0);
    scene.Settle();
  }
}
BENCHMARK(BM_Jump)->Arg(99990)->Arg(16)->Apply(FixedIterations);

// Insert(at, count) then Remove(at, count) with the window at the list's end.
void EditLoop(benchmark::State& state, int32_t at) {
  Scene scene(100000);
  scene.ScrollTo(100.0f * 99990);
  scene.Settle();
  const auto count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    scene.grid().Insert(at, count);
    scene.grid().Remove(at, count);
  }
}

void BM_Edit(benchmark::State& state) { EditLoop(state, 0); }
BENCHMARK(BM_Edit)->Arg(50000)->Arg(100000)->Arg(10)->Apply(FixedIterations);

// The window's tail.
void BM_EditAt(benchmark::State& state) { EditLoop(state, 99990); }
BENCHMARK(BM_EditAt)->Arg(10)->Apply(FixedIterations);

void BM_RealCount(benchmark::State& state) {
  Scene scene(100000);
  const auto count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    scene.grid().set_realCount(count);
    scene.grid().set_realCount(100000);
  }
}
BENCHMARK(BM_RealCount)->Arg(10)->Arg(99990)->Apply(FixedIterations);

}  // namespace
}  // namespace orlith
