// The message box's item parser on a text of 64 buttons, each with a style block,
// beside splitting the same text at '|' with std::string_view::find (the anchor:
// the one pass every parser of these items makes). The goal is at most 3 times the
// anchor's time. Measured (release, shared machine): 1.17 us against 0.43 us, about
// 2.7 times; callgrind: about 22 k instructions a parse against 3.1 k (7 times: the
// anchor's memchr reads 32 bytes an instruction, the parser a byte).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "ui/msgbox/msg_items.h"

namespace orlith {
namespace {

std::string SixtyFourButtons() {
  std::string t;
  for (int i = 0; i < 64; ++i) {
    if (i) t += '|';
    t += "{s" + std::to_string(i % 4) + "}Button " + std::to_string(i);
  }
  return t;
}

void BM_MsgItemsParse(benchmark::State& state) {
  const std::string text = SixtyFourButtons();
  size_t sum = 0;
  const auto sink = [&sum](std::string_view item, const MsgStyle* style) {
    sum += item.size() + (style ? static_cast<size_t>(style->Value("s")) : 0);
  };
  for (auto _ : state) {
    ParseMsgItems(text, sink);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_SplitAtBarWithFind(benchmark::State& state) {
  const std::string text = SixtyFourButtons();
  const std::string_view view(text);
  size_t sum = 0;
  for (auto _ : state) {
    for (size_t from = 0;;) {
      const size_t bar = view.find('|', from);
      const std::string_view item = view.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
      sum += item.size();
      benchmark::DoNotOptimize(item.data());
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_MsgItemsParse);
BENCHMARK(BM_SplitAtBarWithFind);

}  // namespace
}  // namespace orlith
