// The cloth widget: its settings and refused resources, playback timing, font
// glyphs and font rebuilds (also inside the fill pass), key-frame tracks, the
// grid's geometry with effect passes and gradients, and the faults of huge grids,
// NaN times and repaired scene files.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/links/asset_link.h"
#include "effects_fixture.h"
#include "platform/engine/application.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "platform/toolkit/draw_call.h"
#include "widgets/effects/cloth.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector3;
using testing::LogLines;

class ClothTest : public testing::EffectsFixture {
 protected:
  void TearDown() override {
    engine::Application::set_colorSpace(engine::ColorSpace::Gamma);
    EffectsFixture::TearDown();
  }
  // A 20 x 10 cloth at (10, 20) over the quadrant texture; its first update has run.
  NUICloth* Make(int sepX = 1, int sepY = 1) {
    auto* c = MakeWidget<NUICloth>(panel->transform(), {10, 20}, 20, 10);
    c->set_res(Ref<engine::Object>(texture.Get()));
    c->set_sepX(sepX);
    c->set_sepY(sepY);
    Frame();
    return c;
  }
  static const std::vector<Vector3>& Verts(const NUICloth* c) { return c->geometry().verts(); }
};

// ---- settings and resources

TEST_F(ClothTest, SettingsClampAndMarkAsTheyShould) {
  NUICloth* c = Make(3, 2);
  ASSERT_EQ(c->points().size(), 12u);
  c->CreatAnimation();
  for (int n : {0, -3}) {
    c->set_sepX(n);
    EXPECT_EQ(c->sepX(), 1);
  }
  EXPECT_TRUE(c->points().empty());  // 3 -> 1 dropped the grid
  Frame();
  EXPECT_EQ(c->points().size(), 6u);
  EXPECT_FALSE(c->HasAnimation());  // the rebuild deleted it
  c->CreatAnimation();
  c->set_sepX(0);  // 1 again: nothing changes
  EXPECT_EQ(c->points().size(), 6u);
  EXPECT_TRUE(c->HasAnimation());

  c->set_fontSize(300);
  EXPECT_EQ(c->fontSize(), 256);
  c->set_fontSize(-5);
  EXPECT_EQ(c->fontSize(), 0);

  Frame();
  c->set_gradientTop(c->gradientTop());
  EXPECT_FALSE(c->mChanged);  // gradient off
  c->set_applyGradient(true);
  Frame();
  c->set_gradientBottom(c->gradientBottom());
  EXPECT_TRUE(c->mChanged);  // on: marked even when equal
  Frame();
  c->set_effectColor({1, 0, 0, 1});
  EXPECT_FALSE(c->mChanged);  // no effect drawn
  EXPECT_EQ(c->effectColor(), (Color{1, 0, 0, 1}));
}

TEST_F(ClothTest, ResourcesAreCheckedAndTakeEffectAtTheNextUpdate) {
  LogLines log;
  NUICloth* c = Make();
  c->set_res(Ref<engine::Object>(material.Get()));
  EXPECT_EQ(log.Count("can not set " + material->ToString() + " to NUICloth.Res"), 1u);
  EXPECT_EQ(c->res().Raw(), texture.Get());
  // An atlas acts at the next update: the record is looked up then.
  c->set_res(Ref<engine::Object>(atlas.Get()));
  c->set_value("red");
  EXPECT_FALSE(c->spriteData());
  c->set_mainTexture(Ref<engine::Texture>(texture.Get()));
  EXPECT_EQ(log.Count("NUICloth.res not a texture"), 1u);
  Frame();
  ASSERT_TRUE(c->spriteData());
  EXPECT_EQ(c->spriteData()->name, "red");
  EXPECT_EQ(c->material(), atlas->spriteMaterial());
  Frame();
  EXPECT_EQ(Verts(c).size(), 4u);
  // A sprite the atlas lacks empties the value for good: nothing is drawn.
  c->set_value("nope");
  Frame();
  EXPECT_EQ(c->value(), "");
  EXPECT_TRUE(Verts(c).empty());
  EXPECT_EQ(AssetLink::GetLinkFieldName(&NUICloth::StaticType()).value_or(""), "mRes");
}

