// Opening a package of 200 small entries and loading every one, against reading the
// same bytes from an unpacked folder with plain file reads (the anchor).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/util/bench_support.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/text_asset.h"

namespace {

namespace fs = std::filesystem;
// The fixture writes this many files, and both benchmarks scale their item count by it, so the
// reported rate is entries per second.
constexpr int kEntries = 200;

// Holds the data on disk that both benchmarks read. Members initialise in declaration order, so
// root must stay above folder and package, which are built from it.
struct Fixture {
  fs::path root = fs::temp_directory_path() / ("orlith-package-bench-" + std::to_string(std::random_device()()));
  fs::path folder = root / "src";
  std::string package = (root / "bench.respk").string();
  std::vector<fs::path> files;
  std::vector<std::string> names;

  Fixture() {
    fs::create_directories(folder);
    // The fixed seed gives the same sizes and text on each run, which keeps results comparable.
    std::mt19937 rng(7);
    const char* words[] = {"local ", "function ", "return ", "end\n", "self.", "value", " = ", "nil", "if ", "then\n"};
    for (int i = 0; i < kEntries; ++i) {
      std::string text;
      // The remainder is 0 to 1535, so the target is 512 to 2047 bytes. A pass of the loop below
      // adds at most 11 characters, so a text can end up to 10 past its target.
      size_t size = 512 + rng() % 1536;  // 0.5 to 2 KiB of script-like text
      while (text.size() < size) {
        text += words[rng() % std::size(words)];
        text += std::to_string(rng() % 100);
      }
      names.push_back("entry_" + std::to_string(i));
      files.push_back(folder / (names.back() + ".txt"));
      // The temporary stream closes at the end of this statement, so the text is written out
      // before WritePackage reads the folder.
      std::ofstream(files.back(), std::ios::binary) << text;
    }
    std::string error;
    if (!engine::WritePackage(folder.string(), package, 1, &error)) throw std::runtime_error(error);
  }
  ~Fixture() {
    std::error_code ec;
    // The error_code overload is used because an exception leaving a destructor would end the
    // program.
    fs::remove_all(root, ec);
  }
};

// Both benchmarks call this before their loops, so the files are built once, on first use and
// outside the timing.
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_PackageOpenAndLoadAll(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    engine::Ref<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(f.package);
    size_t bytes = 0;
    for (const std::string& name : f.names) bytes += bundle->LoadAsset<engine::TextAsset>(name)->bytes().size();
    benchmark::DoNotOptimize(bytes);
    // Unloading is inside the loop, so its cost is part of the measured time.
    bundle->Unload(true);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_PlainFileReadsAnchor(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    size_t bytes = 0;
    for (const fs::path& p : f.files) {
      std::ifstream in(p, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += text.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

UTIL_BENCHMARK(BM_PackageOpenAndLoadAll);
UTIL_BENCHMARK(BM_PlainFileReadsAnchor);

}  // namespace
