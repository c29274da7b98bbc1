// Start-up of the script host to the end of "entry", which requires 200 packed
// modules of about 5 KB each from the data folder's crc/, against the anchor: a bare
// LuaJIT state that loads the same 200 sources, already unpacked in memory, with
// luaL_loadbuffer and runs them. BM_Startup_Host reports unpack_share, the part of
// its time spent unpacking the files (read from disk, unscrambled, inflated), and
// ratio_to_loadbuffer, its median time over the anchor's (the anchor runs first), and
// cpu_ratio_to_loadbuffer, the same of the thread's processor time, which a loaded
// machine disturbs less. BM_Startup_Paired runs one of each per iteration and
// reports the median of the paired ratios, the steadiest wall-clock figure;
// BM_Startup_PairedWithFiles does the same against an anchor that also reads and
// unpacks each module's file, to part the cost of the files from the host's own.
// StartOnce and AnchorOnce stand apart, by those names, so that count_instructions.sh
// can count exactly one run of each under callgrind.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "host/script_pack.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/script/lua.h"
#include "util/io/kfile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kModules = 200;
constexpr size_t kModuleBytes = 5000;

std::string ModuleName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "mods/m%03d", i);
  return name;
}

// A module of plain game-like code: functions over tables, varied constants.
std::string ModuleSource(int i) {
  std::string s = "local M = { name = \"" + ModuleName(i) + "\" }\n";
  for (int f = 0; s.size() < kModuleBytes; ++f) {
    const int k = i * 131 + f * 17;
    s += "function M.f" + std::to_string(f) + "(a, b)\n"
         "  local t = {}\n"
         "  for i = 1, (a or 3) do t[i] = i * " + std::to_string(k % 97 + 1) + " + (b or " + std::to_string(k % 13) +
         ") end\n"
         "  if #t > " + std::to_string(k % 7 + 2) + " then return t[1] + t[#t] else return " + std::to_string(k) +
         " end\n"
         "end\n";
  }
  s += "return M\n";
  return s;
}

struct Fixture {
  fs::path root;
  std::vector<std::string> sources;
  std::vector<std::string> keys;

