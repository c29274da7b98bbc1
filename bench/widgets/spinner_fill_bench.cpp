// 100 toolkit spinners refilled each frame (mask quad and 8 dots: 36 vertices, the
// ring's colours once per frame) beside the anchor, 100 plain widgets each writing
// the same 36 vertices (nine quads) through the same fill pass. Report the ratio
// (the goal: at most 1.3 times); the allocations counter is per frame after the
// first (the goal is none; the widgets tests count it too).
// Measured when it landed (release, a shared machine, three runs): 92.5 to 103 us
// against 61.9 to 72.2 us CPU, 1.43 to 1.51 times the plain widgets (above the
// goal); no allocation per frame on either side.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/util/alloc_counter.h"
#include "assets/core/asset_interfaces.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "widgets/assets/nui_asset_load_anim.h"
#include "widgets/widgets_startup.h"

namespace orlith {

class Forever final : public engine::Object, public IProgress {
  ENGINE_OBJECT(Forever, engine::Object)
 public:
  float process() const override { return 0; }
  bool isDone() const override { return false; }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }
  void set_processMsg(std::string) override {}
};
ENGINE_DEFINE_TYPE(Forever, "Bench.Forever", "Bench")

// Nine quads of the widget's colour over its rectangle, as a sliced sprite writes.
class NineQuads final : public toolkit::Widget {
  ENGINE_OBJECT(NineQuads, toolkit::Widget)
 public:
  void OnFill(toolkit::UIGeometry& g) override {
    FillStart s = BeginFill(g);
    const engine::Color32 c = drawingColor();
    const engine::Vector4 d = drawingDimensions();
    const float w = (d.z - d.x) / 3, h = (d.w - d.y) / 3;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        const float x0 = d.x + w * static_cast<float>(x), y0 = d.y + h * static_cast<float>(y);
        g.AddRichVert({x0, y0, 0}, c, 0, 0);
        g.AddRichVert({x0, y0 + h, 0}, c, 0, 1);
        g.AddRichVert({x0 + w, y0 + h, 0}, c, 1, 1);
        g.AddRichVert({x0 + w, y0, 0}, c, 1, 0);
      }
    }
    g.GenerateQuardIndices(s.vertex);
    EndFill(g, s);
  }
};
ENGINE_DEFINE_TYPE(NineQuads, "Bench.NineQuads", "Bench")

namespace {

constexpr int kWidgets = 100;

struct Scene {
  engine::Player player;
  engine::Ref<Forever> source;
  std::vector<toolkit::Widget*> widgets;

  explicit Scene(bool spinners) {
    EnsureWidgetTypes();
    engine::EnsureRegistered<Forever, NineQuads>();
    NUIAssetLoadAnim::ResetShared();
    source = engine::New<Forever>();
    auto* panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
    for (int i = 0; i < kWidgets; ++i) {
      auto go = engine::GameObject::Create("widget");
      go->transform()->SetParent(panel->transform(), false);
      go->transform()->set_localPosition({static_cast<float>(i % 10) * 70, static_cast<float>(i / 10) * 70, 0});
      toolkit::Widget* w = nullptr;
      if (spinners) {
        auto* s = go->AddComponent<NUIAssetLoadAnim>().Get();
        s->mProgress = engine::Ref<engine::Object>(source);
        s->mAlpha = 1;
        w = s;
      } else {
        w = go->AddComponent<NineQuads>().Get();
      }
      w->set_width(64);
      w->set_height(64);
      widgets.push_back(w);
    }
  }
  ~Scene() {
    engine::DestroyImmediate(source.Get());
    NUIAssetLoadAnim::ResetShared();
  }

  void Refill() {
    NUIAssetLoadAnim::_LastFrame = -1;  // a new frame: the ring's colours again
    for (toolkit::Widget* w : widgets) w->MarkAsChanged();
    toolkit::Panel::UpdateAll(false);
  }
};

void Run(benchmark::State& state, bool spinners) {
  Scene scene(spinners);
  for (int i = 0; i < 3; ++i) scene.Refill();  // the first frames grow buffers
  if (scene.widgets.front()->geometry().currentVertCount() != 36) {
    state.SkipWithError("expected 36 vertices per widget");
    return;
  }
  bench::RunFramesCountingAllocations(state, [&] { scene.Refill(); });
  state.SetItemsProcessed(state.iterations() * kWidgets);
}

void BM_Spinner_Fill(benchmark::State& state) { Run(state, true); }
void BM_Spinner_NineQuadWidgets(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_Spinner_Fill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spinner_NineQuadWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlith
