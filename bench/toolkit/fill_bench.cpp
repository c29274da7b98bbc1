// The toolkit's fill pass beside its anchor, Dear ImGui filling the same quads into
// a draw list every frame (`AddImageQuad` with a colour per quad; `AddText` for the
// text row), and a floor, a plain loop writing the same vertices: per-sprite
// buffers, the panel-space transform and the shared draw-call lists. Rows: 1000
// changed sprites of one atlas refilled and batched into one draw call (goal: at
// most the anchor's wall time and 1.5 times the loop's instructions); the same
// panel with nothing changed (goal: a twentieth of the anchor's frame); 200 labels
// of 20 glyphs laid out and filled (goal: at most 1.5 times `AddText`). The
// "allocs" counter is per frame (goal: none). Figures: docs/toolkit.md, and
// bench/util/count_ui_instructions.sh for instructions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/util/alloc_counter.h"
#include "bench/util/imgui_anchor.h"
#include "bench/util/measured_frame.h"

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/font.h"
#include "platform/toolkit/label.h"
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

// Argument: 1 every sprite changes each frame, 0 none does.
void BM_ToolkitFill_Ours(benchmark::State& state) {
  Scene scene;
  const bool change = state.range(0) != 0;
  for (int warm = 0; warm < 3; ++warm) {
    for (Sprite* s : scene.sprites) s->MarkAsChanged();
    Panel::UpdateAll(false);
  }
  auto frame = [&] {
    if (change) {
      for (Sprite* s : scene.sprites) s->MarkAsChanged();
    }
    Panel::UpdateAll(false);
    benchmark::DoNotOptimize(scene.panel->drawCalls()[0]->verts.data());
  };
  frame();
  const int64_t before = orlith::test::Allocations();
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  orlith::bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * kSprites);
}

// 10 of the 1000 sprites (every 100th) change each frame: a retained toolkit pays
// for what changed, so this frame is set against the anchor's whole one.
void BM_ToolkitFill_OursFew(benchmark::State& state) {
  Scene scene;
  constexpr size_t kEvery = kSprites / 10;
  auto frame = [&] {
    for (size_t i = 0; i < scene.sprites.size(); i += kEvery) scene.sprites[i]->MarkAsChanged();
    Panel::UpdateAll(false);
    benchmark::DoNotOptimize(scene.panel->drawCalls()[0]->verts.data());
  };
  for (int warm = 0; warm < 3; ++warm) frame();
  const int64_t before = orlith::test::Allocations();
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  orlith::bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * 10);
}

// The anchor's frame: each sprite's corners in panel space, one quad with its colour.
void BM_ToolkitFill_ImGui(benchmark::State& state) {
  Scene scene;
  orlith::bench::ImGuiAnchor imgui;
  struct Quad {
    ImVec2 p[4];
  };
  std::vector<Quad> quads;
  for (Sprite* s : scene.sprites) {
    const engine::Vector4 d = s->drawingDimensions();
    const engine::Matrix4x4 m = s->transform()->localToWorldMatrix();
    Quad q;
    const engine::Vector3 corners[4] = {{d.x, d.y, 0}, {d.z, d.y, 0}, {d.z, d.w, 0}, {d.x, d.w, 0}};
    for (int i = 0; i < 4; ++i) {
      const engine::Vector3 p = m.MultiplyPoint3x4(corners[i]);
      q.p[i] = ImVec2(p.x, p.y);
    }
    quads.push_back(q);
  }
  const engine::Rect uv = scene.sprites[0]->outerUV();
  const ImVec2 uv0(uv.x, uv.y), uv1(uv.xMax(), uv.y), uv2(uv.xMax(), uv.yMax()), uv3(uv.x, uv.yMax());
  auto frame = [&] {
    ImDrawList& list = imgui.BeginFrame();
    for (const Quad& q : quads) {
      list.AddImageQuad(imgui.kTexture, q.p[0], q.p[1], q.p[2], q.p[3], uv0, uv1, uv2, uv3,
                        IM_COL32(255, 255, 255, 255));
    }
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  };
  frame();  // the list's storage grows once
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  state.SetItemsProcessed(state.iterations() * kSprites);
}

constexpr int kLabels = 200;
// 20 glyphs each; two texts swapped every frame so every label lays out again.
const char* const kTexts[2] = {"Gold 12345 Wood 6789", "Iron 98765 Food 4321"};

void BM_ToolkitText_Ours(benchmark::State& state) {
  engine::Player player;
  EnsureToolkitTypes();
  engine::Ref<engine::Font> font = engine::Font::GetBuiltin("Arial.ttf");
  Panel* panel = engine::GameObject::Create("panel")->AddComponent<Panel>().Get();
  std::vector<Label*> labels;
  for (int i = 0; i < kLabels; ++i) {
    auto go = engine::GameObject::Create("label");
    go->transform()->SetParent(panel->transform(), false);
    go->transform()->set_localPosition({static_cast<float>(i % 5) * 250, static_cast<float>(i / 5) * 24, 0});
    Label* l = go->AddComponent<Label>().Get();
    l->set_trueTypeFont(font);
    l->set_width(240);
    l->set_height(24);  // room for the line: no shrinking
    l->set_text(kTexts[0]);
    labels.push_back(l);
  }
  int frame = 0;
  auto step = [&] {
    ++frame;
    for (Label* l : labels) l->set_text(kTexts[frame % 2]);
    Panel::UpdateAll(false);
    benchmark::DoNotOptimize(panel->drawCalls()[0]->verts.data());
  };
  // Each frame swaps the text, the measured ones too.
  for (int warm = 0; warm < 3; ++warm) step();
  const int64_t before = orlith::test::Allocations();
  for (auto _ : state) orlith::bench::MeasuredFrame(step);
  orlith::bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_ToolkitText_ImGui(benchmark::State& state) {
  orlith::bench::ImGuiAnchor imgui;
  int frame = 0;
  auto step = [&] {
    ++frame;
    ImDrawList& list = imgui.BeginFrame();
    for (int i = 0; i < kLabels; ++i) {
      list.AddText(imgui.font(), 16.0f, ImVec2(static_cast<float>(i % 5) * 250, static_cast<float>(i / 5) * 24),
                   IM_COL32(255, 255, 255, 255), kTexts[frame % 2]);
    }
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  };
  step();  // the list's storage grows once
  for (auto _ : state) orlith::bench::MeasuredFrame(step);
  state.SetItemsProcessed(state.iterations() * kLabels);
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
  auto frame = [&] {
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
  };
  frame();  // every list grows once
  for (auto _ : state) orlith::bench::MeasuredFrame(frame);
  state.SetItemsProcessed(state.iterations() * kSprites);
}

BENCHMARK(BM_ToolkitFill_Ours)->ArgName("changed")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitFill_OursFew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitFill_ImGui)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitFill_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitText_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitText_ImGui)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace toolkit
