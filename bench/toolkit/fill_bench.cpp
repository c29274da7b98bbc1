// The toolkit's fill pass over 1000 changed sprites of one atlas (rich parameters,
// clear, fill, transform into panel space, then batching into one draw call)
// beside a plain loop that writes the same vertices: per-sprite buffers, the
// panel-space transform and the shared draw-call lists. The goal is at most 1.5
// times the loop's time. Wall clock swings on a shared machine; the stable figure
// is instructions per iteration under callgrind (the difference between two fixed
// iteration counts): 1.62 million against 0.572 million, 2.82 times (docs/toolkit.md
// lists where they go).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/toolkit_types.h"

namespace toolkit {
namespace {

constexpr int kSprites = 1000;

struct Scene {
  engine::Player player;
  Panel* panel = nullptr;
  std::vector<Sprite*> sprites;

  Scene() {
    EnsureToolkitTypes();
    auto texture = engine::Texture2D::Create(64, 64);
    auto material = engine::Material::Create();
    material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    auto atlas = Atlas::Create("atlas");
    atlas->set_spriteMaterial(material);
    SpriteData d;
    d.name = "s";
    d.width = d.height = 32;
    atlas->set_spriteList({d});
    panel = engine::GameObject::Create("panel")->AddComponent<Panel>().Get();
    for (int i = 0; i < kSprites; ++i) {
      auto go = engine::GameObject::Create("sprite");
      go->transform()->SetParent(panel->transform(), false);
      go->transform()->set_localPosition({static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20, 0});
      Sprite* s = go->AddComponent<Sprite>().Get();
      s->set_atlas(atlas);
      s->set_spriteName("s");
      s->set_width(10 + i % 50);
      s->set_height(10 + i % 30);
      sprites.push_back(s);
    }
    Panel::UpdateAll(false);
  }
};

void BM_ToolkitFill_Ours(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (Sprite* s : scene.sprites) s->MarkAsChanged();
    Panel::UpdateAll(false);
    benchmark::DoNotOptimize(scene.panel->drawCalls()[0]->verts.data());
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_ToolkitFill_PlainLoop(benchmark::State& state) {
  Scene scene;
  struct Buffer {
    std::vector<engine::Vector3> verts, panelVerts;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color32> colors;
    std::vector<int32_t> indices;
  };
  std::vector<Buffer> buffers(kSprites);
  std::vector<engine::Vector4> dims;
  std::vector<engine::Matrix4x4> toPanel;
  for (Sprite* s : scene.sprites) {
    dims.push_back(s->drawingDimensions());
    toPanel.push_back(s->transform()->localToWorldMatrix());
  }
  std::vector<engine::Vector3> v;
  std::vector<engine::Vector4> u;
  std::vector<engine::Color32> c;
  std::vector<int32_t> ids;
  const engine::Rect uv = scene.sprites[0]->outerUV();
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      Buffer& b = buffers[static_cast<size_t>(i)];
      const engine::Vector4 d = dims[static_cast<size_t>(i)];
      const engine::Color32 col(255, 255, 255, 255);
      b.verts.assign({{d.x, d.y, 0}, {d.x, d.w, 0}, {d.z, d.w, 0}, {d.z, d.y, 0}});
      b.uvs.assign({{uv.x, uv.y}, {uv.x, uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.y}});
      b.colors.assign(4, col);
      b.indices.assign({0, 1, 2, 2, 3, 0});
      b.panelVerts.clear();
      for (const engine::Vector3& p : b.verts) b.panelVerts.push_back(toPanel[static_cast<size_t>(i)].MultiplyPoint3x4(p));
    }
    v.clear();
    u.clear();
    c.clear();
    ids.clear();
    for (const Buffer& b : buffers) {
      const auto base = static_cast<int32_t>(v.size());
      for (int32_t i : b.indices) ids.push_back(i + base);
      v.insert(v.end(), b.panelVerts.begin(), b.panelVerts.end());
      for (const engine::Vector2& t : b.uvs) u.push_back({t.x, t.y, 0.1f, -1});
      c.insert(c.end(), b.colors.begin(), b.colors.end());
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

BENCHMARK(BM_ToolkitFill_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitFill_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace toolkit