TEST_F(ClothTest, PixelPerfectSizesFromTheSpriteOrTheGlyph) {
  NUICloth* c = Make();
  atlas->set_pixelSize(1.5f);
  c->set_res(Ref<engine::Object>(atlas.Get()));
  c->set_value("left");  // 4 x 8 pixels: 6 x 12
  Frame();
  c->MakePixelPerfect();
  EXPECT_EQ(c->width(), 6);
  EXPECT_EQ(c->height(), 12);
  atlas->set_pixelSize(1.25f);  // 5 and 10: the odd one grows by one
  c->MakePixelPerfect();
  EXPECT_EQ(c->width(), 6);
  EXPECT_EQ(c->height(), 10);
  const Ref<engine::Font> font = engine::Font::GetBuiltin("Arial.ttf");
  c->set_res(Ref<engine::Object>(font.Get()));
  c->set_value("W");
  Frame();
  c->MakePixelPerfect();
  engine::CharacterInfo info;
  ASSERT_TRUE(font->GetCharacterInfo(U'W', info, 32));
  EXPECT_EQ(c->width(), info.advance);
  EXPECT_EQ(c->height(), info.size);
}

TEST_F(ClothTest, APackedTextureDrawsFromItsPage) {
  NUICloth* c = Make(2, 1);
  c->set_packable(true);
  ASSERT_TRUE(c->mPackTexture.Live());
  EXPECT_EQ(c->mainTexture(), c->mPackTexture);
  Frame();
  const auto& uv = c->geometry().uvs();
  ASSERT_EQ(uv.size(), 8u);
  EXPECT_EQ(uv[0], c->mPackMatrix.MultiplyPoint2x3(engine::Vector2(0, 0)));
  EXPECT_EQ(uv[2], c->mPackMatrix.MultiplyPoint2x3(engine::Vector2(0.5f, 1)));
  EXPECT_EQ(c->texture(), texture.Get());
  // An atlas is never packed: the page goes and the atlas texture is drawn.
  c->set_res(Ref<engine::Object>(atlas.Get()));
  c->set_value("all");
  Frame();
  EXPECT_FALSE(c->packable());
  EXPECT_FALSE(c->mPackTexture.Live());
  EXPECT_EQ(c->mainTexture(), atlas->texture());
  // The page cannot become the resource.
  LogLines log;
  c->set_res(Ref<engine::Object>());
  Frame();
  c->set_res(Ref<engine::Object>(texture.Get()));
  Frame();
  ASSERT_TRUE(c->mPackTexture.Live());
  const Ref<engine::Texture> page = c->mPackTexture;
  c->set_res(Ref<engine::Object>(page.Get()));
  EXPECT_EQ(log.Count("to NUICloth.Res"), 1u);
}

TEST_F(ClothTest, AShaderGoesIntoADrawCallOfItsOwn) {
  NUICloth* c = Make();
  auto* other = MakeWidget<toolkit::testing::QuadWidget>(panel->transform(), {0, 0}, 4, 4, 1);
  Frame();
  ASSERT_NE(c->drawCall(), nullptr);
  ASSERT_EQ(c->drawCall()->widgetCount, 1);
  const Ref<engine::Shader> shader = engine::Shader::Find("Orlith/Toolkit/Premultiplied Colored");
  c->set_shader(shader);
  EXPECT_EQ(c->drawCall()->shader(), shader);
  EXPECT_FALSE(c->mChanged);
  // Another widget's change rebuilds the draw calls: the shader stays.
  other->set_color({1, 0, 0, 1});
  other->Rebatch();
  Frame();
  ASSERT_NE(c->drawCall(), nullptr);
  EXPECT_EQ(c->drawCall()->shader(), shader);
  // A material of its own leaves the panel to be batched anew; a live shader clears it.
  c->set_material(material);
  EXPECT_EQ(c->material(), material);
  EXPECT_EQ(c->panel(), nullptr);
  Frame();
  EXPECT_NE(c->panel(), nullptr);
  const Ref<engine::Shader> plain = engine::Shader::Find("Orlith/Default");
  c->set_shader(plain);
  EXPECT_FALSE(c->mMat.Live());
  EXPECT_EQ(c->shader(), plain);
}

