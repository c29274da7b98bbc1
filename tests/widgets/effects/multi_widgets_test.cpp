// The multi-unit base through a bare subclass: empty entries, the set family's
// marks, turned and scaled units against the matrix's own products, actual bounds
// as the corners, the flip-book's unit choice, and the vertex limit.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "effects_fixture.h"
#include "assets/links/asset_link.h"
#include "platform/engine/log.h"
#include "platform/engine/math/animation_curve.h"
#include "widgets/effects/multi_widgets.h"

namespace orlith {

class TestMultiWidget final : public NUIMultiWidget {
  ENGINE_OBJECT(TestMultiWidget, NUIMultiWidget)
};
ENGINE_DEFINE_TYPE(TestMultiWidget, "Orlith.Tests.TestMultiWidget", "Orlith.Tests")
ENGINE_REFLECT(TestMultiWidget) { (void)r; }

namespace {

using engine::Color;
using engine::Vector3;

class MultiWidgetTest : public testing::EffectsFixture {
 protected:
  // A centred 20 x 10 widget over the quadrant texture.
  TestMultiWidget* Make() {
    auto* w = MakeWidget<TestMultiWidget>(panel->transform(), {32, 32}, 20, 10);
    w->set_pivot(toolkit::Pivot::Center);
    w->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    return w;
  }
  static size_t Quads(const TestMultiWidget* w) { return w->geometry().verts().size() / 4; }
};

TEST_F(MultiWidgetTest, EmptyEntriesDrawNothingUntilFetched) {
  TestMultiWidget* w = Make();
  w->AddUnit(Vector3{-20, 0, 0});
  Frame();
  // Growing the count never marks; the new entries stay empty.
  w->set_unitCount(3);
  EXPECT_FALSE(w->mChanged);
  w->SetUnitPos(2, {20, 0, 0});
  EXPECT_TRUE(w->mChanged);
  Frame();
  EXPECT_EQ(Quads(w), 2u);
  EXPECT_EQ(w->GetUnitScale(1), (Vector3{0, 0, 0}));  // an empty entry answers without a unit
  EXPECT_EQ(w->GetUnitScale(7), (Vector3{0, 0, 0}));
  EXPECT_EQ(w->GetUnitColor(-1), Color::white);
  NUIMultiWidget::UnitRef u = w->GetUnit(1);
  ASSERT_TRUE(u.Live());
  EXPECT_EQ(u->scale, (Vector3{1, 1, 1}));
  // The same record: a plain write shows in the list, unmarked.
  EXPECT_EQ(w->GetUnit(1).Raw(), u.Raw());
  u->SetPos(5, 6, 7);
  EXPECT_EQ(w->GetUnitPos(1), (Vector3{5, 6, 7}));
  EXPECT_FALSE(w->GetUnit(3).Live());
  EXPECT_FALSE(w->GetUnit(-1).Live());
  // Shrinking drops the tail; 0 empties.
  w->set_unitCount(1);
  EXPECT_EQ(w->unitCount(), 1);
  w->set_unitCount(-2);
  EXPECT_EQ(w->unitCount(), 0);
}

TEST_F(MultiWidgetTest, SetFamilyOutOfRangeDoesNothing) {
  TestMultiWidget* w = Make();
  for (int i = 0; i < 3; ++i) w->AddUnit();
  Frame();
  w->SetUnit(5, Vector3{1, 1, 1}, Vector3{2, 2, 2}, Color::red, 30.0f);
  w->SetUnitScale(5, {2, 2, 2});
  w->SetUnitAlpha(-1, 0.5f);
  EXPECT_FALSE(w->mChanged);
  EXPECT_EQ(w->unitCount(), 3);
  w->SetUnitAlpha(1, 0.25f);
  EXPECT_TRUE(w->mChanged);
  EXPECT_EQ(w->GetUnitColor(1), (Color{1, 1, 1, 0.25f}));
  w->RemoveUnit(3);
  EXPECT_EQ(w->unitCount(), 3);
}

TEST_F(MultiWidgetTest, UnitsAreTurnedAndScaledAboutTheOrigin) {
  TestMultiWidget* w = Make();
  w->AddUnit({0, 0, 0}, {1, 1, 1}, Color::white, 90);
  w->AddUnit({100, 0, 0}, {2, 2, 1}, Color::white, 0);
  Frame();
  const auto& v = w->geometry().verts();
  ASSERT_EQ(v.size(), 8u);
  // Corner (x0, y0) = (-10, -5): through the matrix at 90 degrees it lands near (5, -10).
  const Matrix2D m = Matrix2D::TRS(0, 0, 1, 1, 90);
  const engine::Vector2 want = m.MultiplyPoint2x3(-10, -5);
  EXPECT_EQ(v[0].x, want.x);
  EXPECT_EQ(v[0].y, want.y);
  EXPECT_NEAR(v[0].x, 5, 1e-4);
  EXPECT_NEAR(v[0].y, -10, 1e-4);
  ExpectNear(v[4], {80, -10, 0});
  ExpectNear(v[6], {120, 10, 0});
}

TEST_F(MultiWidgetTest, ActualBoundsAreTheCorners) {
  auto* w = MakeWidget<TestMultiWidget>(panel->transform(), {0, 0}, 10, 10);
  w->set_pivot(toolkit::Pivot::Center);
  w->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  w->AddUnit({100, 0, 0}, {2, 2, 1});
  w->set_isActualBounds(true);
  Frame();
  const auto& c = w->localCorners();
  ExpectNear(c[0], {90, -10, 0});
  ExpectNear(c[1], {90, 10, 0});
  ExpectNear(c[2], {110, 10, 0});
  ExpectNear(c[3], {110, -10, 0});
  w->set_isActualBounds(false);
  ExpectNear(w->localCorners()[0], {-5, -5, 0});
}

TEST_F(MultiWidgetTest, AnimatingEmptyListOnlyAdvancesItsClock) {
  TestMultiWidget* w = Make();
  w->set_isAnima(true);
  int fills = 0;
  w->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { ++fills; });
  Frame();
  Frame();
  EXPECT_NEAR(w->mAnimCurTime, 0.2f, 1e-6);
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(Quads(w), 0u);
  // Off keeps the clock.
  w->set_isAnima(false);
  Frame();
  EXPECT_NEAR(w->mAnimCurTime, 0.2f, 1e-6);
}

// Once only units 0 and 1 ever showed, and a missing curve failed the fill.
TEST_F(MultiWidgetTest, FlipBookWalksEveryUnitOncePerPeriod) {
  struct Case {
    const char* name;
    std::optional<engine::AnimationCurve> curve;
    std::vector<int32_t> want;  // unit per 0.1 s step over one period of 0.8 s
  };
  const std::vector<Case> cases = {
      {"no curve", std::nullopt, {0, 1, 1, 2, 2, 3, 3, 0}},
      {"linear", engine::AnimationCurve::Linear(0, 0, 1, 1), {0, 1, 1, 2, 2, 3, 3, 0}},
      {"reversed", engine::AnimationCurve::Linear(0, 1, 1, 0), {3, 3, 2, 2, 1, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMultiWidget* w = Make();
    for (int i = 0; i < 4; ++i) w->AddUnit(Vector3{static_cast<float>(i) * 100, 0, 0});
    w->set_animTime(0.8f);
    w->set_AnimationCurve(c.curve);
    std::vector<int32_t> got;
    for (size_t i = 0; i < c.want.size(); ++i) {
      Frame();
      ASSERT_EQ(Quads(w), 1u);
      // The drawn unit is known by its place.
      got.push_back(static_cast<int32_t>(std::lround((w->geometry().verts()[0].x + 10) / 100)));
    }
    EXPECT_EQ(got, c.want);
    w->gameObject()->DestroyImmediate();
  }
}

TEST_F(MultiWidgetTest, TooManyUnitsDrawNothing) {
  TestMultiWidget* w = Make();
  w->set_unitCount(16251);
  w->GetUnit(0);
  w->mChanged = true;
  engine::LogCapture log;
  Frame();
  EXPECT_EQ(Quads(w), 0u);
  w->mChanged = true;
  Frame();
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "16251"));
  w->set_unitCount(16250);
  w->mChanged = true;
  Frame();
  EXPECT_EQ(Quads(w), 1u);
}

}  // namespace
}  // namespace orlith

