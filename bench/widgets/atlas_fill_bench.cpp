// The toolkit's fill pass over 1000 changed sprites, drawn through a component
// atlas's toolkit face (every slot passes to the component: record lookup through
// its name index, material, pixel size, the change count along the replacement
// chain) beside the same sprites on a run-time toolkit atlas, the anchor. The goal
// is at most 1.1 times the anchor's instructions per sprite. Wall clock swings on a
// shared machine; under callgrind (--toggle-collect on FillOnce, divided by its
// calls) a refill costs 1.691 million instructions through the face against 1.644
// million, 1.03 times (1.14 before lists of up to 8 records were scanned instead of
// hashed).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/sprites.h"
#include "widgets/assets/nui_atlas.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

constexpr int kSprites = 1000;

struct Scene {
  engine::Player player;
  toolkit::Panel* panel = nullptr;
  std::vector<toolkit::Sprite*> sprites;
  engine::Ref<toolkit::Atlas> runtime;
  engine::Ref<engine::GameObject> holder;

  explicit Scene(bool component) {
    EnsureWidgetTypes();
    auto texture = engine::Texture2D::Create(64, 64);
    auto material = engine::Material::Create();
    material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    std::vector<toolkit::SpriteData> records;
    for (const char* name : {"bg", "frame", "s", "icon"}) records.push_back({.name = name, .width = 32, .height = 32});
    engine::Ref<toolkit::Atlas> atlas;
    if (component) {
      holder = engine::GameObject::Create("atlas");
      NUIAtlas* a = holder->AddComponent<NUIAtlas>().Get();
      a->set_spriteMaterial(material);
      a->set_spriteList(records);
      atlas = a->face();
    } else {
      runtime = toolkit::Atlas::Create("atlas");
      runtime->set_spriteMaterial(material);
      runtime->set_spriteList(records);
      atlas = runtime;
    }
    panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
    for (int i = 0; i < kSprites; ++i) {
      auto go = engine::GameObject::Create("sprite");
      go->transform()->SetParent(panel->transform(), false);
      go->transform()->set_localPosition({static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20, 0});
      toolkit::Sprite* s = go->AddComponent<toolkit::Sprite>().Get();
      s->set_atlas(atlas);
      s->set_spriteName("s");
      s->set_width(10 + i % 50);
      s->set_height(10 + i % 30);
      sprites.push_back(s);
    }
    toolkit::Panel::UpdateAll(false);
  }
};

// One refill of every sprite; apart, so callgrind can count it alone
// (--toggle-collect on this function).
[[gnu::noinline]] void FillOnce(Scene& scene) {
  for (toolkit::Sprite* s : scene.sprites) s->MarkAsChanged();
  toolkit::Panel::UpdateAll(false);
  benchmark::DoNotOptimize(scene.panel->drawCalls()[0]->verts.data());
}

void Fill(benchmark::State& state, bool component) {
  Scene scene(component);
  for (auto _ : state) FillOnce(scene);
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_AtlasFill_ComponentFace(benchmark::State& state) { Fill(state, true); }
void BM_AtlasFill_RuntimeAtlas(benchmark::State& state) { Fill(state, false); }

BENCHMARK(BM_AtlasFill_ComponentFace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtlasFill_RuntimeAtlas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlith
