// The multi-unit widgets' fills beside plain loops writing the same vertices into the
// same kind of buffer:
//   1000 NUIMultiSprite units (one atlas sprite, each unit moved, scaled, turned and
//   tinted), refilled through OnFill, against a loop of Matrix2D::SetTRS per unit and
//   its four corners;
//   an NUIMultiCopy of 100 units over a 40-vertex source, run as the source's fill
//   hands its buffer over, against loops copying the source's lists through one
//   Matrix4x4::TRS per unit.
// The goal is at most 1.5 times the anchor's instructions. Wall clock swings on a
// shared machine; count with callgrind (--toggle-collect on each *Once function,
// divided by its calls): bench/widgets/count_multi_copy.sh. The figures are in
// docs/effect-widgets.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/matrix2d.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/player.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/multi_widgets.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;

struct UnitData {
  Vector3 pos, scale;
  Color color;
  float rotate;
};

UnitData UnitOf(int i) {
  return {Vector3{static_cast<float>(i % 40) * 12 - 240, static_cast<float>(i / 40) * 12 - 150, 0},
          Vector3{1 + static_cast<float>(i % 3) * 0.5f, 1 + static_cast<float>(i % 5) * 0.25f, 1},
          Color{1, static_cast<float>(i % 7) / 7, static_cast<float>(i % 11) / 11, 0.5f + static_cast<float>(i % 2) / 2},
          static_cast<float>((i * 37) % 360)};
}

struct Scene {
  engine::Player player;
  toolkit::Panel* panel = nullptr;
  engine::Ref<toolkit::Atlas> atlas;
  NUIMultiSprite* units = nullptr;   // 1000 units
  NUIMultiSprite* source = nullptr;  // 10 units: 40 vertices
  NUIMultiCopy* copy = nullptr;      // 100 units
  std::vector<UnitData> unitData, copyData;
  toolkit::UIGeometry geometry;

  Scene() {
    InstallWidgets();
    panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
    auto texture = engine::Texture2D::Create(64, 64);
    auto material = engine::Material::Create();
    material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    atlas = toolkit::Atlas::Create("atlas");
    atlas->set_spriteMaterial(material);
    atlas->set_spriteList({{.name = "s", .x = 8, .y = 8, .width = 32, .height = 32}});
    units = Sprites(1000, unitData);
    std::vector<UnitData> sourceData;
    source = Sprites(10, sourceData);
    auto go = engine::GameObject::Create("copy");
    go->transform()->SetParent(panel->transform(), false);
    copy = go->AddComponent<NUIMultiCopy>().Get();
    for (int i = 0; i < 100; ++i) {
      copyData.push_back(UnitOf(i * 3 + 1));
      const UnitData& u = copyData.back();
      copy->AddUnit(u.pos, u.scale, u.color, u.rotate);
    }
    copy->set_copy(source);
    toolkit::Panel::UpdateAll(false);
    // The source's buffer, as its fill leaves it (the copy takes it on the way).
    source->geometry().Clear();
    source->OnFill(source->geometry());
  }

  NUIMultiSprite* Sprites(int n, std::vector<UnitData>& data) {
    auto go = engine::GameObject::Create("units");
    go->transform()->SetParent(panel->transform(), false);
    NUIMultiSprite* w = go->AddComponent<NUIMultiSprite>().Get();
    w->set_width(24);
    w->set_height(16);
    w->set_atlas(atlas);
    for (int i = 0; i < n; ++i) {
      data.push_back(UnitOf(i));
      const UnitData& u = data.back();
      w->AddUnit(u.pos, u.scale, u.color, u.rotate);
    }
    w->SetSprite(0, "s");
    return w;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// ---- 1000 units

[[gnu::noinline]] void UnitsOnce(Scene& s) {
  s.geometry.Clear();
  s.units->OnFill(s.geometry);
  benchmark::DoNotOptimize(s.geometry.verts().data());
}

// The anchor: per unit one SetTRS and four corners, the tint and the sprite's uvs.
[[gnu::noinline]] void UnitsPlainOnce(Scene& s) {
  toolkit::UIGeometry& g = s.geometry;
  g.Clear();
  const engine::Vector4 d = s.units->drawingDimensions();
  const engine::Rect r = s.units->OnGetUV(0);
  const Vector2 uv[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  const Color base{1, 1, 1, 1};
  Matrix2D m;
  for (const UnitData& u : s.unitData) {
    const Color32 c(base * u.color);
    m.SetTRS(u.pos.x, u.pos.y, u.scale.x, u.scale.y, u.rotate);
    const Vector2 p0 = m.MultiplyPoint2x3(d.x, d.y), p1 = m.MultiplyPoint2x3(d.x, d.w);
    const Vector2 p2 = m.MultiplyPoint2x3(d.z, d.w), p3 = m.MultiplyPoint2x3(d.z, d.y);
    g.AddRichVert({p0.x, p0.y, 0}, c, uv[0]);
    g.AddRichVert({p1.x, p1.y, 0}, c, uv[1]);
    g.AddRichVert({p2.x, p2.y, 0}, c, uv[2]);
    g.AddRichVert({p3.x, p3.y, 0}, c, uv[3]);
  }
  g.GenerateQuardIndices(0);
  benchmark::DoNotOptimize(g.verts().data());
}

// ---- the multi copy

[[gnu::noinline]] void CopyOnce(Scene& s) {
  s.source->InvokePostFill(s.source->geometry(), 0, 0);
  benchmark::DoNotOptimize(s.copy->geometry().verts().data());
}

// The anchor: the source's lists copied once per unit through its TRS (clockwise
// turn), colours tinted by the unit, indices re-based.
[[gnu::noinline]] void CopyPlainOnce(Scene& s) {
  const toolkit::UIGeometry& from = s.source->geometry();
  const std::vector<Vector3>& sv = from.verts();
  const std::vector<Vector2>& su = from.uvs();
  const std::vector<Color32>& sc = from.colors();
  const std::vector<int32_t>& si = *from.mIndices;
  toolkit::UIGeometry& g = s.geometry;
  g.Clear();
  std::vector<Vector3>& v = g.verts();
  std::vector<Vector2>& uv = g.uvs();
  std::vector<Color32>& c = g.colors();
  std::vector<int32_t>& ids = *g.mIndices;
  for (const UnitData& u : s.copyData) {
    const engine::Matrix4x4 m = engine::Matrix4x4::TRS(u.pos, engine::Quaternion::Euler(0, 0, -u.rotate), u.scale);
    const auto base = static_cast<int32_t>(v.size());
    for (size_t i = 0; i < sv.size(); ++i) {
      v.push_back(m.MultiplyPoint3x4(sv[i]));
      const Color32 k = sc[i];
      c.emplace_back(Color(k.r / 255.0f * u.color.r, k.g / 255.0f * u.color.g, k.b / 255.0f * u.color.b,
                           k.a / 255.0f * u.color.a));
      uv.push_back(su[i]);
    }
    for (int32_t id : si) ids.push_back(id + base);
  }
  benchmark::DoNotOptimize(v.data());
}

// Both sides of a pair must write the same buffer; a bench that drifts says so.
void ExpectSame(Scene& s, void (*ours)(Scene&), const toolkit::UIGeometry& oursOut, void (*plain)(Scene&)) {
  ours(s);
  const std::vector<Vector3> v = oursOut.verts();
  const std::vector<Color32> c = oursOut.colors();
  const std::vector<int32_t> ids = *oursOut.mIndices;
  plain(s);
  const toolkit::UIGeometry& g = s.geometry;
  bool same = v.size() == g.verts().size() && c == g.colors() && ids == *g.mIndices;
  for (size_t i = 0; same && i < v.size(); ++i) same = (v[i] - g.verts()[i]).sqrMagnitude() < 1e-6f;
  if (!same || v.empty()) {
    std::fprintf(stderr, "the plain loop writes other vertices than the widget (%zu, %zu)\n", v.size(), g.verts().size());
    std::abort();
  }
}

template <void (*Once)(Scene&), int kItems>
void Run(benchmark::State& state) {
  Scene& scene = TheScene();
  static const bool checked = [&] {
    ExpectSame(scene, UnitsOnce, scene.geometry, UnitsPlainOnce);
    ExpectSame(scene, CopyOnce, scene.copy->geometry(), CopyPlainOnce);
    return true;
  }();
  (void)checked;
  for (auto _ : state) Once(scene);
  state.SetItemsProcessed(state.iterations() * kItems);
}

// MULTI_COPY_ITERATIONS fixes the iteration count (for counting under callgrind).
benchmark::internal::Benchmark* Counted(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond);
  if (const char* n = std::getenv("MULTI_COPY_ITERATIONS")) b->Iterations(std::atoll(n));
  return b;
}

const auto* const kUnits = Counted(benchmark::RegisterBenchmark("BM_MultiSprite1000/OnFill", Run<UnitsOnce, 1000>));
const auto* const kUnitsPlain =
    Counted(benchmark::RegisterBenchmark("BM_MultiSprite1000/PlainLoop", Run<UnitsPlainOnce, 1000>));
const auto* const kCopy = Counted(benchmark::RegisterBenchmark("BM_MultiCopy100x40/OnFill", Run<CopyOnce, 100>));
const auto* const kCopyPlain =
    Counted(benchmark::RegisterBenchmark("BM_MultiCopy100x40/PlainLoop", Run<CopyPlainOnce, 100>));

}  // namespace
}  // namespace orlith