namespace orlith {
namespace {

using engine::Rect;
using engine::Vector3;

// The uv rectangle of each quad a fill wrote: corners 0 and 2.
std::vector<Rect> UVsOf(const toolkit::UIGeometry& g) {
  std::vector<Rect> out;
  const auto& uv = g.uvs();
  for (size_t i = 0; i + 3 < uv.size(); i += 4) out.push_back({uv[i].x, uv[i].y, uv[i + 2].x - uv[i].x, uv[i + 2].y - uv[i].y});
  return out;
}

class MultiSpriteTest : public testing::EffectsFixture {
 protected:
  template <class W>
  W* Make() {
    return MakeWidget<W>(panel->transform(), {0, 0}, 8, 8);
  }
};

// Quadrant uvs in the 8 x 8 texture.
const Rect kRed{0, 0, 0.5f, 0.5f};
const Rect kWhite{0.5f, 0.5f, 0.5f, 0.5f};

TEST_F(MultiSpriteTest, NamesFollowTheUnitsInEitherMode) {
  auto* m = Make<NUIMultiSprite>();
  m->set_atlas(atlas);
  for (int i = 0; i < 3; ++i) m->AddUnit();
  m->SetSprite(0, "red");
  m->SetSprite(1, "white");
  Frame();
  // Single mode: every unit the first name.
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{kRed, kRed, kRed}));
  EXPECT_EQ(m->GetSprite(2).value_or("-"), "red");
  // Multi mode: unit 1 the second name, unit 2 (no name) the zero rectangle.
  m->set_isMulti(true);
  Frame();
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{kRed, kWhite, Rect{}}));
  EXPECT_FALSE(m->GetSprite(3).has_value());
  // Removing unit 0 moves the later units and names down.
  m->GetUnit(1)->SetPos(1, 2, 3);
  m->RemoveUnit(0);
  EXPECT_EQ(m->GetUnitPos(0), (Vector3{1, 2, 3}));
  EXPECT_EQ(m->GetSprite(0).value_or("-"), "white");
  EXPECT_EQ(m->GetSprite(1).value_or("-"), "");
  Frame();
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{kWhite, Rect{}}));
  // A name the atlas lacks draws the zero rectangle; the count follows the units.
  m->SetSprite(0, "missing");
  m->set_unitCount(4);
  EXPECT_EQ(m->mSpriteNames.size(), 4u);
  Frame();
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{Rect{}, Rect{}}));  // the new entries stay empty
}

