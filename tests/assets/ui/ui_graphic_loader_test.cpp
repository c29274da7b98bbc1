// The canvas graphic loader on frames of 1/32 s: loads and cross-fades, the
// delayed loading animation, materials, time-outs, the mesh modifier, and the
// start-up setting that swaps the default white texture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/links/asset_link.h"
#include "assets/ui/ui_graphic_loader.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/raw_image.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "tests/assets/ui/ui_fixture.h"

namespace orlith::test {

// A graphic kind that takes no material of its own.
class NoMaterialGraphic final : public canvas::MaskableGraphic {
  ENGINE_OBJECT(NoMaterialGraphic, canvas::MaskableGraphic)
 public:
  void set_material(engine::Ref<engine::Material>) override { throw engine::NotImplementedError(); }
};
ENGINE_DEFINE_TYPE(NoMaterialGraphic, "Test.AssetUi.NoMaterialGraphic", "Test.Assets")

namespace {

using engine::Ref;

class UIGraphicLoaderTest : public UiAssetTest {
 protected:
  void SetUp() override {
    UiAssetTest::SetUp();
    engine::EnsureRegistered<NoMaterialGraphic>();
    raw_ = Make<canvas::RawImage>("picture");
    loader_ = raw_->gameObject()->AddComponent<UIGraphicLoader>().Get();
  }
  // The alpha of the first vertex the picture's renderer drew last.
  int DrawnAlpha() const {
    const engine::Mesh* mesh = raw_->canvasRenderer()->mesh();
    if (!mesh || mesh->colors32().empty()) return -1;
    return mesh->colors32()[0].a;
  }
  std::string Shown() const { return raw_->texture().Live() ? raw_->texture()->name() : "<none>"; }
  bool Spinning() const { return raw_->transform()->Find("asset_loader_anim") != nullptr; }
  // Shows tex_red at full alpha, as a finished synchronous load leaves it.
  void ShowRed() {
    loader_->async = false;
    loader_->Load("tex_red");
    Frames(2);
    ASSERT_EQ(Shown(), "tex_red");
    ASSERT_FALSE(loader_->enabled());
  }

  canvas::RawImage* raw_ = nullptr;
  UIGraphicLoader* loader_ = nullptr;
};

TEST_F(UIGraphicLoaderTest, WakingDisablesItAndLoadsTheSceneNames) {
  EXPECT_FALSE(loader_->enabled());
  EXPECT_EQ(loader_->target(), raw_);
  Ref<engine::Scene> scene = engine::SceneManager::GetActiveScene();
  ASSERT_TRUE(engine::LoadSceneText(R"({"objects": [{"name": "from_scene", "components": [
      {"type": "RectTransform"}, {"type": "RawImage"},
      {"type": "UIGraphicLoader", "fields": {"mAssetName": "tex_blue", "mMatName": "mat_a", "showDefault": true,
                                             "showLoading": true, "smoothly": true, "async": false}}]}]})",
                                    "loaders", *scene));
  Ref<engine::GameObject> go = engine::GameObject::Find("from_scene");
  ASSERT_TRUE(go.Live());
  Ref<canvas::RawImage> raw = go->GetComponent<canvas::RawImage>();
  Ref<UIGraphicLoader> loader = go->GetComponent<UIGraphicLoader>();
  ASSERT_TRUE(loader.Live());
  EXPECT_TRUE(loader->showDefault && loader->showLoading && loader->smoothly);
  EXPECT_EQ(raw->texture()->name(), "tex_blue");
  EXPECT_EQ(raw->material()->name(), "mat_a");
}

TEST_F(UIGraphicLoaderTest, WithoutAGraphicLoadWarnsAndDoesNothing) {
  Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  Ref<UIGraphicLoader> loader = bare->AddComponent<UIGraphicLoader>();
  loader->Load("tex_red");
  loader->LoadMaterial("mat_a");
  EXPECT_EQ(CountLogged("no Graphic in the UIGraphicLoader["), 2);
  EXPECT_FALSE(loader->asset());
  EXPECT_EQ(loader->processMsg(), "");
  EXPECT_FALSE(loader->isDone());
  EXPECT_EQ(loader->process(), 0);
}

