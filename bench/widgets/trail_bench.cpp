// One frame of 200 trails of 300 points each: the recording step (ageing every point,
// moving the head) and the fill of the strip, against the anchor, a plain loop that
// writes the same strip (positions, uvs, colours, indices) from the same points. The
// goal is at most 2 times the anchor's instructions. Wall clock swings on a shared
// machine; count with callgrind, the difference of two iteration counts:
//
//   valgrind --tool=callgrind build/release/bench/widgets/widgets_bench_trail
//     --benchmark_filter='BM_Trail/iterations:20$'   (and :40, likewise BM_PlainStrip)
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/effects/trail.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

constexpr int kTrails = 200;
constexpr int kPoints = 300;

using engine::Vector2;
using engine::Vector3;

// Points on a circle, so that every middle point draws its four vertices.
Vector3 OnCircle(int trail, int k) {
  const float a = static_cast<float>(k) * 0.02f + static_cast<float>(trail);
  return {std::cos(a) * 50, std::sin(a) * 50, 0};
}

struct Scene {
  engine::Player player;
  std::vector<NUITrail*> trails;
  toolkit::UIGeometry geometry;

  Scene() {
    InstallWidgets();
    auto texture = engine::Texture2D::Create(4, 4);
    toolkit::Panel* panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
    for (int i = 0; i < kTrails; ++i) {
      auto go = engine::GameObject::Create("trail");
      go->transform()->SetParent(panel->transform(), false);
      NUITrail* t = go->AddComponent<NUITrail>().Get();
      t->set_res(engine::Ref<engine::Object>(texture.Get()));
      t->set_LifeTime(1e9f);
      t->set_MinVertexDistance(0);
      // Red fading to clear: every point evaluates the gradient.
      const engine::GradientColorKey red[] = {{engine::Color(1, 0, 0, 1), 0}, {engine::Color(1, 0, 0, 1), 1}};
      const engine::GradientAlphaKey fade[] = {{1, 0}, {0, 1}};
      t->mGradient.SetKeys(red, fade);
      trails.push_back(t);
    }
    player.Step(1 / 60.0f);  // started (which clears them)
    for (size_t i = 0; i < trails.size(); ++i) {
      NUITrail* t = trails[i];
      t->startFrame = 0;
      for (int k = 0; k < kPoints; ++k) {
        t->transform()->set_position(OnCircle(static_cast<int>(i), k));
        t->Record();
      }
      // From here on the head moves without adding points.
      t->set_MinVertexDistance(1e9f);
    }
  }
};

void BM_Trail(benchmark::State& state) {
  static Scene scene;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    scene.geometry.Clear();
    for (NUITrail* t : scene.trails) {
      t->transform()->set_position(OnCircle(frame, kPoints) + Vector3(0.01f * static_cast<float>(frame % 7), 0, 0));
      t->Record();
      t->OnFill(scene.geometry);
    }
    benchmark::DoNotOptimize(scene.geometry.verts().data());
  }
  state.counters["verts"] = static_cast<double>(scene.geometry.verts().size());
}

// The same strip from plain arrays: two vertices at each end, four at every middle
// point, the width and colour interpolated along the length.
void BM_PlainStrip(benchmark::State& state) {
  std::vector<std::vector<Vector3>> points(kTrails), normals(kTrails);
  for (int i = 0; i < kTrails; ++i) {
    for (int k = 0; k < kPoints; ++k) {
      points[static_cast<size_t>(i)].push_back(OnCircle(i, k));
      const Vector3 d = OnCircle(i, k) - OnCircle(i, k - 1);
      normals[static_cast<size_t>(i)].push_back(Vector3(-d.y, d.x, 0).normalized());
    }
  }
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<engine::Color32> c;
  std::vector<int32_t> ids;
  const engine::Color32 col(255, 0, 0, 255);
  for (auto _ : state) {
    v.clear(), uv.clear(), c.clear(), ids.clear();
    for (int i = 0; i < kTrails; ++i) {
      const auto& p = points[static_cast<size_t>(i)];
      const auto& n = normals[static_cast<size_t>(i)];
      const int32_t first = static_cast<int32_t>(v.size());
      auto put = [&](Vector3 q, Vector2 u) {
        v.push_back(q);
        uv.push_back(u);
        c.push_back(col);
      };
      put(p[0] - n[0] * 0.5f, {0, 0});
      put(p[0] + n[0] * 0.5f, {0, 1});
      for (size_t k = 1; k < p.size(); ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(p.size()), h = 0.5f + 0.5f * t;
        put(p[k] + n[k] * h, {t, 1});
        put(p[k] - n[k] * h, {t, 0});
        put(p[k] - n[k] * h, {t, 0});
        put(p[k] + n[k] * h, {t, 1});
      }
      put(p.back() + n.back(), {1, 1});
      put(p.back() - n.back(), {1, 0});
      for (int32_t a = first; a + 3 < static_cast<int32_t>(v.size()); a += 4) {
        ids.insert(ids.end(), {a, a + 1, a + 2, a + 2, a + 3, a});
      }
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["verts"] = static_cast<double>(v.size());
}

BENCHMARK(BM_Trail);
BENCHMARK(BM_Trail)->Iterations(20);
BENCHMARK(BM_Trail)->Iterations(40);
BENCHMARK(BM_PlainStrip);
BENCHMARK(BM_PlainStrip)->Iterations(20);
BENCHMARK(BM_PlainStrip)->Iterations(40);

}  // namespace
}  // namespace orlith
