// Applying one texture to 1,000 component fields through asset links: half through
// registered targets (a setter per field), half through three-segment reflective
// paths ("mFaces.0.tex": a list, an index, a field of a plain value held in place).
// The anchor is the same 1,000 writes done directly in C++. BM_Link_Ratios runs all
// three in one loop and reports targets_x and reflect_x: each path's time over the
// direct writes' time for its half. Measured here (release, shared machine): about
// 48 ns an application through a target (targets_x 7), 200 ns through a reflective
// path (reflect_x 23), against 8 ns a direct write.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "assets/links/asset_link.h"
#include "assets/links/asset_link_target.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"

namespace bench {

using engine::Ref;

struct Face {
  ENGINE_PLAIN(Face)
 public:
  Ref<engine::Texture> tex;
};

class Targeted final : public engine::Behaviour {
  ENGINE_OBJECT(Targeted, engine::Behaviour)
 public:
  Ref<engine::Texture> mTex;
};

class Deep final : public engine::Behaviour {
  ENGINE_OBJECT(Deep, engine::Behaviour)
 public:
  std::vector<Face> mFaces{Face{}};
};

ENGINE_REFLECT_PLAIN(Face, "Bench.Face", "Bench") { r.Field("tex", &Face::tex); }
ENGINE_DEFINE_TYPE(Targeted, "Bench.Targeted", "Bench")
ENGINE_REFLECT(Targeted) { r.Field("mTex", &Targeted::mTex); }
ENGINE_DEFINE_TYPE(Deep, "Bench.Deep", "Bench")
ENGINE_REFLECT(Deep) { r.Field("mFaces", &Deep::mFaces); }

namespace {

constexpr int kHalf = 500;

struct Scene {
  engine::Player player;
  Ref<engine::GameObject> go;
  std::vector<Ref<Targeted>> targeted;
  std::vector<Ref<Deep>> deep;
  std::vector<Ref<engine::Object>> fromTargeted, fromDeep;
  Ref<engine::Texture2D> tex;

  Scene() {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::EnsureAssetTypes();
    engine::EnsureRegistered<Targeted, Deep>();
    orlith::AssetLink::SetLinkTarget(std::make_shared<orlith::AssetLinkTarget<Targeted>>(
        "mTex", [](Targeted* t, const orlith::ResWrap& to) { t->mTex = to.Texture(); }));
    go = engine::GameObject::Create("bench");
    tex = engine::Texture2D::Create(1, 1);
    for (int i = 0; i < kHalf; ++i) {
      targeted.push_back(go->AddComponent<Targeted>());
      deep.push_back(go->AddComponent<Deep>());
    }
    fromTargeted.assign(kHalf, nullptr);
    fromDeep.assign(kHalf, nullptr);
  }
  void ApplyTargets() {
    orlith::ResWrap to{Ref<engine::Object>(tex)};
    for (int i = 0; i < kHalf; ++i) orlith::AssetLink::ApplyAsset(targeted[i].Get(), "mTex", fromTargeted[i], to);
  }
  void ApplyReflective() {
    orlith::ResWrap to{Ref<engine::Object>(tex)};
    for (int i = 0; i < kHalf; ++i) orlith::AssetLink::ApplyAsset(deep[i].Get(), "mFaces.0.tex", fromDeep[i], to);
  }
  void DirectTargets() {
    for (int i = 0; i < kHalf; ++i) targeted[i]->mTex = tex;
  }
  void DirectReflective() {
    for (int i = 0; i < kHalf; ++i) deep[i]->mFaces[0].tex = tex;
  }
};

Scene& S() {
  static Scene* scene = new Scene();
  return *scene;
}

void BM_Link_Targets(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) s.ApplyTargets();
  state.SetItemsProcessed(state.iterations() * kHalf);
}

void BM_Link_Reflective(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) s.ApplyReflective();
  state.SetItemsProcessed(state.iterations() * kHalf);
}

void BM_Link_DirectWrites(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) {
    s.DirectTargets();
    s.DirectReflective();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kHalf);
}

void BM_Link_Ratios(benchmark::State& state) {
  Scene& s = S();
  using Clock = std::chrono::steady_clock;
  Clock::duration targets{}, reflective{}, directT{}, directR{};
  auto time = [](Clock::duration& total, auto&& f) {
    auto start = Clock::now();
    f();
    benchmark::ClobberMemory();
    total += Clock::now() - start;
  };
  for (auto _ : state) {
    time(targets, [&] { s.ApplyTargets(); });
    time(reflective, [&] { s.ApplyReflective(); });
    time(directT, [&] { s.DirectTargets(); });
    time(directR, [&] { s.DirectReflective(); });
  }
  auto ratio = [](Clock::duration a, Clock::duration b) {
    return b.count() > 0 ? static_cast<double>(a.count()) / static_cast<double>(b.count()) : 0.0;
  };
  state.counters["targets_x"] = ratio(targets, directT);
  state.counters["reflect_x"] = ratio(reflective, directR);
  state.SetItemsProcessed(state.iterations() * 2 * kHalf);
}

}  // namespace

BENCHMARK(BM_Link_Targets);
BENCHMARK(BM_Link_Reflective);
BENCHMARK(BM_Link_DirectWrites);
BENCHMARK(BM_Link_Ratios);

}  // namespace bench
