// The scene graph and frame loop beside plain C++ doing the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/template.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

constexpr int kObjects = 10000;

class Counter : public ScriptBehaviour {
  ENGINE_SCRIPT(Counter, ScriptBehaviour)
 public:
  int64_t count = 0;
  float speed = 1;
  Ref<GameObject> target;

 protected:
  void Update() override { count += 1; }
};
ENGINE_DEFINE_TYPE(Counter, "Bench.Counter", "Bench.SceneModule")
ENGINE_REFLECT(Counter) {
  r.Field("speed", &Counter::speed);
  r.Field("target", &Counter::target);
}


// Both frame benchmarks run over one set of objects, so the heap layout (which
// decides most of the cost of touching 10,000 objects) is the same for both.
struct TenThousand {
  Player player;
  std::vector<Ref<Counter>> counters;
  std::vector<ScriptBehaviour*> list;
  TenThousand() {
    for (int i = 0; i < kObjects; ++i) {
      counters.push_back(GameObject::Create()->AddComponent<Counter>());
      list.push_back(counters.back().Get());
    }
    player.Step(0.0f);  // Start runs once
  }
};
std::unique_ptr<TenThousand> gTen;
TenThousand& Ten() {
  if (!gTen) {
    gTen = std::make_unique<TenThousand>();
    // Ends before the statics the Player listens to (registered after them).
    static const bool once = [] { return std::atexit([] { gTen.reset(); }) == 0; }();
    (void)once;
  }
  return *gTen;
}

// One frame of each side, apart and by these names so that count_instructions.sh
// can count exactly one call of each under callgrind.
[[gnu::noinline]] void PlayerFrame(TenThousand& t) { t.player.Step(0.016f); }

// The anchor: a plain loop of virtual calls over the same components, through the
// base class (the class itself is local to this file, so calls through it would
// be resolved at compile time and not be virtual calls at all).
[[gnu::noinline]] void PlainFrame(TenThousand& t) {
  for (ScriptBehaviour* c : t.list) detail::ComponentAccess::Update(*c);
  benchmark::ClobberMemory();
}

// Wall and thread CPU time per frame of the last run of each side; each run
// reports the ratios (ours over the anchor) once the other side has run. On a
// loaded machine the CPU ratio is the steadier one (see count_instructions.sh for
// the steadiest).
struct FrameTimes {
  double wallNs = 0;
  double cpuNs = 0;
};
FrameTimes gPlayer;
FrameTimes gPlain;

double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

template <class F>
void RunFrames(benchmark::State& state, FrameTimes& mine, F&& frame) {
  TenThousand& t = Ten();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuNs();
  for (auto _ : state) frame(t);
  const double cpu = ThreadCpuNs() - cpuStart;
  const double wall = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  const auto frames = static_cast<double>(state.iterations());
  mine = {wall / frames, cpu / frames};
  if (gPlayer.wallNs > 0 && gPlain.wallNs > 0) {
    state.counters["ratio_to_plain"] = gPlayer.wallNs / gPlain.wallNs;
    state.counters["cpu_ratio_to_plain"] = gPlayer.cpuNs / gPlain.cpuNs;
  }
  benchmark::DoNotOptimize(t.counters.front()->count);
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlayerStep_10kUpdating(benchmark::State& state) { RunFrames(state, gPlayer, PlayerFrame); }
BENCHMARK(BM_PlayerStep_10kUpdating);

void BM_PlainVirtualLoop_10kSameObjects(benchmark::State& state) { RunFrames(state, gPlain, PlainFrame); }
BENCHMARK(BM_PlainVirtualLoop_10kSameObjects);
// Once more in the other order, to show the order does not decide.
BENCHMARK(BM_PlayerStep_10kUpdating);

// Liveness test of a handle against reading the same objects through raw pointers.
void BM_RefLive(benchmark::State& state) {
  gTen.reset();
  Player player;
  std::vector<Ref<GameObject>> refs;
  for (int i = 0; i < 1024; ++i) refs.push_back(GameObject::Create());
  for (auto _ : state) {
    int live = 0;
    for (const auto& r : refs) live += r.Live();
    benchmark::DoNotOptimize(live);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RefLive);

void BM_RawPointerRead(benchmark::State& state) {
  Player player;
  std::vector<Ref<GameObject>> refs;
  std::vector<GameObject*> ptrs;
  for (int i = 0; i < 1024; ++i) {
    refs.push_back(GameObject::Create());
    ptrs.push_back(refs.back().Get());
  }
  for (auto _ : state) {
    int set = 0;
    for (GameObject* p : ptrs) set += p->layer() == 0;
    benchmark::DoNotOptimize(set);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RawPointerRead);

// A 100-object template: a root, 9 children, each with 10 grandchildren less one.
Ref<GameObject> MakeTree(bool templ) {
  auto make = [templ](const char* name) { return templ ? GameObject::CreateTemplate(name) : GameObject::Create(name); };
  Ref<GameObject> root = make("root");
  root->AddComponent<Counter>();
  int made = 1;
  for (int i = 0; made < 100; ++i) {
    Ref<GameObject> mid = make("mid");
    mid->transform()->SetParent(root->transform(), false);
    auto c = mid->AddComponent<Counter>();
    c->target = root;
    ++made;
    for (int j = 0; j < 10 && made < 100; ++j, ++made) {
      Ref<GameObject> leaf = make("leaf");
      leaf->transform()->SetParent(mid->transform(), false);
      leaf->transform()->set_localPosition({static_cast<float>(j), 0, 0});
      auto lc = leaf->AddComponent<Counter>();
      lc->speed = static_cast<float>(j);
      lc->target = mid;
    }
  }
  return root;
}

void BM_Instantiate_100ObjectTemplate(benchmark::State& state) {
  Player player;
  Ref<GameObject> tpl = MakeTree(true);
  for (auto _ : state) {
    Ref<GameObject> copy = Instantiate(tpl.Get());
    benchmark::DoNotOptimize(copy.Get());
    state.PauseTiming();
    DestroyImmediate(copy);
    player.Step(0.0f);  // frees the destroyed tree
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Instantiate_100ObjectTemplate);

// The anchor: the same tree built by hand through the scene API.
void BM_BuildSameTreeByHand(benchmark::State& state) {
  Player player;
  for (auto _ : state) {
    Ref<GameObject> tree = MakeTree(false);
    benchmark::DoNotOptimize(tree.Get());
    state.PauseTiming();
    DestroyImmediate(tree);
    player.Step(0.0f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_BuildSameTreeByHand);

}  // namespace
}  // namespace engine
