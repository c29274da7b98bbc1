// The window visibility pass over 100 opened windows under the root, beside a
// plain loop that reads the same windows' rectangles and positions and sets their
// active flags (the anchor: the work of the pass without its rules, the focus and
// the backdrop). The goal is at most 2 times the loop's time. Each run is one
// measured frame (bench/util/measured_frame.h), so
// bench/util/count_ui_instructions.sh counts its instructions. Measured (release,
// shared machine): 27,023 against 21,473 instructions a pass (1.26 times); CPU time
// 4.4 us against 2.6 us (1.7 times). Before the pass kept each place's window from
// the last pass it looked among every child's components: 33,609 instructions
// (1.57 times), 4.8 us (1.95 times, 2.3 to 2.5 on a busier machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/util/measured_frame.h"
#include "core/timer.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "ui/ui_startup.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {
namespace {

constexpr int kWindows = 100;

struct Scene {
  engine::Player player;
  std::vector<engine::Ref<Win>> wins;

  Scene() {
    EnsureUiTypes();
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    Timer::Reset();
    Win::ResetForTests();
    auto root = engine::GameObject::Create("root");
    root->AddComponent<canvas::RectTransform>();
    root->AddComponent<WinRoot>();
    player.Step(0.02f);
    for (int i = 0; i < kWindows; ++i) {
      auto tpl = engine::GameObject::CreateTemplate("w");
      tpl->AddComponent<canvas::RectTransform>()->set_sizeDelta({40.0f + static_cast<float>(i % 7) * 10, 30});
      tpl->AddComponent<Win>()->mOpaque = i % 3 != 0;
      const std::string name = "w" + std::to_string(i);
      Win::CreateWin(name, engine::Value(), tpl.Get());
      Win* w = Win::Get(name, true);
      w->transform()->set_localPosition({static_cast<float>((i * 37) % 200) - 100, static_cast<float>((i * 53) % 120) - 60, 0});
      wins.emplace_back(w);
    }
    player.Step(0.02f);
    player.Step(0.02f);
  }
  ~Scene() {
    Win::ResetForTests();
    Timer::Reset();
  }
};

void BM_WinCheckVisible(benchmark::State& state) {
  Scene scene;
  const Callback<void()>& pass = Win::CheckVisible();
  auto frame = [&pass] { pass.Invoke<void>(); };
  for (auto _ : state) bench::MeasuredFrame(frame);
  benchmark::DoNotOptimize(scene.wins.back()->gameObject()->activeSelf());
}

void BM_PlainRectLoop(benchmark::State& state) {
  Scene scene;
  auto frame = [&scene] {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (auto it = scene.wins.rbegin(); it != scene.wins.rend(); ++it) {
      auto* rt = engine::Cast<canvas::RectTransform>((*it)->transform());
      const engine::Rect r = rt->rect();
      const engine::Vector3 p = rt->localPosition();
      const float left = r.xMin() + p.x, bottom = r.yMin() + p.y;
      const float right = left + r.width, top = bottom + r.height;
      (*it)->gameObject()->SetActive(left < minX || bottom < minY || right > maxX || top > maxY);
      minX = std::min(minX, left);
      minY = std::min(minY, bottom);
      maxX = std::max(maxX, right);
      maxY = std::max(maxY, top);
    }
  };
  for (auto _ : state) bench::MeasuredFrame(frame);
  benchmark::DoNotOptimize(scene.wins.back()->gameObject()->activeSelf());
}

BENCHMARK(BM_WinCheckVisible);
BENCHMARK(BM_PlainRectLoop);

}  // namespace
}  // namespace orlith
