// 1000 widgets fading under TweenFade beside the anchor, 1000 widgets fading under
// the toolkit's TweenAlpha, both looping over 1 s with frames of 1/60 s, through
// the same frame loop and fill pass. Report the ratio (the goal: at most 1.2
// times); callgrind's instructions per frame (the difference of runs of 400 and
// 200 iterations with FADE_BENCH_ITERATIONS, over 200) repeat on a shared machine,
// where wall-clock times swing.
// Measured when it landed (release, a shared machine): 343 us against 347 us a
// frame (0.99 times); callgrind 2,366,179 against 2,372,339 instructions a frame
// (0.997 times), most of both in the fill pass the fades trigger.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/effects/tweens.h"
#include "widgets/effects/effect_widgets.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

constexpr int kWidgets = 1000;

// One frame per iteration after a settled start; `fade` starts one tween a widget.
template <class Start>
void Fades(benchmark::State& state, Start fade) {
  EnsureWidgetTypes();
  EnsureEffectWidgetTypes();
  engine::Player player;
  engine::Ref<engine::GameObject> root = engine::GameObject::Create("panel");
  root->AddComponent<toolkit::Panel>();
  for (int i = 0; i < kWidgets; ++i) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("w");
    go->transform()->SetParent(root->transform(), false);
    toolkit::Widget* w = go->AddComponent<toolkit::TextureWidget>().Get();
    w->set_width(4);
    w->set_height(4);
    toolkit::Tweener* t = fade(go.Get());
    t->style = toolkit::Tweener::Style::Loop;
  }
  player.Step(1.0f / 60);
  for (auto _ : state) player.Step(1.0f / 60);
  engine::DestroyImmediate(root.Get());
}

void BM_TweenFade(benchmark::State& state) {
  Fades(state, [](engine::GameObject* go) -> toolkit::Tweener* { return TweenFade::Begin(go, false, 1, 0); });
}

void BM_TweenAlphaAnchor(benchmark::State& state) {
  Fades(state, [](engine::GameObject* go) -> toolkit::Tweener* { return toolkit::TweenAlpha::Begin(go, 1, 0); });
}

// A fixed iteration count when asked for (instruction counting), else the default.
void Configure(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("FADE_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

BENCHMARK(BM_TweenFade)->Apply(Configure);
BENCHMARK(BM_TweenAlphaAnchor)->Apply(Configure);

}  // namespace
}  // namespace orlith
