// tests/assets/ui/ui_fixture.h
#pragma once
// The asset core's fixture with the canvas side installed: an overlay canvas on a
// 128 x 96 screen, texture packages "tex_red" and "tex_blue" (8 x 8 PNGs), a
// white loading texture, a default texture, a default avatar, a material package "mat_a", a package "plain" without a texture, and "slow", an
// external asset whose download step waits until the test lets it finish (or
// forever, for time-outs). Frames are stepped at 1/32 s.

#include <memory>
#include <string>
#include <vector>

#include "assets/core/asset_manager.h"
#include "assets/core/load_routine.h"
#include "assets/ui/asset_ui_startup.h"
#include "assets/ui/ui_asset_load_anim.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith::test {

inline constexpr float kDt = 1.0f / 32.0f;

inline std::string PngOf(engine::Color32 c, int32_t size = 8) {
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(size, size);
  std::vector<engine::Color32> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), c);
  t->SetPixels32(pixels);
  std::vector<uint8_t> png = t->EncodeToPNG();
  t->DestroyImmediate();
  return std::string(png.begin(), png.end());
}

class UiAssetTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    InstallAssetUi();
    UIAssetLoadAnim::ResetShared();
    canvas::Graphic::set_defaultWhiteTexture(nullptr);
    engine::Screen::SetSize(128, 96);
    Package("builtin/tex_red.respk", {{"tex_red.png", PngOf({255, 0, 0, 255})}});
    Package("builtin/tex_blue.respk", {{"tex_blue.png", PngOf({0, 0, 255, 255})}});
    Package("builtin/mat_a.respk", {{"mat_a.mat", R"({"color":[0,1,0,1]})"}});
    TextPackage("builtin/plain.respk", "plain", "no picture here");
    Write("builtin/Texture/tex_default.png", PngOf({128, 128, 128, 255}));
    Write("builtin/Texture/tex_loading.png", PngOf({255, 255, 255, 255}));
    Write("builtin/Texture/tex_avatar.png", PngOf({0, 128, 0, 255}));
    Tree(R"({"name":"tex_red"},{"name":"tex_blue"},{"name":"mat_a"},{"name":"plain"},)"
         R"({"name":"slow","path":-1,"ver":3,"crc":77,"tag":4096})",
         R"([""])",
         R"(,"defaultTexture":"Texture/tex_default","loadingTexture":"Texture/tex_loading")"
         R"(,"defaultAvatar":"Texture/tex_avatar")");
    InitManager();
    AssetManager::ApplyUrl("http://127.0.0.1:1/", "", "", "");
    AssetManager::DownloadHook() = [this](LoadContext& ctx) -> LoadRoutine {
      ++downloads_;
      while (!release_) co_await NextStep{};
      Package("data/res/slow.respk", {{"slow.png", PngOf({0, 255, 0, 255})}}, 3);
      ctx.bundle = engine::AssetBundle::LoadFromFile(ctx.localPath);
    };
    engine::Ref<engine::GameObject> root = engine::GameObject::Create("canvas");
    root->AddComponent<canvas::RectTransform>();
    canvas_ = root->AddComponent<canvas::Canvas>().Get();
  }

  void TearDown() override {
    // The routine waits on this fixture: drop it before the fixture goes.
    if (engine::Ref<Asset> slow = AssetManager::GetAsset("slow"); slow.Live()) slow->mLoadCoroutine.reset();
    AssetManager::DownloadHook() = nullptr;
    canvas::Graphic::set_defaultWhiteTexture(nullptr);
    UIAssetLoadAnim::ResetShared();
    engine::Time::set_timeScale(1);
    engine::Screen::Reset();
    AssetTest::TearDown();
  }

  // An object under the canvas with a rect of `size` centred on the canvas.
  template <class G>
  G* Make(const std::string& name, engine::Vector2 size = {64, 64}) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    rt->SetParent(canvas_->transform(), false);
    rt->set_sizeDelta(size);
    return go->AddComponent<G>().Get();
  }

  void Frames(int n) { Step(kDt, n); }

  canvas::Canvas* canvas_ = nullptr;
  bool release_ = false;
  int downloads_ = 0;
};

}  // namespace orlith::test
