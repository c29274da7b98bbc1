// The particle widget with 10,000 living particles (gravity; velocity, colour and
// size over life from curves and a gradient): one step, and one quad fill into a
// geometry buffer, each beside a plain loop over arrays of its own (one array per
// field) doing the same arithmetic with the same seeds and curves. Goals: the step
// at most 1.3 times its loop, the fill at most 1.5 times. Wall clock swings on a
// shared machine; the stable figure is instructions under callgrind
// (--toggle-collect='*WidgetStep*', '*PlainStep*', '*WidgetFill*', '*PlainFill*',
// one benchmark at a time, on a release build).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/util/particle_curves.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/random.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/effects/effect_widgets.h"
#include "widgets/effects/particle.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;

constexpr int kParticles = 10000;
constexpr float kStep = 1.0f / 60;

using bench::FadeOut;
using bench::Grow;
engine::AnimationCurve Rise() { return engine::AnimationCurve({{0, 0, 0, 0}, {1, 3, 0, 0}}); }

// Starts from a constant 0 and then switches the style, so the curve is what counts. The argument
// is taken by value and moved in.
particle::VarFloat CurveOf(engine::AnimationCurve c) {
  particle::VarFloat v(0);
  v.style = particle::ValueStyle::Curve;
  v.minCurve = std::move(c);
  return v;
}

// A single Player may live at a time: every benchmark shares one scene.
struct Scene {
  engine::Player player;
  NUIParticle* emitter = nullptr;

  Scene() {
    toolkit::EnsureToolkitTypes();
    EnsureEffectWidgetTypes();
    auto root = engine::GameObject::Create("panel");
    root->AddComponent<toolkit::Panel>();
    auto go = engine::GameObject::Create("emitter");
    go->transform()->SetParent(root->transform(), false);
    emitter = go->AddComponent<NUIParticle>().Get();
    emitter->set_mainTexture(engine::Ref<engine::Texture>(engine::Texture2D::Create(4, 4).Get()));
    emitter->set_maxParticles(kParticles);
    // No steady emission, so the single Emit below is what fills the emitter and the particle
    // count stays fixed between iterations.
    emitter->set_emissionRateConst(0);
    emitter->hasShape = false;
    emitter->startLifetime() = particle::VarFloat(1e6f);
    emitter->set_gravityModifier(1);
    emitter->hasVelocityByLife = true;
    // Index 1 is the y axis, matching the {0, rise, 0} that PlainStep adds.
    emitter->velocityByLife()[1] = CurveOf(Rise());
    emitter->orbitalByLife();
    emitter->hasColorByLife = true;
    // A value is assigned first because the next two lines reach through it with the arrow.
    emitter->colorByLife() = particle::VarColor(Color(1, 1, 1, 1));
    emitter->colorByLife()->style = particle::ValueStyle::Curve;
    emitter->colorByLife()->minCurve = FadeOut();
    emitter->hasSizeByLife = true;
    emitter->sizeByLife() = CurveOf(Grow());
    player.Step(kStep);
    emitter->Pause(false);  // stepped by the benchmark alone
    emitter->Emit(kParticles, false);
    // One step before any measuring, so that a fill benchmark run alone under a filter still draws
    // particles that have been simulated.
    WidgetStepOnce();
  }
  [[gnu::noinline]] void WidgetStepOnce() {
    // The benchmark loop does not step the player, so the frame counter is advanced by hand and
    // each Simulate runs under a new frame number.
    ++engine::detail::MutableTime().frameCount;
    emitter->Simulate(kStep, false);
  }
};

// Built on first use and then shared, so a fill draws the particles wherever the step benchmark
// left them.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

[[gnu::noinline]] void WidgetStep(Scene& s) { s.WidgetStepOnce(); }

void BM_ParticleStep_NUIParticle(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) WidgetStep(s);
  state.SetItemsProcessed(state.iterations() * kParticles);
}

// The clear keeps the buffer at one fill's worth of vertices, however many iterations run.
[[gnu::noinline]] void WidgetFill(NUIParticle& e, toolkit::UIGeometry& g) {
  g.Clear();
  e.OnFill(g);
}