// ---- fonts

TEST_F(ClothTest, AFontDrawsOneCharacter) {
  const Ref<engine::Font> font = engine::Font::GetBuiltin("Arial.ttf");
  NUICloth* c = Make();
  c->set_res(Ref<engine::Object>(font.Get()));
  c->set_value("\xC3\xA9x");  // two code points, the first two bytes long
  Frame();
  EXPECT_EQ(c->value(), "\xC3\xA9");
  Frame();
  ASSERT_EQ(Verts(c).size(), 4u);
  engine::CharacterInfo info;
  ASSERT_TRUE(font->GetCharacterInfo(U'\u00E9', info, 32));
  EXPECT_EQ(c->geometry().uvs()[0], info.uvBottomLeft);
  EXPECT_EQ(c->geometry().uvs()[2], info.uvTopRight);
  EXPECT_EQ(c->mainTexture(), font->material()->mainTexture());
}

TEST_F(ClothTest, AFontRebuildRefillsItsCloths) {
  // A font of its own, so its texture starts small and grows here.
  const Ref<engine::Font> font = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(font);
  NUICloth* c = Make();
  c->set_res(Ref<engine::Object>(font.Get()));
  c->set_value("A");
  Frame();
  Frame();
  ASSERT_EQ(Verts(c).size(), 4u);
  EXPECT_EQ(NUICloth::list().size(), 1u);
  // Off and on again: it leaves the list and joins again.
  c->set_enabled(false);
  EXPECT_TRUE(NUICloth::list().empty());
  c->set_enabled(true);
  EXPECT_EQ(NUICloth::list().size(), 1u);
  // Another widget's fill grows the font's texture, inside the fill pass.
  int rebuilds = 0;
  const int id = engine::Font::textureRebuilt().Add([&](const Ref<engine::Font>&) { ++rebuilds; });
  auto* other = MakeWidget(panel->transform(), {0, 0}, 4, 4);
  bool grown = false;
  other->duringFill = [&](toolkit::testing::QuadWidget&) {
    if (!grown) font->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 200);
    grown = true;
  };
  Frame();
  engine::Font::textureRebuilt().Remove(id);
  ASSERT_GE(rebuilds, 1);
  Frame();
  // Back in its panel, refilled with the glyph where it now is.
  EXPECT_NE(c->panel(), nullptr);
  engine::CharacterInfo info;
  ASSERT_TRUE(font->GetCharacterInfo(U'A', info, 32));
  ASSERT_EQ(Verts(c).size(), 4u);
  EXPECT_EQ(c->geometry().uvs()[2], info.uvTopRight);
  c->gameObject()->DestroyImmediate();
  EXPECT_TRUE(NUICloth::list().empty());
  font->DestroyImmediate();
}

// ---- playback

