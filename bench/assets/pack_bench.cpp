// Placing the rectangles of a texture-pack rebuild: our free-rectangle list
// (best-area fit over maximal rectangles) against a next-fit shelf packer written
// here (the anchor). 500 seeded rectangles, mostly 8-64 px with a tail to 512,
// largest area first as the rebuild feeds them, into 2048 pages with padding 1.
// Counters: placements per second, pages used, share of the used pages covered.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "assets/packing/rect_space.h"

namespace {

constexpr int32_t kPage = 2048;
constexpr int32_t kPadding = 1;

struct Size {
  int32_t w, h;
};

const std::vector<Size>& Requests() {
  static const std::vector<Size> sizes = [] {
    std::mt19937 rng(22);
    std::uniform_int_distribution<int32_t> small(8, 64), large(65, 512);
    std::bernoulli_distribution tail(0.08);
    std::vector<Size> out;
    for (int i = 0; i < 500; ++i) {
      auto side = [&] { return tail(rng) ? large(rng) : small(rng); };
      out.push_back({side(), side()});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](Size a, Size b) { return int64_t{a.w} * a.h > int64_t{b.w} * b.h; });
    return out;
  }();
  return sizes;
}

double Coverage(int pages) {
  int64_t area = 0;
  for (Size s : Requests()) area += int64_t{s.w} * s.h;
  return pages ? static_cast<double>(area) / (static_cast<double>(pages) * kPage * kPage) : 0.0;
}

// Ours: each request goes to the first page that takes it; a page is added when none does.
int PackOurs(std::vector<std::unique_ptr<orlith::RectSpace>>& pages) {
  size_t used = 0;
  for (Size s : Requests()) {
    const int32_t w = s.w + kPadding, h = s.h + kPadding;
    bool placed = false;
    for (size_t p = 0; p < used && !placed; ++p) {
      if (auto c = pages[p]->Find(w, h, false)) {
        pages[p]->Allocation(c->rect);
        placed = true;
      }
    }
    if (!placed) {
      if (used == pages.size()) pages.push_back(std::make_unique<orlith::RectSpace>());
      orlith::RectSpace& page = *pages[used++];
      page.Reset(kPage, kPage);
      page.Allocation(page.Find(w, h, false)->rect);
    }
  }
  return static_cast<int>(used);
}

// The anchor: rows left to right, a new row when the width runs out, a new page
// when the height does.
int PackShelf() {
  int pages = 1;
  int32_t x = 0, y = 0, row = 0;
  for (Size s : Requests()) {
    const int32_t w = s.w + kPadding, h = s.h + kPadding;
    if (x + w > kPage) {
      y += row;
      x = 0;
      row = 0;
    }
    if (y + h > kPage) {
      ++pages;
      x = y = row = 0;
    }
    x += w;
    row = std::max(row, h);
  }
  return pages;
}

void BM_Pack_Ours(benchmark::State& state) {
  std::vector<std::unique_ptr<orlith::RectSpace>> pages;
  int used = 0;
  for (auto _ : state) {
    used = PackOurs(pages);
    benchmark::DoNotOptimize(used);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Requests().size()));
  state.counters["pages"] = used;
  state.counters["coverage"] = Coverage(used);
}

void BM_Pack_Shelf(benchmark::State& state) {
  int used = 0;
  for (auto _ : state) {
    used = PackShelf();
    benchmark::DoNotOptimize(used);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Requests().size()));
  state.counters["pages"] = used;
  state.counters["coverage"] = Coverage(used);
}

BENCHMARK(BM_Pack_Ours);
BENCHMARK(BM_Pack_Shelf);

}  // namespace
