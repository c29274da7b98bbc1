// Downloading a 64 MiB package from nginx over loopback to disk: the web-request
// layer pumped once per frame by a Player stepping frames back to back, against the
// anchor, one plain blocking libcurl easy transfer of the same file to disk.
// Compare bytes_per_second (wall clock); run with --benchmark_repetitions=N and
// read the "min" rows on a shared machine.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "platform/engine/assets/package.h"
#include "platform/engine/player.h"
#include "platform/engine/web/web_request.h"
#include "tests/assets/web/nginx_server.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSize = size_t{64} << 20;

// The package on disk, nginx serving it, and where downloads land.
struct Site {
  fs::path dir;
  std::unique_ptr<orlith::test::NginxServer> nginx;
  std::string url;
  std::string out;
  uint64_t size = 0;

  Site() {
    dir = fs::temp_directory_path() / ("orlith-download-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "www");
    {
      // Random bytes do not compress, so the package stays at about 64 MiB.
      std::mt19937_64 random(7);
      std::vector<uint64_t> words(kSize / 8);
      for (auto& w : words) w = random();
      std::ofstream(dir / "src" / "payload.bytes", std::ios::binary)
          .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(kSize));
    }
    std::string error;
    if (!engine::WritePackage((dir / "src").string(), (dir / "www" / "big.respk").string(), 1, &error)) {
      std::fprintf(stderr, "package: %s\n", error.c_str());
      return;
    }
    size = fs::file_size(dir / "www" / "big.respk");
    nginx = std::make_unique<orlith::test::NginxServer>(dir / "www");
    if (nginx->running()) url = nginx->Url("/big.respk");
    out = (dir / "out.respk").string();
  }
  ~Site() {
    nginx.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Site& TheSite() {
  static Site site;
  return site;
}

bool Ready(benchmark::State& state) {
  if (!orlith::test::NginxServer::Installed()) {
    state.SkipWithError("nginx is not installed");
    return false;
  }
  if (TheSite().url.empty()) {
    state.SkipWithError("nginx did not start");
    return false;
  }
  return true;
}

void BM_Download_WebRequestLayer(benchmark::State& state) {
  if (!Ready(state)) return;
  Site& site = TheSite();
  engine::Player player;
  for (auto _ : state) {
    auto request = engine::WebRequest::Get(site.url);
    request->set_downloadHandler(
        std::make_shared<engine::FileHandler>(site.out, engine::FileHandler::Mode::Truncate));
    request->Send();
    int64_t frames = 0;
    while (!request->isDone()) {
      player.Step(0.016f);
      ++frames;
    }
    if (request->error() || fs::file_size(site.out) != site.size) {
      state.SkipWithError("download failed");
      return;
    }
    request->Release();
    state.counters["frames"] = static_cast<double>(frames);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.size));
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_Download_CurlEasyBlocking(benchmark::State& state) {
  if (!Ready(state)) return;
  Site& site = TheSite();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) {
    std::FILE* file = std::fopen(site.out.c_str(), "wb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, site.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(file);
    if (result != CURLE_OK || fs::file_size(site.out) != site.size) {
      state.SkipWithError("download failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.size));
}

auto MinOf = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };

BENCHMARK(BM_Download_WebRequestLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);
BENCHMARK(BM_Download_CurlEasyBlocking)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);

}  // namespace
