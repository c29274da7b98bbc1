// The toolkit's tweener step over 1000 position tweeners (the motion pass: timing,
// loop wrap, ease, the default curve, the lerp and the transform write) beside a
// plain loop that advances 1000 factors, eases them through the same curve and
// writes the positions into an array. The goal is at most 3 times the loop's time.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/tweeners/motion_pass.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace toolkit {
namespace {

constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 60.0f;

void BM_TweenStep_Ours(benchmark::State& state) {
  engine::Player player;
  EnsureToolkitTypes();
  for (int i = 0; i < kTweens; ++i) {
    auto go = engine::GameObject::Create("tween");
    auto* t = TweenPosition::Begin(go.Get(), 1.0f + 0.001f * static_cast<float>(i),
                                   {static_cast<float>(i), 100, 0});
    t->style = Tweener::Style::Loop;
  }
  player.Step(kFrame);  // every tweener has started
  player.Step(kFrame);
  for (auto _ : state) detail::RunMotionPass();
  state.SetItemsProcessed(state.iterations() * kTweens);
}

struct Plain {
  engine::Vector3 from, to;
  float factor = 0;
  float rate = 1;
};

void BM_TweenStep_PlainLoop(benchmark::State& state) {
  const engine::AnimationCurve curve = Tweener::DefaultCurve();
  std::vector<Plain> tweens(kTweens);
  std::vector<engine::Vector3> positions(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    tweens[i] = {{0, 0, 0}, {static_cast<float>(i), 100, 0}, 0, 1.0f / (1.0f + 0.001f * static_cast<float>(i))};
  }
  for (auto _ : state) {
    for (int i = 0; i < kTweens; ++i) {
      Plain& p = tweens[i];
      p.factor += p.rate * kFrame;
      if (p.factor > 1) p.factor -= 1;
      const float f = curve.Evaluate(p.factor);
      positions[i] = p.from * (1 - f) + p.to * f;
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTweens);
}

BENCHMARK(BM_TweenStep_Ours);
BENCHMARK(BM_TweenStep_PlainLoop);

}  // namespace
}  // namespace toolkit
