// A 1000-character word layout (lines of 20 cells, the built-in font's advances at
// size 32 through its glyph lookup) beside the anchor, a plain loop making the
// same glyph lookups and summing the scaled advances. Report the ratio (the goal:
// at most 1.5 times); callgrind's instructions per layout (the difference of runs
// of 400 and 200 iterations with WORD_BENCH_ITERATIONS, over 200) repeat on a
// shared machine, where wall-clock times swing.
// Measured when it landed (release, a shared machine): 18.3 us against 11.9 us
// (1.54 times); callgrind 190,873 against 124,437 instructions a layout (1.53
// times, just above the goal): the anchor inlines its lookup, the layout calls it
// through its advance function, and keeps each advance for the second pass that
// aligns the lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/engine/font.h"
#include "widgets/effects/word_effect.h"

namespace orlith {
namespace {

std::u32string Text() {
  std::u32string t;
  for (int i = 0; i < 1000; ++i) t.push_back(static_cast<char32_t>(U'a' + i % 26));
  return t;
}

engine::Font* Font() {
  static engine::Ref<engine::Font> font = [] {
    engine::Ref<engine::Font> f = engine::Font::GetBuiltin("Arial.ttf");
    f->RequestCharactersInTexture("abcdefghijklmnopqrstuvwxyz", WordEffect::BASE_SIZE);
    return f;
  }();
  return font.Get();
}

int32_t Advance32(char32_t c) {
  engine::CharacterInfo info;
  return Font()->GetCharacterInfo(c, info, WordEffect::BASE_SIZE) ? info.advance : 0;
}

void BM_WordLayout(benchmark::State& state) {
  const std::u32string text = Text();
  WordLayout layout;
  layout.width = 20 * 24;
  const WordLayout::Advance advance = &Advance32;
  engine::Vector2 size;
  for (auto _ : state) benchmark::DoNotOptimize(layout.Horizontal(text, advance, size));
}

void BM_PlainLookupsAnchor(benchmark::State& state) {
  const std::u32string text = Text();
  for (auto _ : state) {
    float sum = 0;
    for (char32_t c : text) sum += static_cast<float>(int64_t{Advance32(c)} * 24 / 32);
    benchmark::DoNotOptimize(sum);
  }
}

// A fixed iteration count when asked for (instruction counting), else the default.
void Configure(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("WORD_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

BENCHMARK(BM_WordLayout)->Apply(Configure);
BENCHMARK(BM_PlainLookupsAnchor)->Apply(Configure);

}  // namespace
}  // namespace orlith
