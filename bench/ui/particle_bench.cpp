// One frame of the canvas emitter with 1000 living particles (moving, coloured and
// sized over their life by a gradient and a curve): one Simulate step and one
// geometry rebuild into the canvas list, beside a plain loop doing the same
// per-particle arithmetic (age, gradient, curve, move) and writing 4 vertices,
// uvs, colours and 6 indices per particle into vectors of its own. The goal is at
// most 2 times the loop. Wall clock swings on a shared machine; the stable figure is
// instructions per frame under callgrind (--toggle-collect='*EmitterFrame*'
// --toggle-collect='*PlainFrame*' --benchmark_min_time=0.01, a first run): 1.22 M
// against 0.75 M, 1.62 times (docs/ui.md).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/rect_transform.h"
#include "bench/util/particle_curves.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/random.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "ui/graphics/ui_particle.h"
#include "ui/ui_startup.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;

constexpr int kParticles = 1000;
constexpr float kStep = 1.0f / 60;

using bench::FadeOut;
using bench::Grow;

// A single Player may live at a time: both sides share one scene.
struct Scene {
  engine::Player player;
  UIParticle* emitter = nullptr;

  Scene() {
    canvas::EnsureCanvasTypes();
    EnsureUiTypes();
    auto root = engine::GameObject::Create("canvas");
    auto* rootRt = root->AddComponent<canvas::RectTransform>().Get();
    root->AddComponent<canvas::Canvas>();
    auto go = engine::GameObject::Create("emitter");
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    rt->SetParent(rootRt, false);
    rt->set_sizeDelta({8, 8});
    emitter = go->AddComponent<UIParticle>().Get();
    emitter->set_texture(engine::Texture2D::Create(4, 4));
    emitter->set_maxParticles(kParticles);
    emitter->set_emissionRateConst(0);
    emitter->startLifetime() = UIParticle::VarFloat(1e6f);
    emitter->hasColorByLife = true;
    emitter->colorByLife() = UIParticle::VarColor(Color(1, 1, 1, 1));
    emitter->colorByLife()->style = UIParticle::ValueStyle::Curve;
    emitter->colorByLife()->minCurve = FadeOut();
    emitter->hasSizeByLife = true;
    emitter->sizeByLife() = UIParticle::VarFloat(1);
    emitter->sizeByLife()->style = UIParticle::ValueStyle::Curve;
    emitter->sizeByLife()->minCurve = Grow();
    player.Step(kStep);
    emitter->Pause(false);  // stepped by the benchmark alone
    emitter->Emit(kParticles, false);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// A new frame number for each step, so the emitter takes it (it steps once a frame).
[[gnu::noinline]] void EmitterFrame(UIParticle& e) {
  ++engine::detail::MutableTime().frameCount;
  e.Simulate(kStep, false);
  e.Rebuild(canvas::CanvasUpdate::PreRender);
}

void BM_ParticleFrame_UIParticle(benchmark::State& state) {
  UIParticle& e = *TheScene().emitter;
  for (auto _ : state) EmitterFrame(e);
  state.SetItemsProcessed(state.iterations() * kParticles);
}

// The anchor: the same values per particle in plain arrays.
struct PlainParticles {
  struct P {
    Vector3 position, velocity;
    Color color{1, 1, 1, 1};
    float size = 1, rotation = 0, life = 1e6f, startLife = 1e6f;
  };
  std::vector<P> particles;
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color32> colours;
  std::vector<int32_t> indices;
  engine::Gradient gradient = FadeOut();
  engine::AnimationCurve curve = Grow();
  engine::Matrix4x4 toLocal = engine::Matrix4x4::Translate({3, 2, 0});  // relative to local
  Color tint{1, 1, 1, 1};                                               // the graphic's colour

  PlainParticles() {
    engine::Xorshift128 rng(3);
    for (int i = 0; i < kParticles; ++i) particles.push_back({{}, rng.onUnitSphere()});
  }
};

[[gnu::noinline]] void PlainFrame(PlainParticles& s) {
  s.verts.clear();
  s.uvs.clear();
  s.colours.clear();
  s.indices.clear();
  for (PlainParticles::P& p : s.particles) {
    const float age = 1 - std::fmin(std::fmax(p.life / p.startLife, 0.0f), 1.0f);
    p.life = std::fmax(p.life - kStep, 0.0f);
    const Color c = s.tint * (p.color * s.gradient.Evaluate(age));
    const float size = p.size * s.curve.Evaluate(age);
    p.position += p.velocity * kStep;
    const Vector3 at = s.toLocal.MultiplyPoint3x4(p.position);
    const float cs = std::cos(p.rotation) * size * 4, sn = std::sin(p.rotation) * size * 4;
    const auto base = static_cast<int32_t>(s.verts.size());
    s.verts.push_back(at + Vector3(-cs + sn, -sn - cs, 0));
    s.verts.push_back(at + Vector3(-cs - sn, -sn + cs, 0));
    s.verts.push_back(at + Vector3(cs - sn, sn + cs, 0));
    s.verts.push_back(at + Vector3(cs + sn, sn - cs, 0));
    s.uvs.insert(s.uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    const Color32 c32(c);
    for (int k = 0; k < 4; ++k) s.colours.push_back(c32);
    for (int32_t d : {0, 1, 2, 2, 3, 0}) s.indices.push_back(base + d);
  }
}

void BM_ParticleFrame_PlainLoop(benchmark::State& state) {
  static PlainParticles plain;
  for (auto _ : state) {
    PlainFrame(plain);
    benchmark::DoNotOptimize(plain.indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(BM_ParticleFrame_UIParticle);
BENCHMARK(BM_ParticleFrame_PlainLoop);

}  // namespace
}  // namespace orlith