  Fixture() {
    root = fs::temp_directory_path() / ("orlith_startup_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (int i = 1; i <= kModules; ++i) {
      sources.push_back(ModuleSource(i));
      fs::create_directories(root / "src/mods");
      std::ofstream(root / "src" / (ModuleName(i) + ".lua"), std::ios::binary) << sources.back();
      keys.push_back(orlith::ScriptKey(ModuleName(i)));
    }
    std::ofstream(root / "src/entry.lua") << "for i = 1, " << kModules
                                           << " do require(string.format('mods/m%03d', i)) end\n";
    orlith::PackScriptsResult r = orlith::PackScriptFolder({(root / "src").string(), (root / "data").string()});
    if (!r.error.empty()) std::fprintf(stderr, "pack failed: %s\n", r.error.c_str());
    engine::Application::set_persistentDataPath((root / "data").string());
    engine::Application::set_streamingAssetsPath((root / "builtin").string());
    orlith::LuaFileLoader::AllowUnsignedScripts(true);  // packed unsigned, as in development
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
  }
  ~Fixture() { fs::remove_all(root); }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// Reading and unpacking every module file, as the loader's first step does.
void UnpackAll(const Fixture& f) {
  const std::string crc = orlith::LuaConst::luaResDir();
  for (const std::string& key : f.keys) {
    auto packed = zorv::io::KFile::ReadFile(crc + key);
    benchmark::DoNotOptimize(orlith::UnpackScript(*packed));
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double gAnchorMedianNs = 0;
double gAnchorCpuMedianNs = 0;

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// One start of the host to the end of "entry"; false when it did not start.
[[gnu::noinline]] bool StartOnce() {
  engine::Player player;
  orlith::LuaManager::Init();
  player.Step(0.02f);
  player.Step(0.02f);  // the start routine runs "entry" here
  return orlith::LuaManager::isStart();
}

// Each module's source, from `source(i)`, loaded and run in a bare state and stored in
// package.loaded; the error text when one fails.
template <class Source>
std::string LoadInBareState(Source&& source) {
  std::string error;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  for (int i = 0; i < kModules; ++i) {
    const std::string name = ModuleName(i + 1);
    std::optional<std::string_view> src = source(i, error);
    if (!src) break;
    if (luaL_loadbuffer(L, src->data(), src->size(), name.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      error = lua_tostring(L, -1);
      break;
    }
    lua_setfield(L, -2, name.c_str());
  }
  lua_close(L);
  return error;
}

// The same sources through a bare state.
[[gnu::noinline]] std::string AnchorOnce(const Fixture& f) {
  return LoadInBareState([&](int i, std::string&) -> std::optional<std::string_view> {
    return f.sources[static_cast<size_t>(i)];
  });
}

// The anchor with the host's first loading step in front of each module: the packed
// file read from crc/ and unpacked. Not the anchor of the goal: it shows how much of
// the host's distance to the anchor is reading files (including what the reads cost
// the parser in caches), and how much is the host's own.
[[gnu::noinline]] std::string FilesAnchorOnce(const Fixture& f) {
  const std::string crc = orlith::LuaConst::luaResDir();
  std::string src;
  return LoadInBareState([&](int i, std::string& error) -> std::optional<std::string_view> {
    auto packed = zorv::io::KFile::ReadFile(crc + f.keys[static_cast<size_t>(i)]);
    auto source = packed ? orlith::UnpackScriptInPlace(*packed) : std::nullopt;
    if (!source) {
      error = "cannot unpack " + ModuleName(i + 1);
      return std::nullopt;
    }
    src.assign(reinterpret_cast<const char*>(source->data()), source->size());
    return src;
  });
}

void BM_Startup_LoadBufferAnchor(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<double> ns, cpu;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadCpuNs();
    if (std::string error = AnchorOnce(f); !error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    cpu.push_back(ThreadCpuNs() - cpuStart);
    ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  gAnchorMedianNs = Median(ns);
  gAnchorCpuMedianNs = Median(cpu);
}
BENCHMARK(BM_Startup_LoadBufferAnchor)->Unit(benchmark::kMillisecond);

void BM_Startup_Host(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<double> ns, cpu;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadCpuNs();
    if (!StartOnce()) state.SkipWithError("the host did not start");
    cpu.push_back(ThreadCpuNs() - cpuStart);
    ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  double total = 0;
  for (double v : ns) total += v;
  // The unpacking part, timed on its own over the same files.
  const int rounds = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) UnpackAll(f);
  double unpackNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
  state.counters["unpack_share"] = unpackNs / (total / static_cast<double>(ns.size()));
  if (gAnchorMedianNs > 0) state.counters["ratio_to_loadbuffer"] = Median(ns) / gAnchorMedianNs;
  if (gAnchorCpuMedianNs > 0) state.counters["cpu_ratio_to_loadbuffer"] = Median(cpu) / gAnchorCpuMedianNs;
}
BENCHMARK(BM_Startup_Host)->Unit(benchmark::kMillisecond);

// The two side by side in each iteration, so that a machine whose load drifts
// during the run weighs on both alike: the median of the per-iteration ratios.
void BM_Startup_Paired(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadCpuNs();
    if (std::string error = AnchorOnce(f); !error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto middle = std::chrono::steady_clock::now();
    double cpuMiddle = ThreadCpuNs();
    if (!StartOnce()) state.SkipWithError("the host did not start");
    double anchorNs = std::chrono::duration<double, std::nano>(middle - start).count();
    double hostNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - middle).count();
    wall.push_back(hostNs / anchorNs);
    cpu.push_back((ThreadCpuNs() - cpuMiddle) / (cpuMiddle - cpuStart));
  }
  state.counters["ratio_to_loadbuffer"] = Median(wall);
  state.counters["cpu_ratio_to_loadbuffer"] = Median(cpu);
}
BENCHMARK(BM_Startup_Paired)->Unit(benchmark::kMillisecond);

// The host against the anchor that also reads the files, paired as above.
void BM_Startup_PairedWithFiles(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<double> cpu;
  for (auto _ : state) {
    double cpuStart = ThreadCpuNs();
    if (std::string error = FilesAnchorOnce(f); !error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    double cpuMiddle = ThreadCpuNs();
    if (!StartOnce()) state.SkipWithError("the host did not start");
    cpu.push_back((ThreadCpuNs() - cpuMiddle) / (cpuMiddle - cpuStart));
  }
  state.counters["cpu_ratio_to_files_anchor"] = Median(cpu);
}
BENCHMARK(BM_Startup_PairedWithFiles)->Unit(benchmark::kMillisecond);

void BM_UnpackAll(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) UnpackAll(f);
}
BENCHMARK(BM_UnpackAll)->Unit(benchmark::kMillisecond);

}  // namespace