TEST_F(UIGraphicLoaderTest, LoadOfTheSameNameAsksAgainAndChangesNothing) {
  ShowRed();
  Asset* red = loader_->asset();
  const int uses = red->useCount();
  loader_->mRes = nullptr;
  loader_->Load("tex_red");
  EXPECT_EQ(loader_->asset(), red);
  EXPECT_EQ(red->useCount(), uses);
  EXPECT_TRUE(AssetLink::IsForceApply(loader_->mRes)) << "every Load sets the force marker";
  EXPECT_EQ(Shown(), "tex_red");
  EXPECT_TRUE(loader_->isSuccess());
}

TEST_F(UIGraphicLoaderTest, SynchronousLoadShowsAtOnceWithoutAFade) {
  loader_->smoothly = true;
  ShowRed();
  loader_->Load("tex_blue");
  EXPECT_EQ(Shown(), "tex_blue");
  Frames(1);
  EXPECT_EQ(DrawnAlpha(), 255);
  EXPECT_FALSE(loader_->enabled());
}

TEST_F(UIGraphicLoaderTest, WithoutSmoothlyAReplacementClearsAtOnceAndShowsOnCompletion) {
  ShowRed();
  loader_->async = true;
  loader_->Load("slow");
  EXPECT_EQ(Shown(), "<none>");
  Frames(3);
  EXPECT_EQ(Shown(), "<none>");
  release_ = true;
  Frames(3);
  EXPECT_EQ(Shown(), "slow");
  EXPECT_TRUE(loader_->isSuccess());
}

TEST_F(UIGraphicLoaderTest, SmoothReplacementFadesOutThenInOnUnscaledTime) {
  loader_->smoothly = true;
  ShowRed();
  engine::Time::set_timeScale(0.25f);  // fades ignore the time scale
  loader_->async = true;
  loader_->Load("slow");
  EXPECT_TRUE(loader_->enabled());
  EXPECT_EQ(loader_->mFadeValue, 1.0f);
  // Out at 5 per second: steps of 5/32, exact in binary; the byte is truncated and
  // never wraps below 0.
  const float outFades[] = {27 / 32.f, 22 / 32.f, 17 / 32.f, 12 / 32.f, 7 / 32.f, 2 / 32.f, -3 / 32.f};
  for (float fade : outFades) {
    Frames(1);
    SCOPED_TRACE(fade);
    EXPECT_EQ(loader_->mFadeValue, fade);
    EXPECT_EQ(Shown(), "tex_red") << "the old picture stays while it fades";
    EXPECT_EQ(DrawnAlpha(), fade > 0 ? static_cast<int>(255 * fade) : 0);
  }
  Frames(1);
  EXPECT_EQ(loader_->mFadeValue, 0.0f);
  EXPECT_FALSE(loader_->enabled());
  EXPECT_EQ(Shown(), "<none>") << "applied only when the fade reaches 0";

  release_ = true;
  int frames = 0;
  while (!loader_->isDone() && frames < 10) {
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(loader_->isDone());
  EXPECT_EQ(Shown(), "slow");
  // In at 3.33 per second from 0 (the frame that completed it may have taken the
  // first step); within one float step of the running sum.
  float expected = 0;
  int steps = 0;
  if (loader_->mFadeValue > 0) {
    expected += 3.33f * kDt;
    steps = 1;
  }
  EXPECT_NEAR(loader_->mFadeValue, expected, 1e-6f);
  while (loader_->mFadeValue < 1 && steps < 20) {
    Frames(1);
    expected += 3.33f * kDt;
    ++steps;
    SCOPED_TRACE(steps);
    EXPECT_NEAR(loader_->mFadeValue, expected, 1e-6f);
    if (loader_->mFadeValue < 1) {
      EXPECT_EQ(DrawnAlpha(), static_cast<int>(255 * loader_->mFadeValue));
    }
  }
  EXPECT_EQ(steps, 10) << "about 0.3 s from nothing";
  EXPECT_TRUE(loader_->enabled());
  Frames(1);
  EXPECT_EQ(loader_->mFadeValue, 1.0f);
  EXPECT_FALSE(loader_->enabled());
  Frames(1);
  EXPECT_EQ(DrawnAlpha(), 255);
}

TEST_F(UIGraphicLoaderTest, SmoothDisposeFadesOnlyAShownPictureOnAnActiveObject) {
  loader_->smoothly = true;
  ShowRed();
  raw_->gameObject()->SetActive(false);
  loader_->async = true;
  loader_->Load("slow");
  EXPECT_EQ(loader_->mFadeValue, 0.0f) << "nothing to fade on an inactive object";
  EXPECT_FALSE(loader_->enabled());
  raw_->gameObject()->SetActive(true);
  loader_->Load("tex_blue");
  EXPECT_EQ(loader_->mFadeValue, 1.0f) << "a shown picture fades from full";
  EXPECT_TRUE(loader_->enabled());
}

TEST_F(UIGraphicLoaderTest, SpinnerStartsAfterHalfASecondOfScaledTimeOnly) {
  struct Case {
    float timeScale;
    int framesToSpin;  // frames of 1/32 s until 0.5 s of scaled time have passed
  };
  const Case cases[] = {{1, 16}, {2, 8}, {0.5f, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeScale);
    TearDown();
    SetUp();
    engine::Time::set_timeScale(c.timeScale);
    loader_->showLoading = true;
    loader_->async = true;
    loader_->Load("slow");
    Frames(c.framesToSpin - 1);
    EXPECT_FALSE(Spinning());
    Frames(1);
    EXPECT_TRUE(Spinning()) << "the delayed call fires although the loader is disabled";
    EXPECT_FALSE(loader_->enabled());
    engine::Time::set_timeScale(1);
  }
}

TEST_F(UIGraphicLoaderTest, LoadDoneSoonerNeverShowsTheSpinner) {
  loader_->showLoading = true;
  loader_->async = true;
  loader_->Load("slow");
  Frames(5);
  release_ = true;
  Frames(40);
  EXPECT_TRUE(loader_->isDone());
  EXPECT_FALSE(Spinning());
}

TEST_F(UIGraphicLoaderTest, ANewRequestCancelsThePendingStartButDisposeDoesNot) {
  loader_->showLoading = true;
  loader_->async = true;
  loader_->Load("slow");
  Frames(8);
  loader_->Load("");  // dispose: the pending start stays and finds no asset
  EXPECT_TRUE(loader_->IsInvoking("AddLoadingAnim"));
  Frames(2);
  loader_->Load("slow");  // at 10 frames: rescheduled for frame 26
  Frames(6);
  EXPECT_FALSE(Spinning()) << "the first schedule was cancelled";
  Frames(9);
  EXPECT_FALSE(Spinning());
  Frames(1);
  EXPECT_TRUE(Spinning());
}

TEST_F(UIGraphicLoaderTest, TimedOutLoadEndsTheSpinnerAndNeverSucceeds) {
  AssetManager::TIME_OUT() = 1;
  loader_->showLoading = true;
  loader_->async = true;
  int told = 0;
  loader_->onAssetLoad = AssetLoader::OnAssetLoad([&](AssetLoader*, Asset*) { ++told; });
  loader_->Load("slow");
  Frames(20);
  EXPECT_TRUE(Spinning());
  int frames = 0;
  while (Spinning() && frames < 200) {
    Frames(1);
    ++frames;
  }
  EXPECT_FALSE(Spinning()) << "the spinner ends once the load is done by time-out";
  EXPECT_TRUE(loader_->isTimeOut());
  EXPECT_TRUE(loader_->isDone());
  EXPECT_FALSE(loader_->isSuccess());
  EXPECT_EQ(told, 0) << "a timed-out load is never completed";
  EXPECT_EQ(Shown(), "<none>");
}

TEST_F(UIGraphicLoaderTest, AssetWithoutTextureShowsTheDefaultOnlyWhenAsked) {
  for (bool showDefault : {false, true}) {
    SCOPED_TRACE(showDefault);
    loader_->showDefault = showDefault;
    loader_->Load("plain");
    EXPECT_TRUE(loader_->isDone());
    EXPECT_FALSE(loader_->isSuccess());
    Ref<engine::Texture> expected = showDefault ? Ref<engine::Texture>(AssetManager::defaultTexture()) : nullptr;
    EXPECT_EQ(loader_->texture(), expected);
    EXPECT_EQ(loader_->GetAsset<engine::Texture>(), expected);
    EXPECT_EQ(raw_->texture(), expected);
    loader_->Load("");
  }
}

TEST_F(UIGraphicLoaderTest, MaterialIsClearedOnlyWhenItIsTheLoadersOwn) {
  loader_->LoadMaterial("mat_a");
  EXPECT_EQ(raw_->material()->name(), "mat_a");
  EXPECT_EQ(loader_->material()->name(), "mat_a");
  loader_->Dispose();
  EXPECT_EQ(raw_->material(), raw_->defaultMaterial()) << "its own material goes with it";

  loader_->LoadMaterial("mat_a");
  Ref<engine::Material> theirs = engine::Material::Create();
  theirs->set_name("theirs");
  raw_->set_material(theirs);
  loader_->Dispose();
  EXPECT_EQ(raw_->material(), theirs) << "a material of another name stays";
  Ref<engine::Material> unnamed = engine::Material::Create();
  raw_->set_material(unnamed);
  loader_->SetMaterial();  // no material name: nothing of the loader's is on it
  EXPECT_EQ(raw_->material(), unnamed);

  auto* plain = Make<NoMaterialGraphic>("no_material");
  Ref<UIGraphicLoader> other = plain->gameObject()->AddComponent<UIGraphicLoader>();
  other->LoadMaterial("mat_a");  // the kind refuses: left as it is, nothing thrown
  EXPECT_EQ(plain->material(), plain->defaultMaterial());
  EXPECT_TRUE(other->matAsset());
}

TEST_F(UIGraphicLoaderTest, ModifierTruncatesAlphaOnlyWhileFading) {
  struct Case {
    bool enabled;
    float fade;
    int alpha;
  };
  const Case cases[] = {
      {true, 0.5f, 100}, {true, 0.999f, 199}, {true, -0.1f, 0}, {true, 1.0f, 200}, {false, 0.5f, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.fade);
    loader_->set_enabled(c.enabled);
    loader_->mFadeValue = c.fade;
    canvas::VertexHelper vh;
    vh.AddVert({0, 0, 0}, engine::Color32(1, 2, 3, 200), {0, 0, 0, 0});
    vh.AddVert({1, 0, 0}, engine::Color32(1, 2, 3, 200), {0, 0, 0, 0});
    loader_->ModifyMesh(vh);
    Ref<engine::Mesh> mesh = engine::Mesh::Create("m");
    vh.FillMesh(*mesh);
    for (const canvas::UIVertex& v : vh.vertices()) EXPECT_EQ(v.color.a, c.alpha);
    mesh->set_colors32({engine::Color32(1, 2, 3, 200)});
    loader_->ModifyMesh(*mesh);
    EXPECT_EQ(mesh->colors32()[0].a, c.alpha) << "the mesh form does the same";
  }
}

TEST_F(UIGraphicLoaderTest, GraphicSettingSwapsTheDefaultWhiteForBlackAndLeaves) {
  Ref<UIGraphicSetting> setting = raw_->gameObject()->AddComponent<UIGraphicSetting>();
  EXPECT_EQ(canvas::Graphic::defaultWhiteTexture(), Ref<engine::Texture>(engine::Texture2D::blackTexture()));
  EXPECT_EQ(raw_->mainTexture(), Ref<engine::Texture>(engine::Texture2D::blackTexture()))
      << "graphics without a texture draw it";
  Frames(1);
  EXPECT_FALSE(setting.Live());
}

}  // namespace
}  // namespace orlith::test