TEST_F(ClothTest, PlaybackStopsOrLoopsPastTheLength) {
  struct Case {
    float total;
    bool loop;
    float scale;
    int stepsPlaying;  // updates of 0.5 s that leave it playing
  };
  const Case cases[] = {
      {2, false, 1, 4},  // 0.5 .. 2.0 play; 2.5 stops
      {0, false, 1, 0},  // stops in the first update
      {2, true, 1, 99},
      {2, false, std::numeric_limits<float>::quiet_NaN(), 0},  // a NaN time ends the run
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.total);
    NUICloth* c = Make();
    c->loop = k.loop;
    c->playScale = k.scale;
    c->CreatAnimation();
    c->AddKeyFrame(0, 120, {0, 0, 0});
    c->set_totalPlayTime(k.total);
    c->Play();
    for (int step = 1; step <= 6; ++step) {
      player.Step(0.5f);
      const bool playing = step <= k.stepsPlaying;
      EXPECT_EQ(c->isPlaying(), playing || k.loop) << step;
      if (!playing && !k.loop) {
        EXPECT_EQ(c->playTime(), 0) << step;
      }
    }
    if (k.loop) {
      EXPECT_FLOAT_EQ(c->playTime(), 0.5f);  // 2.5 started over at 0, then 0.5
    }
    c->gameObject()->DestroyImmediate();
  }
}

// ---- tracks

TEST_F(ClothTest, ATrackSamplesBetweenItsKeys) {
  const Vector3 D(0, 0, 0), A(10, 0, 0), B(10, 20, 0);
  NUICloth::PointFrame t(3, D);
  EXPECT_EQ(t.SampleFrame(5), D);  // no keys
  t.SetFramePoint(20, B);
  t.SetFramePoint(10, A);
  struct Case {
    int32_t frame;
    Vector3 want;
  };
  const Case cases[] = {{-1, D}, {0, D}, {5, D + (A - D) * 0.5f}, {10, A}, {15, A + (B - A) * 0.5f},
                        {20, B}, {99, B}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frame);
    EXPECT_EQ(t.SampleFrame(k.frame), k.want);
  }
  EXPECT_EQ(t.ToString(), "index = 3  frames[10,20]  defPos =(0.00, 0.00, 0.00)");
  NUICloth::PointFrame shown(3, {0.5f, 1, 0});
  shown.SetFramePoint(20, B);
  shown.SetFramePoint(10, A);
  EXPECT_EQ(shown.ToString(), "index = 3  frames[10,20]  defPos =(0.50, 1.00, 0.00)");
  // The same frame again replaces its position.
  t.SetFramePoint(10, B);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(t.GetFramePoint(10), B);
  EXPECT_FALSE(t.GetFramePoint(11));
  // A first key at 0 holds at every frame up to it.
  NUICloth::PointFrame zero(0, D);
  zero.SetFramePoint(0, A);
  zero.SetFramePoint(10, B);
  EXPECT_EQ(zero.SampleFrame(-50), A);
  EXPECT_EQ(zero.SampleFrame(0), A);
}

TEST_F(ClothTest, TimesBecomeFramesHalvesToEven) {
  struct Case {
    float seconds;
    int32_t frame;
  };
  const Case cases[] = {{0.125f, 8},  // 7.5
                        {0.375f, 22},  // 22.5
                        {1, 60},
                        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
                        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seconds);
    EXPECT_EQ(NUICloth::PointFrame::TimeToFrame(k.seconds), k.frame);
  }
}

TEST_F(ClothTest, KeyFramesAreEditedPerPoint) {
  NUICloth* c = Make(2, 1);
  c->AddKeyFrame(0, 10, {1, 1, 0});
  EXPECT_FALSE(c->GetKeyFrame(0));  // no animation yet
  c->CreatAnimation();
  c->AddKeyFrame(0, 10, {1, 1, 0});
  c->AddKeyFrame(4, 30, {0, 0, 0});
  c->AddKeyFrame(4, 61, {0, 0, 0});
  c->AddKeyFrame(9, 30, {0, 0, 0});  // outside: nothing
  ASSERT_EQ(c->mFrames.size(), 2u);
  ASSERT_TRUE(c->GetKeyFrame(4));
  EXPECT_EQ(c->GetKeyFrame(4)->mDefPos, (Vector3{0.5f, 1, 0}));
  // Deleting the only key of point 0 removes its track; point 4 moves up.
  c->DeleteKeyFrame(0, 10);
  EXPECT_FALSE(c->GetKeyFrame(0));
  ASSERT_TRUE(c->GetKeyFrame(4));
  EXPECT_EQ(c->GetKeyFrame(4)->mIndex, 4);
  EXPECT_EQ(c->mFrameIndexs[4], 0);
  // 2 s to 1 s keeps frame 60 and drops 61.
  c->GetKeyFrame(4)->SetFramePoint(60, {0, 0, 0});
  c->set_totalPlayTime(2);
  c->set_totalPlayTime(1);
  EXPECT_EQ(c->GetKeyFrame(4)->mFrames, (std::vector<int32_t>{30, 60}));
  c->set_totalPlayTime(0);  // every key after frame 0 goes: the track too
  EXPECT_FALSE(c->GetKeyFrame(4));
  EXPECT_TRUE(c->HasAnimation());
  EXPECT_TRUE(c->mFrames.empty());
}

