// A playing 32 x 32 cloth (33 x 33 points, 4096 vertices) with a 120-key track on
// every point: each frame's play-time step and refill through OnFill, beside a
// plain loop that samples the same keys (a binary search per point) and appends
// the same 4096 vertices to the same kind of buffer.
// The goal is at most 1.5 times the anchor's instructions. Wall clock swings on a
// shared machine; count with callgrind over a fixed count, divided by it:
//   CLOTH_ITERATIONS=20 valgrind --tool=callgrind
//     --toggle-collect='orlith::(anonymous namespace)::ClothOnce(orlith::(anonymous namespace)::Scene&)'
//     widgets_bench_cloth --benchmark_filter='^BM_Cloth32/UpdateFill'
// (PlainOnce and BM_Cloth32/PlainLoop for the anchor). The figures are in
// docs/effect-widgets.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/panel.h"
#include "widgets/effects/cloth.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;

constexpr int kSep = 32;
constexpr int kKeys = 120;
constexpr float kStep = 1.0f / 60;

// The same keys as plain arrays: frames, then positions, per point.
struct Track {
  std::vector<int32_t> frames;
  std::vector<Vector3> points;
};

struct Scene {
  engine::Player player;
  NUICloth* cloth = nullptr;
  toolkit::UIGeometry geometry;
  std::vector<Track> tracks;
  std::vector<Vector2> uvs;
  float time = 0;

  Scene() {
    InstallWidgets();
    auto* panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
    auto go = engine::GameObject::Create("cloth");
    go->transform()->SetParent(panel->transform(), false);
    cloth = go->AddComponent<NUICloth>().Get();
    cloth->set_width(320);
    cloth->set_height(320);
    auto texture = engine::Texture2D::Create(64, 64);
    cloth->set_res(engine::Ref<engine::Object>(texture.Get()));
    cloth->set_sepX(kSep);
    cloth->set_sepY(kSep);
    cloth->RebuildMesh();
    cloth->CreatAnimation();
    for (int k = 0; k < (kSep + 1) * (kSep + 1); ++k) {
      Track t;
      for (int i = 0; i < kKeys; ++i) {
        const int32_t frame = 1 + i * 2;
        const Vector3 p(std::sin(static_cast<float>(k + i)) * 0.1f, std::cos(static_cast<float>(k * i)) * 0.1f, 0);
        cloth->AddKeyFrame(k, frame, p);
        t.frames.push_back(frame);
        t.points.push_back(p);
      }
      tracks.push_back(std::move(t));
    }
    cloth->set_totalPlayTime(4);
    cloth->Play();
    player.Step(kStep);  // settles the resource and the uv grid
    uvs = *cloth->mUVPoints;
  }
};

// One frame of the cloth: its play-time step as the update does it, then its fill.
[[gnu::noinline]] void ClothOnce(Scene& s) {
  NUICloth& c = *s.cloth;
  c.mPlayTime += kStep * c.playScale;
  if (!(c.mPlayTime <= c.mTotalPlayTime)) c.mPlayTime = 0;
  s.geometry.Clear();
  c.OnFill(s.geometry);
  benchmark::DoNotOptimize(s.geometry.verts().data());
}

// The anchor: the same samples by binary search, the same quads appended.
[[gnu::noinline]] void PlainOnce(Scene& s) {
  s.time += kStep;
  if (!(s.time <= 4)) s.time = 0;
  const int32_t frame = static_cast<int32_t>(std::nearbyint(static_cast<double>(s.time * 60.0f)));
  const size_t columns = kSep + 1;
  std::vector<Vector3> pos(s.tracks.size());
  const NUICloth& c = *s.cloth;
  const std::vector<Vector3>& rest = c.mPoints;
  for (size_t k = 0; k < pos.size(); ++k) {
    const Track& t = s.tracks[k];
    Vector3 p;
    if (frame >= t.frames.back()) {
      p = t.points.back();
    } else if (frame <= t.frames[0]) {
      p = rest[k] + (t.points[0] - rest[k]) * std::clamp(static_cast<float>(frame) / t.frames[0], 0.0f, 1.0f);
    } else {
      const size_t i = static_cast<size_t>(std::lower_bound(t.frames.begin() + 1, t.frames.end(), frame) - t.frames.begin());
      const float f = static_cast<float>(frame - t.frames[i - 1]) / static_cast<float>(t.frames[i] - t.frames[i - 1]);
      p = t.points[i - 1] + (t.points[i] - t.points[i - 1]) * f;
    }
    pos[k] = Vector3(-160 + p.x * 320, -160 + p.y * 320, p.z);
  }
  s.geometry.Clear();
  const Color32 white(255, 255, 255, 255);
  for (size_t i = 0; i < kSep; ++i) {
    for (size_t j = 0; j < kSep; ++j) {
      for (size_t k : {i * columns + j, (i + 1) * columns + j, (i + 1) * columns + j + 1, i * columns + j + 1}) {
        s.geometry.AddRichVert(pos[k], white, s.uvs[k]);
      }
    }
  }
  s.geometry.GenerateQuardIndices(0);
  benchmark::DoNotOptimize(s.geometry.verts().data());
}

template <void (*Once)(Scene&)>
void Run(benchmark::State& state) {
  auto scene = std::make_unique<Scene>();
  for (auto _ : state) Once(*scene);
  state.SetItemsProcessed(state.iterations() * 4096);
}

// CLOTH_ITERATIONS fixes the iteration count (for counting under callgrind).
benchmark::internal::Benchmark* Counted(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond);
  if (const char* n = std::getenv("CLOTH_ITERATIONS")) b->Iterations(std::atoll(n));
  return b;
}

const auto* const kCloth = Counted(benchmark::RegisterBenchmark("BM_Cloth32/UpdateFill", Run<ClothOnce>));
const auto* const kPlain = Counted(benchmark::RegisterBenchmark("BM_Cloth32/PlainLoop", Run<PlainOnce>));

}  // namespace
}  // namespace orlith
