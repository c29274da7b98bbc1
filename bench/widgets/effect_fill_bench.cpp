// The effect widgets' fills beside plain loops writing the same vertices into the
// same kind of buffer (copies of what the widget wrote, so the anchor does no work
// of its own beyond the appends):
//   1000 NUISpriteUV in repeat mode with the window (0, 0, 2, 2), four rectangles each,
//   refilled through OnFill;
//   100 NUIMesh of a coloured 64-vertex mesh (tinted colours, scaled positions, uvs
//   through the window).
// The goal is at most 1.5 times the anchor's instructions. Wall clock swings on a
// shared machine; count with callgrind (--toggle-collect on each *Once function,
// divided by its calls): bench/widgets/count_effect_fill.sh. The figures are in
// docs/effect-widgets.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/panel.h"
#include "widgets/effects/mesh_widgets.h"
#include "widgets/effects/sprite_widgets.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;

// What a widget's fill left in its buffer, to be written again by the plain loop.
struct Written {
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color32> cols;
  std::vector<int32_t> ids;
};

struct Scene {
  engine::Player player;
  toolkit::Panel* panel = nullptr;
  std::vector<toolkit::Widget*> widgets;
  std::vector<Written> written;
  toolkit::UIGeometry geometry;

  Scene() {
    InstallWidgets();
    panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
  }
  template <class W>
  W* Add(int i) {
    auto go = engine::GameObject::Create("w");
    go->transform()->SetParent(panel->transform(), false);
    W* w = go->AddComponent<W>().Get();
    w->set_width(20 + i % 17);
    w->set_height(20 + i % 13);
    widgets.push_back(w);
    return w;
  }
  // Settles the widgets and keeps what each one writes.
  void Record() {
    toolkit::Panel::UpdateAll(false);
    for (toolkit::Widget* w : widgets) {
      geometry.Clear();
      w->OnFill(geometry);
      written.push_back({geometry.verts(), geometry.uvs(), geometry.colors(), *geometry.mIndices});
    }
  }
};

std::unique_ptr<Scene> SpriteUVScene() {
  auto scene = std::make_unique<Scene>();
  auto texture = engine::Texture2D::Create(64, 64);
  auto material = engine::Material::Create();
  material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  engine::Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create("atlas");
  atlas->set_spriteMaterial(material);
  atlas->set_spriteList({{.name = "s", .x = 8, .y = 8, .width = 32, .height = 32}});
  for (int i = 0; i < 1000; ++i) {
    NUISpriteUV* s = scene->Add<NUISpriteUV>(i);
    s->set_atlas(atlas);
    s->set_spriteName("s");
    s->set_wrapMode(engine::TextureWrapMode::Repeat);
    s->set_uvRect({0, 0, 2, 2});
  }
  scene->Record();
  return scene;
}

std::unique_ptr<Scene> MeshScene() {
  auto scene = std::make_unique<Scene>();
  auto texture = engine::Texture2D::Create(64, 64);
  // A ring of 64 corners about the centre with a colour each, as a fan.
  engine::Ref<engine::Mesh> mesh = engine::Mesh::Create("ring");
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<Color32> c;
  std::vector<int32_t> t;
  for (int i = 0; i < 64; ++i) {
    const float a = static_cast<float>(i) * 6.2831855f / 64;
    v.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a), 0.0f);
    uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    c.emplace_back(static_cast<uint8_t>(i * 4), 128, static_cast<uint8_t>(255 - i * 4), 255);
    if (i >= 2) t.insert(t.end(), {0, i - 1, i});
  }
  mesh->set_vertices(v);
  mesh->set_uv(uv);
  mesh->set_colors32(c);
  mesh->set_triangles(t);
  for (int i = 0; i < 100; ++i) {
    NUIMesh* m = scene->Add<NUIMesh>(i);
    m->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    m->set_mesh(mesh);
    m->set_color({1, 0.5f, 1, 1});
    m->set_uvRect({0.25f, 0, 0.5f, 1});
  }
  scene->Record();
  return scene;
}

// One refill of every widget through its own fill; apart, so callgrind can count it.
[[gnu::noinline]] void FillOnce(Scene& scene) {
  for (toolkit::Widget* w : scene.widgets) {
    scene.geometry.Clear();
    w->OnFill(scene.geometry);
  }
  benchmark::DoNotOptimize(scene.geometry.verts().data());
}

// The anchor: the same vertices appended to the same buffer by a plain loop.
[[gnu::noinline]] void PlainOnce(Scene& scene) {
  for (const Written& w : scene.written) {
    scene.geometry.Clear();
    const int32_t base = scene.geometry.currentVertCount();
    for (size_t i = 0; i < w.verts.size(); ++i) scene.geometry.AddRichVert(w.verts[i], w.cols[i], w.uvs[i]);
    for (int32_t id : w.ids) scene.geometry.mIndices->push_back(id + base);
  }
  benchmark::DoNotOptimize(scene.geometry.verts().data());
}

template <std::unique_ptr<Scene> (*Make)(), void (*Once)(Scene&)>
void Run(benchmark::State& state) {
  std::unique_ptr<Scene> scene = Make();
  for (auto _ : state) Once(*scene);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene->widgets.size()));
}

// EFFECT_FILL_ITERATIONS fixes the iteration count (for counting under callgrind).
benchmark::internal::Benchmark* Counted(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond);
  if (const char* n = std::getenv("EFFECT_FILL_ITERATIONS")) b->Iterations(std::atoll(n));
  return b;
}

const auto* const kSpriteFill = Counted(benchmark::RegisterBenchmark("BM_SpriteUVRepeat/OnFill", Run<SpriteUVScene, FillOnce>));
const auto* const kSpritePlain = Counted(benchmark::RegisterBenchmark("BM_SpriteUVRepeat/PlainLoop", Run<SpriteUVScene, PlainOnce>));
const auto* const kMeshFill = Counted(benchmark::RegisterBenchmark("BM_Mesh64/OnFill", Run<MeshScene, FillOnce>));
const auto* const kMeshPlain = Counted(benchmark::RegisterBenchmark("BM_Mesh64/PlainLoop", Run<MeshScene, PlainOnce>));

}  // namespace
}  // namespace orlith