// ---- geometry

TEST_F(ClothTest, OneCellIsOneQuadOfTheRectangle) {
  NUICloth* c = Make();
  Frame();
  const auto& v = Verts(c);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(c->geometry().currentIndicesCount(), 6);
  // The widget's rectangle, left-bottom, left-top, right-top, right-bottom.
  EXPECT_EQ(v[0], (Vector3{0, 0, 0}));
  EXPECT_EQ(v[1], (Vector3{0, 10, 0}));
  EXPECT_EQ(v[2], (Vector3{20, 10, 0}));
  EXPECT_EQ(v[3], (Vector3{20, 0, 0}));
  EXPECT_EQ(c->geometry().uvs()[2], (engine::Vector2{1, 1}));
}

TEST_F(ClothTest, EffectPassesComeFirst) {
  NUICloth* c = Make(3, 2);
  c->set_effectDistance({2, 3});
  c->set_effectColor({1, 0, 0, 1});
  c->set_color({1, 1, 1, 0.5f});
  struct Case {
    NUICloth::Effect style;
    size_t verts;
  };
  const Case cases[] = {{NUICloth::Effect::None, 24}, {NUICloth::Effect::Shadow, 48},
                        {NUICloth::Effect::Outline, 120}, {NUICloth::Effect::Outline8, 24}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.style));
    c->set_effectStyle(k.style);
    Frame();
    ASSERT_EQ(Verts(c).size(), k.verts);
  }
  c->set_effectStyle(NUICloth::Effect::Outline);
  Frame();
  const auto& v = Verts(c);
  const auto& col = c->geometry().colors();
  const engine::Vector2 offsets[] = {{2, 3}, {-2, 3}, {2, -3}, {-2, -3}};
  for (size_t pass = 0; pass < 4; ++pass) {
    for (size_t i = 0; i < 24; ++i) {
      EXPECT_EQ(v[pass * 24 + i], v[96 + i] + Vector3(offsets[pass].x, offsets[pass].y, 0)) << pass << " " << i;
    }
  }
  EXPECT_EQ(col[0], Color32(255, 0, 0, 128));   // the effect colour at the final alpha
  EXPECT_EQ(col[96], Color32(255, 255, 255, 128));
}

TEST_F(ClothTest, TheGradientFollowsTheRestHeight) {
  NUICloth* c = Make();
  c->set_applyGradient(true);
  c->set_gradientTop({1, 0, 0, 1});
  c->set_gradientBottom({0, 0, 1, 0.5f});
  c->points()[2] = {0.5f, 1.2f, 0};  // the top-left point, 20 % above the top
  c->CreatAnimation();
  c->AddKeyFrame(2, 0, {1, 0, 0});  // moved down, coloured as at rest
  Frame();
  const auto& v = Verts(c);
  const auto& col = c->geometry().colors();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(col[0], Color32(0, 0, 255, 128));  // the bottom colour, alpha included
  EXPECT_EQ(col[1], Color32(255, 0, 0, 255));  // clamped to the top
  EXPECT_EQ(v[1], (Vector3{20, 0, 0}));
  c->DeleteAnimation();
  Frame();
  EXPECT_EQ(v[1], (Vector3{10, 12, 0}));
  // An animation without tracks draws the rest positions.
  c->CreatAnimation();
  c->MarkAsChanged();
  Frame();
  EXPECT_EQ(v[1], (Vector3{10, 12, 0}));
  EXPECT_EQ(col[1], Color32(255, 0, 0, 255));
}

