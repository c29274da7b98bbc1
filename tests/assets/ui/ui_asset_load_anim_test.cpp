// The loading animation: creation and reuse, its mesh (mask quad, ring, scale,
// colour ramp), its fade on the renderer and its removal, and a source destroyed
// under it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assets/ui/ui_asset_load_anim.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/raw_image.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/time.h"
#include "tests/assets/ui/ui_fixture.h"

namespace orlith::test {

// Progress the test sets by hand.
class HandProgress final : public engine::Object, public IProgress {
  ENGINE_OBJECT(HandProgress, engine::Object)
 public:
  // The one switch of this source: it moves process from 0 to 1 and isDone with it, with no
  // partial progress between.
  bool done = false;
  float process() const override { return done ? 1.0f : 0.0f; }
  bool isDone() const override { return done; }
  // Never times out, so a test ends the wait only by setting done or destroying the object.
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }
  void set_processMsg(std::string) override {}
};
ENGINE_DEFINE_TYPE(HandProgress, "Test.AssetUi.HandProgress", "Test.Assets")

namespace {

using engine::Ref;

class UIAssetLoadAnimTest : public UiAssetTest {
 protected:
  void SetUp() override {
    UiAssetTest::SetUp();
    engine::EnsureRegistered<HandProgress>();
    progress_ = engine::New<HandProgress>();
  }
  void TearDown() override {
    // A test may already have destroyed the source, so it is destroyed here only while it is live.
    if (progress_.Live()) engine::DestroyImmediate(progress_.Get());
    UiAssetTest::TearDown();
  }
  // Starts an animation on a fresh target of the given size, which replaces target_. The mesh
  // helpers are used after a frame has been stepped, when the mesh has been built.
  Ref<UIAssetLoadAnim> Spin(engine::Vector2 size, bool mask = true) {
    target_ = Make<canvas::RawImage>("target", size);
    return UIAssetLoadAnim::Creat(target_, progress_.Get(), mask);
  }
  static const engine::Mesh& MeshOf(UIAssetLoadAnim& anim) { return *anim.canvasRenderer()->mesh(); }
  // The factor A that the vertex alphas are expected to carry: a renderer alpha of 35/32 with a
  // colour alpha of 0.5 gives 0.546875.
  static float DrawnAlpha(UIAssetLoadAnim& anim) { return anim.canvasRenderer()->GetAlpha() * anim.color().a; }
  static void ExpectAt(const engine::Mesh& mesh, int index, engine::Vector2 at) {
    SCOPED_TRACE(index);
    // at() throws on a mesh with too few vertices, so the test fails there and does not read past
    // the end.
    const engine::Vector3 v = mesh.vertices().at(static_cast<size_t>(index));
    EXPECT_NEAR(v.x, at.x, 1e-4f);
    EXPECT_NEAR(v.y, at.y, 1e-4f);
  }
  static void ExpectUv(const engine::Mesh& mesh, int index, engine::Vector2 uv) {
    SCOPED_TRACE(index);
    const engine::Vector4 got = mesh.GetUVs(0).at(static_cast<size_t>(index));
    EXPECT_EQ(got.x, uv.x);
    EXPECT_EQ(got.y, uv.y);
  }
  // The byte of `alpha` x A, within the rounding of the colour conversion.
  static void ExpectAlpha(const engine::Mesh& mesh, int index, float alpha, float a) {
    SCOPED_TRACE(index);
    // With alpha 0.33 and A = 0.546875 the product times 255 is about 46.02, so byte 46 passes.
    // The tolerance is half a byte step plus a little for float error, and min covers an A above
    // 1.
    EXPECT_NEAR(mesh.colors32().at(static_cast<size_t>(index)).a, std::min(alpha * a, 1.0f) * 255.0f, 0.51f);
  }

  Ref<HandProgress> progress_;
  canvas::RawImage* target_ = nullptr;
};

TEST_F(UIAssetLoadAnimTest, CreatRefusesWhatItCannotWaitForAndReusesAnAnimation) {
  target_ = Make<canvas::RawImage>("target");
  // A live engine object that does not implement IProgress, which separates the wrong kind of
  // source from a null one.
  Ref<engine::Object> notProgress = Ref<engine::Object>(engine::Material::Create());
  EXPECT_FALSE(UIAssetLoadAnim::Creat(static_cast<engine::GameObject*>(nullptr), progress_.Get()).Live());
  EXPECT_FALSE(UIAssetLoadAnim::Creat(target_, nullptr).Live());
  EXPECT_FALSE(UIAssetLoadAnim::Creat(target_, notProgress.Get()).Live());
  progress_->done = true;
  EXPECT_FALSE(UIAssetLoadAnim::Creat(target_, progress_.Get()).Live());
  // One count covers the three refusals that had a target, since a leftover child from any of them
  // would still be there.
  EXPECT_EQ(target_->transform()->childCount(), 0) << "nothing made";
  progress_->done = false;

  Ref<UIAssetLoadAnim> anim = UIAssetLoadAnim::Creat(target_, progress_.Get(), false);
  ASSERT_TRUE(anim.Live());
  EXPECT_EQ(anim->gameObject()->name(), "asset_loader_anim");
  EXPECT_EQ(anim->transform()->parent(), target_->transform());
  EXPECT_EQ(anim->hideFlags(), engine::HideFlags::HideAndDontSave);
  EXPECT_FALSE(anim->raycastTarget());
  EXPECT_FALSE(anim->showMask);
  EXPECT_EQ(anim->mAplha, 0.0f);
  EXPECT_EQ(anim->source(), static_cast<IProgress*>(progress_.Get()));
  // Three frames bring the fade to 15/32, away from its starting 0, so a reuse that restarted it
  // would show.
  Frames(3);
  const float fade = anim->mAplha;
  EXPECT_GT(fade, 0.0f);
  Ref<HandProgress> second = engine::New<HandProgress>();
  EXPECT_EQ(UIAssetLoadAnim::Creat(target_->gameObject(), second.Get(), true), anim) << "reused";
  EXPECT_EQ(anim->mAplha, fade) << "keeping its fade";
  EXPECT_TRUE(anim->showMask);
  EXPECT_EQ(anim->source(), static_cast<IProgress*>(second.Get()));
  EXPECT_EQ(target_->transform()->childCount(), 1);
  // TearDown destroys only progress_, so this second source is removed here.
  engine::DestroyImmediate(second.Get());
}

TEST_F(UIAssetLoadAnimTest, MeshHasTheMaskQuadAndARingOfDots) {
  for (bool mask : {true, false}) {
    SCOPED_TRACE(mask);
    // Each round gets a fresh fixture. The test framework's own SetUp and TearDown bracket the
    // loop, so the calls stay paired.
    TearDown();
    SetUp();
    Ref<UIAssetLoadAnim> anim = Spin({300, 300}, mask);
    Frames(1);
    const engine::Mesh& mesh = MeshOf(*anim);
    // The mask quad takes vertices 0 to 3 when present, which moves the ring's first vertex to 4.
    const int first = mask ? 4 : 0;
    ASSERT_EQ(mesh.vertexCount(), first + 32);
    // Six indices per quad: eight dots give 48, and the mask makes it 54.
    EXPECT_EQ(mesh.triangles().size(), static_cast<size_t>(mask ? 9 * 6 : 8 * 6));
    const float a = DrawnAlpha(*anim);
    if (mask) {
      const engine::Vector2 corners[] = {{-150, -150}, {-150, 150}, {150, 150}, {150, -150}};
      for (int k = 0; k < 4; ++k) {
        ExpectAt(mesh, k, corners[k]);
        ExpectAlpha(mesh, k, 0.33f, a);
        ExpectUv(mesh, k, UIAssetLoadAnim::_BgUV[k]);
      }
      EXPECT_EQ(std::vector<int32_t>(mesh.triangles().begin(), mesh.triangles().begin() + 6),
                (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    }
    // Dot 0 at scale 1 (300 x 300 is clamped to 1).
    const engine::Vector2 dot0[] = {{-10, -8}, {-26, -8}, {-26, 8}, {-10, 8}};
    // These corners put the centre of dot 0 at (-18, 0) with a side of 16, so the ring has radius
    // 18, the height expected of dot 2 below.
    for (int k = 0; k < 4; ++k) {
      ExpectAt(mesh, first + k, dot0[k]);
      ExpectUv(mesh, first + k, UIAssetLoadAnim::_UV[k]);
    }
    // Dot 2 (a quarter turn on) sits above the centre.
    const engine::Vector3 c = (mesh.vertices()[first + 8] + mesh.vertices()[first + 10]) * 0.5f;
    // Vertices 8 and 10 are opposite corners of dot 2, so half their sum is its centre however the
    // quad is turned.
    EXPECT_NEAR(c.x, 0, 1e-4f);
    EXPECT_NEAR(c.y, 18, 1e-4f);
    // The ring's indices follow the mask's six, and the first one must include the vertex offset:
    // 4 with the mask, 0 without.
    EXPECT_EQ(mesh.triangles()[mask ? 6 : 0], first);
  }
}

TEST_F(UIAssetLoadAnimTest, RingScalesWithTheShorterSide) {
  struct Case {
    engine::Vector2 size;
    float scale;
  };
  // The scale is the shorter side over 100, at most 1: 50 gives 0.5, 40 gives 0.4 and 300 is
  // capped. A side of 0 collapses each dot to the centre, yet the 32 vertices are still expected.
  const Case cases[] = {{{50, 200}, 0.5f}, {{300, 300}, 1.0f}, {{100, 40}, 0.4f}, {{0, 80}, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    TearDown();
    SetUp();
    Ref<UIAssetLoadAnim> anim = Spin(c.size, false);
    Frames(1);
    const engine::Mesh& mesh = MeshOf(*anim);
    ASSERT_EQ(mesh.vertexCount(), 32);
    ExpectAt(mesh, 0, engine::Vector2{-10, -8} * c.scale);
    ExpectAt(mesh, 2, engine::Vector2{-26, 8} * c.scale);
  }
}

TEST_F(UIAssetLoadAnimTest, LeadingDotFollowsRealTimeWithTheColourRamp) {
  engine::Time::set_timeScale(0);  // real time only
  Ref<UIAssetLoadAnim> anim = Spin({300, 300}, false);
  Frames(16);  // 0.5 s of real time
  ASSERT_DOUBLE_EQ(engine::Time::realtimeSinceStartup(), 0.5);
  const engine::Mesh& mesh = MeshOf(*anim);
  const float a = DrawnAlpha(*anim);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Dot 4 gets t = 0 and alpha 0.8, dot 3 gets 1/8 and 0.725, and dot 5 gets 7/8 and 0.275.
    // Adding 8 keeps the left side of % positive, as a negative one would give a negative
    // remainder for dots after 4.
    const float t = static_cast<float>((4 + 8 - i) % 8) / 8.0f;
    const float alpha = 0.8f + (0.2f - 0.8f) * t;
    for (int k = 0; k < 4; ++k) ExpectAlpha(mesh, i * 4 + k, alpha, a);
  }
  EXPECT_EQ(mesh.colors32()[16].a, mesh.colors32()[19].a) << "dot 4 leads, one colour for its corners";
  // Vertex 12 starts dot 3, the one just behind the leader.
  EXPECT_GT(mesh.colors32()[16].a, mesh.colors32()[12].a);
}

TEST_F(UIAssetLoadAnimTest, SharedRingIsRefreshedOncePerFrameForEveryAnimation) {
  Ref<UIAssetLoadAnim> anim = Spin({100, 100}, false);
  Frames(1);
  // Copied by value, because the mesh is rebuilt before the comparison.
  const engine::Color32 before = MeshOf(*anim).colors32()[0];
  // Within the same frame a changed setting does not reach the shared colours.
  UIAssetLoadAnim::colorFrom = {1, 0, 0, 0.8f};
  UIAssetLoadAnim::colorTo = {1, 0, 0, 0.2f};
  // Forces a rebuild within the same frame, so unchanged colours prove that the shared ring was
  // kept and not merely that the mesh was stale.
  anim->SetVerticesDirty();
  canvas::Canvas::ForceUpdateCanvases();
  EXPECT_EQ(MeshOf(*anim).colors32()[0], before);
  Frames(1);
  EXPECT_EQ(MeshOf(*anim).colors32()[0].g, 0) << "the next frame takes it";
  // A new dot count rebuilds the ring.
  UIAssetLoadAnim::dotNum = 4;
  Frames(1);
  EXPECT_EQ(MeshOf(*anim).vertexCount(), 16);
  // With four dots one step is a quarter turn clockwise, which takes dot 0's first corner (-10,
  // -8) to (-8, 10).
  ExpectAt(MeshOf(*anim), 4, engine::Vector2{-8, 10});  // dot 1 a quarter turn on, rotated by 0
}

TEST_F(UIAssetLoadAnimTest, FadesTheRendererInAndOutThenDestroysItsObject) {
  Ref<UIAssetLoadAnim> anim = Spin({100, 100});
  // Held separately so that the loop below can tell whether the object, and with it the renderer,
  // may still be read.
  Ref<engine::GameObject> go(anim->gameObject());
  canvas::CanvasRenderer* renderer = anim->canvasRenderer();
  // In at 5 per second; at 1 or more it stops before setting the alpha, which is
  // left one step past 1.
  for (int i = 1; i <= 7; ++i) {
    Frames(1);
    SCOPED_TRACE(i);
    // Exact comparison works because each value is a multiple of 1/32, which a float holds
    // exactly. The sixth step gives 30/32, still below 1, so a seventh follows.
    EXPECT_EQ(renderer->GetAlpha(), 5.0f / 32.0f * i);
  }
  EXPECT_EQ(renderer->GetAlpha(), 35.0f / 32.0f) << "not clamped";
  Frames(3);
  EXPECT_EQ(renderer->GetAlpha(), 35.0f / 32.0f);
  EXPECT_EQ(anim->mAplha, 35.0f / 32.0f);
  // The vertices fade with the renderer (A = renderer alpha x colour alpha).
  anim->set_color({1, 1, 1, 0.5f});
  Frames(1);
  ExpectAlpha(MeshOf(*anim), 0, 0.33f, 35.0f / 32.0f * 0.5f);

  progress_->done = true;
  int frames = 0;
  // Seven steps of 5/32 take 35/32 down to exactly 0 with the object still live, and the eighth
  // frame removes it. The limit of 20 ends the loop if the object never goes.
  while (go.Live() && frames < 20) {
    Frames(1);
    ++frames;
    if (go.Live()) {
      EXPECT_EQ(renderer->GetAlpha(), (35.0f - 5.0f * frames) / 32.0f);
    }
  }
  EXPECT_FALSE(go.Live());
  EXPECT_EQ(frames, 8) << "about 0.2 s from full, then the object goes";
}

TEST_F(UIAssetLoadAnimTest, DestroyedSourceEndsTheAnimation) {
  Ref<UIAssetLoadAnim> anim = Spin({100, 100});
  Ref<engine::GameObject> go(anim->gameObject());
  Frames(2);
  engine::DestroyImmediate(progress_.Get());
  EXPECT_EQ(anim->source(), nullptr) << "a destroyed source counts as missing";
  // Two frames had raised the fade to 10/32, which would take more than one frame to run down, so
  // being gone after a single frame means no fade-out was played.
  Frames(1);
  EXPECT_FALSE(go.Live());
}

TEST_F(UIAssetLoadAnimTest, DeleteRemovesTheAnimationBelowTheTarget) {
  Ref<UIAssetLoadAnim> anim = Spin({100, 100});
  Frames(1);
  UIAssetLoadAnim::Delete(target_->gameObject());
  // The check waits a frame, so a removal deferred to the end of the frame also passes.
  Frames(1);
  EXPECT_FALSE(anim.Live());
  EXPECT_TRUE(target_->gameObject()) << "the target stays";
}

TEST_F(UIAssetLoadAnimTest, DrawsTheLoadingTextureOrTheDefaultWhiteWithTheDefaultMaterial) {
  Ref<UIAssetLoadAnim> anim = Spin({100, 100});
  // The expected texture follows the same choice as the animation, so the test holds with or
  // without a live loading texture.
  Ref<engine::Texture> expected = AssetManager::loadingTexture().Live()
                                      ? Ref<engine::Texture>(AssetManager::loadingTexture())
                                      : canvas::Graphic::defaultWhiteTexture();
  EXPECT_EQ(anim->mainTexture(), expected);
  anim->set_material(engine::Material::Create());
  EXPECT_EQ(anim->materialForRendering(), canvas::Graphic::defaultGraphicMaterial()) << "setting is ignored";
}

}  // namespace
}  // namespace orlith::test