TEST_F(MultiSpriteTest, TheRecordedSizeServesTheRectangles) {
  auto* m = Make<NUIMultiSprite>();
  m->AddSprite("white");
  m->AddUnit();
  // No size recorded yet: the pixel rectangle as it is.
  m->mAtlas = atlas;
  EXPECT_EQ(m->OnGetUV(0), (Rect{4, 0, 4, 4}));
  // An atlas change records the texture's size.
  m->set_atlas({});
  m->set_atlas(atlas);
  EXPECT_EQ(m->mTexWidth, 8);
  EXPECT_EQ(m->OnGetUV(0), kWhite);
}

TEST_F(MultiSpriteTest, TextureUnitsTakeTheirRectangles) {
  auto* m = Make<NUIMultiTexture>();
  m->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  m->AddUnit();
  m->AddUnit();
  m->mUVs.clear();
  // No rectangles: the whole texture in either mode.
  Frame();
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{{0, 0, 1, 1}, {0, 0, 1, 1}}));
  m->set_isMulti(true);
  Frame();
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{{0, 0, 1, 1}, {0, 0, 1, 1}}));
  // SetUV alone does not refill; the next unit edit shows it.
  m->AddUV(kRed);
  m->AddUV(kRed);
  Frame();
  m->SetUV(1, kWhite);
  EXPECT_FALSE(m->mChanged);
  m->SetUnitPos(0, {0, 0, 0});
  Frame();
  EXPECT_EQ(UVsOf(m->geometry()), (std::vector<Rect>{kRed, kWhite}));
  m->set_unitCount(3);
  EXPECT_EQ(m->mUVs.size(), 3u);
  m->ClearUnit();
  EXPECT_TRUE(m->mUVs.empty());
}

TEST_F(MultiSpriteTest, PremultipliedShaderIsAskedAgainAfterALookChange) {
  auto* m = Make<NUIMultiTexture>();
  engine::Ref<engine::Material> pma = engine::Material::Create();
  pma->set_shader(engine::Shader::Find("Orlith/Toolkit/Premultiplied Colored"));
  pma->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  m->set_material(pma);
  m->set_color({1, 1, 1, 0.5f});
  EXPECT_TRUE(m->premultipliedAlpha());
  m->AddUnit();
  Frame();
  ASSERT_EQ(m->geometry().colors().size(), 4u);
  EXPECT_EQ(m->geometry().colors()[0], engine::Color32(128, 128, 128, 128));
  // Another material: asked again.
  m->set_material(engine::Material::Create());
  EXPECT_EQ(m->mPMA, -1);
  EXPECT_FALSE(m->premultipliedAlpha());
  // A shader alone clears the own material and asks again too.
  m->set_shader(engine::Shader::Find("Orlith/Toolkit/Premultiplied Colored"));
  EXPECT_EQ(m->mPMA, -1);
  EXPECT_FALSE(m->premultipliedAlpha());  // only the material's shader counts
}

TEST_F(MultiSpriteTest, AssetLinksReachTheAtlasAndTheTexture) {
  EXPECT_EQ(AssetLink::GetLinkFieldName(&NUIMultiSprite::StaticType()).value_or(""), "mAtlas");
  EXPECT_EQ(AssetLink::GetLinkFieldName(&NUIMultiTexture::StaticType()).value_or(""), "mTexture");
}

}  // namespace
}  // namespace orlith
