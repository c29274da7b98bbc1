// One fill of the battle overview strip over a full 57 x 13 grid (741 squares, all
// occupied, two unit classes) beside a plain loop that writes 741 quads of the same
// corners, uvs and colours into vectors of its own. The goal is at most 1.5 times
// the loop. Wall clock swings on a shared machine; the stable figure is instructions
// per iteration under callgrind (bench/game/count_instructions.sh): 198.6 thousand
// against the loop's 154.6 thousand, 1.28 times (release; wall, medians of 5: 25.0 us
// against 16.7 us).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/battle/bu_map.h"
#include "game/battle/bu_map_strategy.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/ui_geometry.h"
#include "tests/game/battle_atlas.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr int kColumns = 57, kRows = 13, kCells = kColumns * kRows;

// The strip, its map and atlas; one Player may live at a time, so one scene serves.
struct Scene {
  Scene() {
    toolkit::EnsureToolkitTypes();
    engine::EnsureRegistered<BU_Map, BU_MapStrategy>();
    made = test::MakeBattleAtlas(4, 4, [](int, int) { return engine::Color::white; },
                                 {test::AtlasSprite("cell", 0, 4, 4)});
    map = engine::GameObject::Create("map")->AddComponent<BU_Map>();
    cells = std::make_shared<std::vector<int32_t>>(kCells);
    for (int i = 0; i < kCells; ++i) (*cells)[static_cast<size_t>(i)] = 1 + i % 2;
    map->combatUnits = script::ArrayView<int32_t>{std::span<int32_t>(*cells), cells};
    strip = engine::GameObject::Create("strip")->AddComponent<BU_MapStrategy>();
    strip->set_width(570);
    strip->set_height(130);
    strip->set_atlas(made.atlas);
    strip->map = map;
    strip->space = 0.8f;
    strip->colors = {engine::Color::red, engine::Color::green};
  }
  engine::Player player;  // the list pools
  test::BattleAtlas made;
  engine::Ref<BU_Map> map;
  std::shared_ptr<std::vector<int32_t>> cells;
  engine::Ref<BU_MapStrategy> strip;
  toolkit::UIGeometry geometry;
};
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Each side's work of one iteration is one function (callgrind's --toggle-collect
// counts it alone); the lists live across runs, so only the first call grows them.
[[gnu::noinline]] void StripFill(BU_MapStrategy& strip, toolkit::UIGeometry& geometry) {
  geometry.Clear();
  strip.OnFill(geometry);
}

void BM_StripFill_57x13(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    StripFill(*scene.strip, scene.geometry);
    benchmark::DoNotOptimize(scene.geometry.mIndices->data());
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

// The anchor: the squares of the same grid, two triangles each, into plain vectors.
struct PlainLists {
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color32> colours;
  std::vector<int32_t> indices;
};

[[gnu::noinline]] void PlainFill(PlainLists& lists, std::span<const int32_t> cells) {
  auto& [verts, uvs, colours, indices] = lists;
  verts.clear();
  uvs.clear();
  colours.clear();
  indices.clear();
  const Color32 palette[] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
  for (size_t i = 0; i < cells.size(); ++i) {
    const float x = static_cast<float>(i / kRows) * 10 + 1, y = static_cast<float>(i % kRows) * 10 + 1;
    const auto base = static_cast<int32_t>(verts.size());
    verts.emplace_back(x, y, 0);
    verts.emplace_back(x, y + 8, 0);
    verts.emplace_back(x + 8, y + 8, 0);
    verts.emplace_back(x + 8, y, 0);
    uvs.emplace_back(0, 0);
    uvs.emplace_back(0, 1);
    uvs.emplace_back(1, 1);
    uvs.emplace_back(1, 0);
    for (int k = 0; k < 4; ++k) colours.push_back(palette[cells[i] - 1]);
    for (int32_t d : {0, 1, 2, 2, 3, 0}) indices.push_back(base + d);
  }
}

void BM_PlainLoop_741Quads(benchmark::State& state) {
  static PlainLists lists;
  const std::vector<int32_t>& cells = *TheScene().cells;
  for (auto _ : state) {
    PlainFill(lists, cells);
    benchmark::DoNotOptimize(lists.indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

BENCHMARK(BM_StripFill_57x13);
BENCHMARK(BM_PlainLoop_741Quads);

}  // namespace
}  // namespace orlith