void BM_ParticleFill_NUIParticle(benchmark::State& state) {
  NUIParticle& e = *TheScene().emitter;
  toolkit::UIGeometry g;
  for (auto _ : state) {
    WidgetFill(e, g);
    benchmark::DoNotOptimize(g.verts().data());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

// The anchor: the same fields in one array each.
struct Plain {
  std::vector<Vector3> position, velocity, animatedVelocity;
  std::vector<float> life, startLife, size, animatedSize, rotation;
  std::vector<Color> color, animatedColor;
  std::vector<int32_t> seed;
  engine::Gradient gradient = FadeOut();
  engine::AnimationCurve grow = Grow(), rise = Rise();
  // Both are identity and change no value, but PlainStep and PlainFill still multiply by them so
  // that the transform's cost is counted.
  engine::Matrix4x4 l2r = engine::Matrix4x4::identity, r2l = engine::Matrix4x4::identity;
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color32> colours;
  std::vector<int32_t> indices;

  Plain() {
    // The fixed seed gives the same particles on each run. Velocity and seed draw from one
    // sequence, so reordering the draws changes the data.
    engine::Xorshift128 rng(3);
    for (int i = 0; i < kParticles; ++i) {
      position.push_back({});
      velocity.push_back(rng.onUnitSphere());
      animatedVelocity.push_back({});
      life.push_back(1e6f);
      startLife.push_back(1e6f);
      size.push_back(1);
      animatedSize.push_back(1);
      rotation.push_back(0);
      color.push_back({1, 1, 1, 1});
      animatedColor.push_back({1, 1, 1, 1});
      seed.push_back(rng.Range(INT32_MIN, INT32_MAX));
    }
  }
};

[[gnu::noinline]] void PlainStep(Plain& s, engine::Xorshift128& rng) {
  for (size_t i = 0; i < s.life.size(); ++i) {
    if (s.life[i] <= 0) continue;
    const float ratio = s.life[i] / s.startLife[i];
    // Age runs from 0 at birth to 1 at death: life 3 of 4 gives ratio 0.75 and age 0.25. A
    // negative ratio counts as fully aged.
    const float age = ratio < 0 ? 1.0f : 1.0f - std::fmin(std::fmax(ratio, 0.0f), 1.0f);
    // Floats near 1e6 are 0.0625 apart, so taking off 1/60 rounds back to 1e6. Life holds its
    // value here, no particle expires, and each step does the full work for all of them.
    const float newLife = std::fmax(s.life[i] - kStep, 0.0f);
    s.velocity[i].y -= 1 * kStep;
    // Nothing below draws from the generator before the next reseed; the call is here for its
    // cost.
    rng.InitState(s.seed[i]);
    s.animatedVelocity[i] = {0, s.rise.Evaluate(age), 0};
    s.animatedColor[i] = s.gradient.Evaluate(age);
    s.animatedSize[i] = s.grow.Evaluate(age);
    // The curve's velocity is added for this move only. Storing the sum in velocity would pile it
    // up step after step, as gravity does.
    const Vector3 v = s.velocity[i] + s.animatedVelocity[i];
    s.position[i] += s.l2r.MultiplyVector(v * kStep);
    s.life[i] = newLife;
  }
  // The loop leaves the generator at the last particle's seed, so it is reseeded from a fresh
  // draw.
  rng.InitState(static_cast<int32_t>(rng.Range(0, 1 << 30)));
}

void BM_ParticleStep_PlainLoop(benchmark::State& state) {
  // Static, because the library may call this function several times while settling on an
  // iteration count; the particles carry on from call to call.
  static Plain plain;
  engine::Xorshift128 rng(5);
  for (auto _ : state) {
    PlainStep(plain, rng);
    benchmark::DoNotOptimize(plain.position.data());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

// Clearing the vectors keeps their capacity, so after the first fill the 40,000 vertices and
// 60,000 indices go in without reallocation.
[[gnu::noinline]] void PlainFill(Plain& s) {
  s.verts.clear();
  s.uvs.clear();
  s.colours.clear();
  s.indices.clear();
  const Color tint{1, 1, 1, 1};
  const float w = 100, h = 100;
  for (size_t i = 0; i < s.life.size(); ++i) {
    const Vector3 at = s.r2l.MultiplyPoint3x4(s.position[i]);
    const float k = s.size[i] * s.animatedSize[i];
    const engine::Matrix4x4 m =
        engine::Matrix4x4::TRS(at, engine::Quaternion::Euler(0, 0, -s.rotation[i]), Vector3(k, k, k));
    const Color32 c(tint * s.color[i] * s.animatedColor[i]);
    // Taken before the four corners are pushed: the second particle has base 4 and indices 4, 5,
    // 6, 6, 7, 4.
    const auto base = static_cast<int32_t>(s.verts.size());
    s.verts.push_back(m.MultiplyPoint3x4({-w / 2, -h / 2, 0}));
    s.verts.push_back(m.MultiplyPoint3x4({-w / 2, h / 2, 0}));
    s.verts.push_back(m.MultiplyPoint3x4({w / 2, h / 2, 0}));
    s.verts.push_back(m.MultiplyPoint3x4({w / 2, -h / 2, 0}));
    // Same corner order as the positions above: bottom left, top left, top right, bottom right.
    s.uvs.insert(s.uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    for (int j = 0; j < 4; ++j) s.colours.push_back(c);
    for (int32_t d : {0, 1, 2, 2, 3, 0}) s.indices.push_back(base + d);
  }
}

void BM_ParticleFill_PlainLoop(benchmark::State& state) {
  // Separate from the step benchmark's arrays and not stepped, so the particles keep their
  // constructor values.
  static Plain plain;
  for (auto _ : state) {
    PlainFill(plain);
    benchmark::DoNotOptimize(plain.indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(BM_ParticleStep_NUIParticle);
BENCHMARK(BM_ParticleStep_PlainLoop);
BENCHMARK(BM_ParticleFill_NUIParticle);
BENCHMARK(BM_ParticleFill_PlainLoop);

}  // namespace
}  // namespace orlith