TEST_F(ClothTest, AtlasColoursPremultiplyThenGoLinear) {
  NUICloth* c = Make();
  c->set_res(Ref<engine::Object>(atlas.Get()));
  c->set_value("all");
  c->set_color({1, 0.5f, 1, 0.5f});
  atlas->set_premultipliedAlpha(true);
  Frame();
  Frame();
  ASSERT_EQ(Verts(c).size(), 4u);
  EXPECT_EQ(c->geometry().colors()[0], Color32(128, 64, 128, 128));
  atlas->set_premultipliedAlpha(false);
  engine::Application::set_colorSpace(engine::ColorSpace::Linear);
  c->MarkAsChanged();
  Frame();
  // 0.5 ^ 2.2 = 0.2176; alpha stays.
  EXPECT_EQ(c->geometry().colors()[0], Color32(255, 55, 255, 128));
}

// ---- faults

TEST_F(ClothTest, HugeGridsAreRefusedBeforeAllocating) {
  LogLines log;
  NUICloth* c = Make();
  c->set_sepX(std::numeric_limits<int32_t>::max());
  c->set_sepY(std::numeric_limits<int32_t>::max());  // 2^62 cells: a 32-bit count wraps
  Frame();
  Frame();
  EXPECT_TRUE(c->points().empty());
  EXPECT_TRUE(Verts(c).empty());
  EXPECT_EQ(log.Count("more than 65000"), 1u);  // once per size
  // 128 x 127 cells need 65,024 vertices: refused too.
  c->set_sepX(128);
  c->set_sepY(127);
  Frame();
  EXPECT_TRUE(c->points().empty());
  // A grid that fits, but not with its outline passes, draws nothing.
  c->set_sepX(100);
  c->set_sepY(100);
  c->set_effectStyle(NUICloth::Effect::Outline);
  Frame();
  Frame();
  EXPECT_EQ(c->points().size(), 101u * 101u);
  EXPECT_TRUE(Verts(c).empty());
  c->set_effectStyle(NUICloth::Effect::None);
  Frame();
  EXPECT_EQ(Verts(c).size(), 40000u);
}

TEST_F(ClothTest, NaNTimesAndLengthsStayFinite) {
  NUICloth* c = Make();
  c->set_totalPlayTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(c->totalPlayTime(), 0);
  c->set_totalPlayTime(-1);
  EXPECT_EQ(c->totalPlayTime(), 0);
  c->CreatAnimation();
  c->AddKeyFrame(0, 30, {1, 1, 0});
  c->set_totalPlayTime(std::numeric_limits<float>::infinity());
  EXPECT_EQ(c->GetKeyFrame(0)->Count(), 1);  // nothing lies past an endless run
}

TEST_F(ClothTest, SavedGridsAndTracksAreRepaired) {
  LogLines log;
  const std::string text = R"({"objects": [{"name": "ui", "components": [{"type": "Toolkit.Panel"}], "children": [
    {"name": "short", "components": [{"type": "Orlith.NUICloth",
      "fields": {"mSepX": 2, "mSepY": 1, "mPoints": [[0, 0, 0], [1, 1, 0]], "mFrameIndexs": [0, 1]}}]},
    {"name": "indices", "components": [{"type": "Orlith.NUICloth",
      "fields": {"mSepX": 1, "mSepY": 1, "mPoints": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]],
                 "mFrameIndexs": [-1, 7, -9, 2147483647], "mFontSize": 9000,
                 "mEffectStyle": "Shadow", "mEffectDistance": [3, -3]}}]},
    {"name": "huge", "components": [{"type": "Orlith.NUICloth",
      "fields": {"mSepX": 2147483647, "mSepY": -4, "mTotalPlayTime": 1e39}}]},
    {"name": "tracks", "components": [{"type": "Orlith.NUICloth",
      "fields": {"mSepX": 1, "mSepY": 1, "mPoints": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]],
                 "mFrameIndexs": [1, -1, -1, 0],
                 "mFrames": [{"mIndex": 3, "mFrames": [60], "mPoints": [[2, 2, 0]], "mCount": 1},
                             {"mIndex": 0, "mDefPos": [0, 0, 0], "mFrames": [20, 10, 10, 5],
                              "mPoints": [[2, 0, 0], [1, 0, 0], [1.5, 0, 0]], "mCount": 9}]}}]}
  ]}]})";
  std::vector<engine::Ref<engine::GameObject>> roots;
  ASSERT_TRUE(engine::LoadTemplateText(text, "cloths", roots));
  const engine::Ref<engine::GameObject> ui = engine::Instantiate(roots[0].Get());
  std::vector<engine::Ref<NUICloth>> cloths;
  ui->GetComponentsInChildren(true, cloths);
  ASSERT_EQ(cloths.size(), 4u);
  for (auto& c : cloths) c->set_res(Ref<engine::Object>(texture.Get()));
  EXPECT_TRUE(cloths[0]->points().empty());  // two points for six: rebuilt
  EXPECT_FALSE(cloths[0]->HasAnimation());
  EXPECT_EQ(cloths[1]->mFrameIndexs, (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(cloths[1]->fontSize(), 256);
  EXPECT_EQ(cloths[1]->effectStyle(), NUICloth::Effect::Shadow);
  EXPECT_EQ(log.Count("does not fit"), 0u);
  EXPECT_EQ(cloths[2]->sepY(), 1);
  Frame();
  Frame();
  EXPECT_GE(log.Count("NUICloth"), 3u);
  EXPECT_EQ(cloths[0]->points().size(), 6u);
  EXPECT_EQ(cloths[1]->geometry().verts().size(), 8u);  // the shadow, then the image
  EXPECT_TRUE(cloths[2]->geometry().verts().empty());
  // Tracks travel with the file and the copy; one whose arrays disagree is cut to
  // the shorter and sorted stably, its count made their length.
  NUICloth* tracks = cloths[3].Get();
  ASSERT_EQ(tracks->mFrames.size(), 2u);
  const NUICloth::PointFrame* t = tracks->GetKeyFrame(0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->mFrames, (std::vector<int32_t>{10, 10, 20}));
  EXPECT_EQ(t->mPoints[0], (Vector3{1, 0, 0}));  // stable: the first 10 stays first
  EXPECT_EQ(t->mCount, 3);
  EXPECT_EQ(t->SampleFrame(15), (Vector3{1.75f, 0, 0}));
  EXPECT_EQ(tracks->GetKeyFrame(3)->SampleFrame(60), (Vector3{2, 2, 0}));
  // The copy's tracks are its own.
  std::vector<engine::Ref<NUICloth>> originals;
  roots[0]->GetComponentsInChildren(true, originals);
  tracks->GetKeyFrame(3)->SetFramePoint(60, {5, 5, 0});
  EXPECT_EQ(originals[3]->mFrames[0].mPoints[0], (Vector3{2, 2, 0}));
  // Unvalidated keys are never read past the shorter array.
  NUICloth::PointFrame raw(0, {});
  raw.mFrames = {20, 10, 10, 5};
  raw.mPoints = {{2, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}};
  raw.mCount = 9;
  EXPECT_EQ(raw.SampleFrame(25), (Vector3{1.5f, 0, 0}));
  EXPECT_TRUE(raw.Validate());
  EXPECT_FALSE(raw.Validate());
}

}  // namespace
}  // namespace orlith
