// One character validated by the canvas input filter (byte and width limits on)
// into a field of 10,000 characters, beside Utf16Length of the same text (the
// anchor: the one pass over the text the width rule needs). The goal is at most 1.5
// times the anchor's time. Measured (release, shared machine): 24.3 us against
// 21.8 us and 25.5 against 26.8, about 1.0 to 1.1 times; callgrind: the same 275 k
// instructions a call in Utf16Length, the rules add a few dozen.
#include <benchmark/benchmark.h>

#include <string>

#include "core/utf16.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "ui/input/ui_input_logic.h"
#include "ui/ui_startup.h"

namespace orlith {
namespace {

// 10,000 characters, one in four an ideograph.
std::string Text() {
  std::string t;
  for (int i = 0; i < 2500; ++i) t += "ab\xe4\xb8\xad" "c";
  return t;
}

void BM_InputFilterValidate(benchmark::State& state) {
  engine::Player player;
  EnsureUiTypes();
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("field");
  UIInputLogic* logic = go->AddComponent<UIInputLogic>().Get();
  logic->widthLimit = 1 << 20;
  logic->byteLimit = 1 << 20;
  const std::string text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(logic->Validate(text, 10000, u'x'));
}

void BM_Utf16LengthOfTheText(benchmark::State& state) {
  const std::string text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(Utf16Length(text));
}

BENCHMARK(BM_InputFilterValidate);
BENCHMARK(BM_Utf16LengthOfTheText);

}  // namespace
}  // namespace orlith
