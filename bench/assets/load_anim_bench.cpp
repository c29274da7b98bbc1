// 100 loading spinners rebuilding their meshes (mask quad and 8 dots: 36 vertices,
// the ring's colours once per frame) beside the anchor, 100 sliced canvas images
// (nine quads: the same 36 vertices) rebuilt the same way. Report the ratio; the
// allocations counter is per frame after the first (the goal is none).
// Measured when it landed (release, a shared machine, three runs): 162 to 168 us
// against 143 to 159 us CPU, 1.05 to 1.13 times the images; no allocation per frame
// for the spinners (the sliced images make 7 per image).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/util/alloc_counter.h"
#include "assets/core/asset_interfaces.h"
#include "assets/ui/asset_ui_startup.h"
#include "assets/ui/ui_asset_load_anim.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"

namespace orlith {

// Work that never ends.
class Forever final : public engine::Object, public IProgress {
  ENGINE_OBJECT(Forever, engine::Object)
 public:
  float process() const override { return 0; }
  bool isDone() const override { return false; }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }
  void set_processMsg(std::string) override {}
};
ENGINE_DEFINE_TYPE(Forever, "Bench.Forever", "Bench")

namespace {

constexpr int kGraphics = 100;

struct Scene {
  engine::Player player;
  engine::Ref<Forever> source;
  std::vector<canvas::Graphic*> graphics;

  explicit Scene(bool spinners) {
    EnsureAssetUiTypes();
    engine::EnsureRegistered<Forever>();
    UIAssetLoadAnim::ResetShared();
    source = engine::New<Forever>();
    auto texture = engine::Texture2D::Create(32, 32);
    auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 32, 32), {0.5f, 0.5f}, 100, {8, 8, 8, 8});
    auto root = engine::GameObject::Create("canvas");
    auto* rootRt = root->AddComponent<canvas::RectTransform>().Get();
    root->AddComponent<canvas::Canvas>();
    for (int i = 0; i < kGraphics; ++i) {
      auto go = engine::GameObject::Create("graphic");
      auto* rt = go->AddComponent<canvas::RectTransform>().Get();
      rt->SetParent(rootRt, false);
      rt->set_sizeDelta({64, 64});
      rt->set_anchoredPosition({static_cast<float>(i % 10) * 70, static_cast<float>(i / 10) * 70});
      if (spinners) {
        auto anim = go->AddComponent<UIAssetLoadAnim>();
        anim->mLoader = engine::Ref<engine::Object>(source);
        graphics.push_back(anim.Get());
      } else {
        auto image = go->AddComponent<canvas::Image>();
        image->set_sprite(sprite);
        image->set_type(canvas::Image::Type::Sliced);
        graphics.push_back(image.Get());
      }
    }
    canvas::Canvas::ForceUpdateCanvases();
  }
  ~Scene() {
    engine::DestroyImmediate(source.Get());
    UIAssetLoadAnim::ResetShared();
  }

  void Rebuild() {
    UIAssetLoadAnim::_LastFrame = -1;  // a new frame: the ring's colours again
    for (canvas::Graphic* g : graphics) g->SetVerticesDirty();
    canvas::Canvas::ForceUpdateCanvases();
  }
};

void Run(benchmark::State& state, bool spinners) {
  Scene scene(spinners);
  scene.Rebuild();  // the first frame may grow buffers
  if (scene.graphics.front()->canvasRenderer()->mesh()->vertexCount() != 36) {
    state.SkipWithError("expected 36 vertices per graphic");
    return;
  }
  bench::RunFramesCountingAllocations(state, [&] { scene.Rebuild(); });
  state.SetItemsProcessed(state.iterations() * kGraphics);
}

void BM_LoadAnim_Spinners(benchmark::State& state) { Run(state, true); }
void BM_LoadAnim_SlicedImages(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_LoadAnim_Spinners)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAnim_SlicedImages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlith
