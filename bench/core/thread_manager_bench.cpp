// Hand-off throughput: 8 producer threads queue calls for the main thread while it
// drains, against the usual anchor, a mutex-guarded vector of std::function that the
// consumer swaps out and runs. Both move the same number of calls through one lock
// and run them on the consuming thread; items/s is the figure to compare.
#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/thread_manager.h"

namespace orlith {
namespace {

constexpr int kProducers = 8;
constexpr int kPerProducer = 2000;
constexpr int kTotal = kProducers * kPerProducer;

// Producer threads kept for the whole run; each round they push kPerProducer items
// through `push` while the benchmark thread consumes with `drain`.
class Producers {
 public:
  explicit Producers(std::function<void()> push) : push_(std::move(push)), start_(kProducers + 1) {
    for (int i = 0; i < kProducers; ++i) {
      threads_.emplace_back([this] {
        for (;;) {
          start_.arrive_and_wait();
          if (stop_.load(std::memory_order_acquire)) return;
          for (int k = 0; k < kPerProducer; ++k) push_();
        }
      });
    }
  }
  ~Producers() {
    stop_.store(true, std::memory_order_release);
    start_.arrive_and_wait();
    for (auto& t : threads_) t.join();
  }
  void Round() { start_.arrive_and_wait(); }

 private:
  std::function<void()> push_;
  std::barrier<> start_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

void BM_HandOff_ThreadManager(benchmark::State& state) {
  ThreadManager::Reset();
  int ran = 0;  // touched by the draining thread only
  const ThreadManager::Delegate call = [&ran](std::span<const engine::Value>) {
    ++ran;
    return engine::Value();
  };
  Producers producers([&call] { benchmark::DoNotOptimize(ThreadManager::AddTask(call, {})); });
  for (auto _ : state) {
    ran = 0;
    producers.Round();
    while (ran < kTotal) ThreadManager::DrainQueue();
  }
  state.SetItemsProcessed(state.iterations() * kTotal);
  ThreadManager::Reset();
}

struct SwapQueue {
  std::mutex lock;
  std::vector<std::function<void()>> items;
  std::vector<std::function<void()>> spare;

  void Push(std::function<void()> f) {
    std::lock_guard<std::mutex> guard(lock);
    items.push_back(std::move(f));
  }
  void Drain() {
    {
      std::lock_guard<std::mutex> guard(lock);
      items.swap(spare);
    }
    for (auto& f : spare) f();
    spare.clear();
  }
};

void BM_HandOff_MutexVectorSwap(benchmark::State& state) {
  SwapQueue queue;
  int ran = 0;
  Producers producers([&] { queue.Push([&ran] { ++ran; }); });
  for (auto _ : state) {
    ran = 0;
    producers.Round();
    while (ran < kTotal) queue.Drain();
  }
  state.SetItemsProcessed(state.iterations() * kTotal);
}

BENCHMARK(BM_HandOff_ThreadManager)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOff_MutexVectorSwap)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlith
