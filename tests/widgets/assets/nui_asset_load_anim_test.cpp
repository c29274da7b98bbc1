// The toolkit's spinner: creation guards and reuse (inactive ones too), what the
// widget form copies, the fixed look, its geometry (mask, ring radius and dot size
// by scale, the colour ramp, counts), colours computed once a frame for all, the
// fade per frame and self-removal, and a source destroyed under it.

#include "widgets/assets/nui_asset_load_anim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/core/asset_manager.h"
#include "platform/engine/math/color.h"
#include "tests/widgets/assets/widget_asset_fixture.h"

namespace orlith::test {

ENGINE_DEFINE_TYPE(HandWork, "Test.Widgets.HandWork", "Tests")

namespace {

using engine::Ref;

class NUIAssetLoadAnimTest : public WidgetAssetTest {
 protected:
  Ref<NUIAssetLoadAnim> Spin(int32_t w, int32_t h, bool mask = true) {
    target_ = MakeWidget("target", w, h);
    return NUIAssetLoadAnim::Creat(target_, work_.Get(), mask);
  }
  // The middle of dot i's four corners, and its width, in a filled buffer.
  static engine::Vector2 DotCentre(const toolkit::UIGeometry& g, int first, int i) {
    engine::Vector2 c{};
    for (int k = 0; k < 4; ++k) {
      const engine::Vector3 v = g.verts().at(static_cast<size_t>(first + i * 4 + k));
      c.x += v.x / 4;
      c.y += v.y / 4;
    }
    return c;
  }
  static uint8_t AlphaOf(engine::Color c, float times) {
    c.a *= times;
    return engine::Color32(c).a;
  }

  toolkit::TextureWidget* target_ = nullptr;
};

TEST_F(NUIAssetLoadAnimTest, CreatRefusesDoneOrMissingSourcesAndReusesTheSpinner) {
  toolkit::TextureWidget* target = MakeWidget("t", 40, 30);
  work_->done = true;
  EXPECT_FALSE(NUIAssetLoadAnim::Creat(target, work_.Get()).Live());
  EXPECT_FALSE(NUIAssetLoadAnim::Creat(target, nullptr).Live());
  EXPECT_FALSE(NUIAssetLoadAnim::Creat(static_cast<toolkit::Widget*>(nullptr), work_.Get()).Live());
  EXPECT_EQ(target->transform()->childCount(), 0);
  work_->done = false;

  target->set_pivot(toolkit::Pivot::TopLeft);
  target->set_depth(7);
  Ref<NUIAssetLoadAnim> anim = NUIAssetLoadAnim::Creat(target, work_.Get(), true);
  ASSERT_TRUE(anim.Live());
  EXPECT_EQ(anim->gameObject()->name(), "asset_loader_anim");
  EXPECT_EQ(anim->hideFlags(), engine::HideFlags::HideAndDontSave);
  EXPECT_EQ(anim->pivot(), toolkit::Pivot::TopLeft);
  EXPECT_EQ(anim->transform()->localPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(anim->depth(), 7);
  EXPECT_EQ(anim->secondDepth(), 1000);
  EXPECT_EQ(anim->width(), 40);
  EXPECT_EQ(anim->height(), 30);
  EXPECT_EQ(anim->mAlpha, 0);

  // Again, on an inactive spinner, with another source and size: the same one.
  anim->mAlpha = 0.5f;
  anim->gameObject()->SetActive(false);
  Ref<HandWork> other = engine::New<HandWork>();
  target->set_width(60);
  target->set_depth(9);
  EXPECT_EQ(NUIAssetLoadAnim::Creat(target, other.Get(), false), anim);
  EXPECT_EQ(anim->mProgress.Raw(), other.Raw());
  EXPECT_FALSE(anim->showMask);
  EXPECT_EQ(anim->width(), 60);
  EXPECT_EQ(anim->depth(), 9);
  EXPECT_EQ(anim->mAlpha, 0.5f);  // kept
  EXPECT_EQ(target->transform()->childCount(), 1);

  // The object form sets only the source and the flag.
  EXPECT_EQ(NUIAssetLoadAnim::Creat(target->gameObject(), work_.Get(), true), anim);
  EXPECT_EQ(anim->width(), 60);
  EXPECT_TRUE(anim->showMask);

  NUIAssetLoadAnim::Delete(target->gameObject());
  Frames(1);
  EXPECT_FALSE(anim.Live());
  engine::DestroyImmediate(other.Get());
}

TEST_F(NUIAssetLoadAnimTest, TheLookIsFixed) {
  Ref<NUIAssetLoadAnim> anim = Spin(50, 50);
  anim->set_mainTexture(engine::Texture2D::Create(2, 2));
  anim->set_material(engine::Material::Create());
  anim->set_alpha(0.7f);
  EXPECT_EQ(anim->mainTexture(), Ref<engine::Texture>(AssetManager::loadingTexture()));
  EXPECT_TRUE(anim->mainTexture().Live());
  EXPECT_FALSE(anim->material().Live());
  EXPECT_EQ(anim->shader(), AssetManager::commonShader());
  EXPECT_EQ(anim->alpha(), 0);
  anim->mAlpha = 0.25f;
  EXPECT_EQ(anim->alpha(), 0.25f);
}

TEST_F(NUIAssetLoadAnimTest, RingScalesWithTheSmallerSideAndCountsFollowTheMask) {
  struct Case {
    int32_t w, h;
    bool mask;
    float radius, dot;
    int verts, indices;
  } cases[] = {
      {50, 50, true, 9, 8, 36, 54},
      {50, 50, false, 9, 8, 32, 48},
      {300, 200, true, 18, 16, 36, 54},
      {20, 400, false, 3.6f, 3.2f, 32, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mask " << c.mask);
    Ref<NUIAssetLoadAnim> anim = Spin(c.w, c.h, c.mask);
    toolkit::UIGeometry g;
    NUIAssetLoadAnim::Fill(anim.Get(), g);
    ASSERT_EQ(g.currentVertCount(), c.verts);
    EXPECT_EQ(g.currentIndicesCount(), c.indices);
    const int first = c.mask ? 4 : 0;
    // Dot 0 left of the centre, dot 2 above it, dot 4 right of it.
    const engine::Vector2 want[] = {{-c.radius, 0}, {0, c.radius}, {c.radius, 0}};
    for (int i = 0; i < 3; ++i) {
      const engine::Vector2 got = DotCentre(g, first, i * 2);
      EXPECT_NEAR(got.x, want[i].x, 1e-4f) << i * 2;
      EXPECT_NEAR(got.y, want[i].y, 1e-4f) << i * 2;
    }
    const auto& v = g.verts();
    // Opposite corners of dot 0 (turned a quarter: the square stays axis-aligned).
    const size_t d0 = static_cast<size_t>(first);
    EXPECT_NEAR(std::fabs(v[d0 + 2].x - v[d0].x), c.dot, 1e-4f);
    EXPECT_NEAR(std::fabs(v[d0 + 2].y - v[d0].y), c.dot, 1e-4f);
    if (c.mask) {
      EXPECT_EQ(v[0], engine::Vector3(-c.w / 2.0f, -c.h / 2.0f, 0));
      EXPECT_EQ(v[2], engine::Vector3(c.w / 2.0f, c.h / 2.0f, 0));
      EXPECT_EQ(g.uvs()[0], NUIAssetLoadAnim::_BgUV[0]);
    }
    EXPECT_EQ(g.mIndices->at(6 * (first / 4)), first);  // two triangles a quad, the mask's first
    engine::DestroyImmediate(target_->gameObject());
  }
}

TEST_F(NUIAssetLoadAnimTest, LeadingDotRunsRoundWithRealTimeAndColoursAreSharedPerFrame) {
  Ref<NUIAssetLoadAnim> a = Spin(50, 50, false);
  Ref<NUIAssetLoadAnim> b = NUIAssetLoadAnim::Creat(MakeWidget("other", 80, 80), work_.Get(), false);
  a->mAlpha = b->mAlpha = 1;
  Frames(16);  // T = 0.5 s: phase 4
  toolkit::UIGeometry ga, gb;
  NUIAssetLoadAnim::Fill(a.Get(), ga);
  const engine::Color from = NUIAssetLoadAnim::colorFrom, to = NUIAssetLoadAnim::colorTo;
  struct Dot {
    int i;
    float along;  // how far from colorFrom towards colorTo
  } dots[] = {{4, 0}, {3, 1 / 8.0f}, {0, 4 / 8.0f}, {5, 7 / 8.0f}};
  for (const Dot& d : dots) {
    SCOPED_TRACE(d.i);
    const engine::Color32 want(from + (to - from) * d.along);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ga.colors().at(static_cast<size_t>(d.i * 4 + k)), want);
    EXPECT_EQ(ga.uvs().at(static_cast<size_t>(d.i * 4 + 1)), NUIAssetLoadAnim::_UV[1]);
  }
  // Within the frame the colours are not computed again.
  NUIAssetLoadAnim::colorFrom = {1, 0, 0, 1};
  NUIAssetLoadAnim::Fill(b.Get(), gb);
  EXPECT_EQ(ga.colors(), gb.colors());
  Frames(1);
  gb.Clear();
  NUIAssetLoadAnim::Fill(b.Get(), gb);
  EXPECT_NE(ga.colors(), gb.colors());
}

TEST_F(NUIAssetLoadAnimTest, FadesInWhileRunningOutWhenDoneThenGoes) {
  Ref<NUIAssetLoadAnim> anim = Spin(50, 50);
  const float step = 5 * kDt;
  float want = 0;
  // In: one step a frame, past 1 once, then held.
  for (int f = 0; f < 9; ++f) {
    Frames(1);
    if (want < 1) want += step;
    SCOPED_TRACE(f);
    ASSERT_FLOAT_EQ(anim->mAlpha, want);
    // Refilled each frame with the new alpha.
    EXPECT_EQ(anim->geometry().colors().at(0).a, AlphaOf(NUIAssetLoadAnim::colorBg, want));
  }
  work_->done = true;
  int frames = 0;
  while (anim.Live() && frames < 20) {
    Frames(1);
    ++frames;
  }
  EXPECT_FALSE(anim.Live());
  EXPECT_EQ(frames, 8);  // 1.09375 down to exactly 0 in 7 steps, gone in the next
  EXPECT_EQ(target_->transform()->childCount(), 0);
}

TEST_F(NUIAssetLoadAnimTest, SourceDestroyedUnderItCountsAsMissing) {
  Ref<NUIAssetLoadAnim> anim = Spin(50, 50);
  Frames(2);
  engine::DestroyImmediate(work_.Get());
  Frames(1);
  EXPECT_FALSE(anim.Live());
}

}  // namespace
}  // namespace orlith::test
