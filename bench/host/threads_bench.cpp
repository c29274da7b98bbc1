// Script threads, side by side with their anchors in one binary:
// - BM_RunOnMain_WorkerState: a worker state's RunOnMain("return 1") round trip,
//   the main thread draining in a loop; anchor BM_RunOnMain_BareHandOff: a pool
//   thread's blocking hand-off of an empty call, drained the same way (goal: at
//   most 2 times).
// - BM_ReflectCall_CS: CS.Call of a one-argument method; anchor
//   BM_ReflectCall_Bound: the same method bound through the binding layer (report).
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/thread_manager.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "host/script_pack.h"
#include "host/threads/lua/lua_reflect.h"
#include "host/threads/lua_state_thread.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/thread_pool.h"
#include "platform/script/bind.h"
#include "platform/script/loader.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTrips = 1000;  // per run, so the run's own start and collection weigh little

// A running host whose main state has the "dostring" that worker states call.
struct Host {
  fs::path root = fs::temp_directory_path() / ("orlith_threads_bench_" + std::to_string(::getpid()));
  engine::Player player;

  Host() {
    fs::remove_all(root);
    fs::create_directories(root / "src");
    std::ofstream(root / "src/entry.lua")
        << "function dostring(text, name) return assert(loadstring(text, name))() end\n";
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::Application::set_persistentDataPath((root / "data").string());
    engine::Application::set_streamingAssetsPath((root / "builtin").string());
    script::Loader::Install(std::make_unique<script::Loader>());
    orlith::LuaFileLoader::AllowUnsignedScripts(true);
    if (!orlith::PackScriptFolder({(root / "src").string(), (root / "data").string()}).error.empty()) std::abort();
    orlith::ThreadManager::Init();
    orlith::LuaManager::Init();
    player.Step(0.02f);
    player.Step(0.02f);
  }
  ~Host() { fs::remove_all(root); }
};

Host& H() {
  static Host h;
  return h;
}

void BM_RunOnMain_WorkerState(benchmark::State& s) {
  Host& h = H();
  const std::string loop = "for i = 1, " + std::to_string(kTrips) + " do RunOnMain('return 1') end";
  for (auto _ : s) {
    engine::Ref<orlith::LuaStateThread> worker = orlith::LuaStateThread::Run(loop);
    while (worker->status() != orlith::LuaStateThread::kDone) orlith::ThreadManager::DrainQueue();
  }
  (void)h;
  s.SetItemsProcessed(s.iterations() * kTrips);
}
BENCHMARK(BM_RunOnMain_WorkerState)->UseRealTime();

// No target: the main side of one round trip alone ("dostring" of the text, the
// result crossing back), called on the main thread; the part of the round trip that
// is the script's own work.
void BM_RunOnMain_MainSideOnly(benchmark::State& s) {
  H();
  for (auto _ : s) {
    for (int i = 0; i < kTrips; ++i) benchmark::DoNotOptimize(orlith::LuaStateThread::RunOnMain("return 1"));
  }
  s.SetItemsProcessed(s.iterations() * kTrips);
}
BENCHMARK(BM_RunOnMain_MainSideOnly);

void BM_RunOnMain_BareHandOff(benchmark::State& s) {
  H();
  for (auto _ : s) {
    std::atomic<bool> done{false};
    bool queued = engine::ThreadPool::Shared().Submit([&done] {
      for (int i = 0; i < kTrips; ++i) {
        orlith::ThreadManager::RunOnMainThread([](std::span<const engine::Value>) { return engine::Value(); }, {});
      }
      done.store(true);
    });
    if (!queued) s.SkipWithError("the pool refused the run");
    while (queued && !done.load()) orlith::ThreadManager::DrainQueue();
  }
  s.SetItemsProcessed(s.iterations() * kTrips);
}
BENCHMARK(BM_RunOnMain_BareHandOff)->UseRealTime();

class Halver : public engine::Object {
  ENGINE_OBJECT(Halver, engine::Object)

 public:
  double Half(double x) { return x / 2; }
};
ENGINE_DEFINE_TYPE(Halver, "Bench.Threads.Halver", "Bench.Threads")
ENGINE_REFLECT(Halver) { r.Method("Half", &Halver::Half); }

struct ReflectFixture {
  std::shared_ptr<script::LuaState> state = script::LuaState::Create();
  engine::Ref<Halver> halver = engine::New<Halver>();

  ReflectFixture() {
    state->Start();
    lua_State* L = state->L();
    orlith::LuaReflect::Register(L);
    script::Registrar r(L);
    r.BeginModule();
    r.BeginClass<Halver>("Halver");
    r.Function<script::Bind<&Halver::Half>>("Half");
    r.EndClass();
    r.EndModule();
    script::PushObject(L, halver.Get());
    lua_setglobal(L, "halver");
    state->DoString(R"(
      function viaCS(n) local h, s = halver, 0 for i = 1, n do s = s + CS.Call(h, 'Half', i) end return s end
      function bound(n) local h, s = halver, 0 for i = 1, n do s = s + h:Half(i) end return s end
    )");
  }
  void Loop(const char* name) {
    lua_State* L = state->L();
    lua_getglobal(L, name);
    lua_pushnumber(L, kTrips);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
};

ReflectFixture& R() {
  static ReflectFixture f;
  return f;
}

void BM_ReflectCall_CS(benchmark::State& s) {
  for (auto _ : s) R().Loop("viaCS");
  s.SetItemsProcessed(s.iterations() * kTrips);
}
BENCHMARK(BM_ReflectCall_CS);

void BM_ReflectCall_Bound(benchmark::State& s) {
  for (auto _ : s) R().Loop("bound");
  s.SetItemsProcessed(s.iterations() * kTrips);
}
BENCHMARK(BM_ReflectCall_Bound);

}  // namespace
