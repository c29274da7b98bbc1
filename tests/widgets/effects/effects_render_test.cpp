// The effect widgets drawn through the rasteriser on the four-quadrant atlas,
// compared pixel for pixel with stored 64 x 64 fixtures.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "effects_fixture.h"
#include "tests/support/png_frame.h"
#include "widgets/effects/cloth.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/mesh_widgets.h"
#include "widgets/effects/multi_widgets.h"
#include "widgets/effects/repeat.h"
#include "widgets/effects/sprite_widgets.h"
#include "widgets/effects/widget_effects.h"

namespace orlith {
namespace {

using testing::Record;

const std::filesystem::path kFixtures = std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects";

class EffectsRenderTest : public testing::EffectsFixture {
 protected:
  // A widget centred on the screen.
  template <class W>
  W* Centred(int w, int h) {
    W* m = MakeWidget<W>(panel->transform(), {32, 32}, w, h);
    m->set_pivot(toolkit::Pivot::Center);
    m->transform()->set_localPosition({32, 32, 0});
    return m;
  }
};

TEST_F(EffectsRenderTest, FramesMatchTheFixtures) {
  struct Case {
    const char* fixture;
    std::function<void()> build;
  };
  const Case cases[] = {
      // The left half of the widget shows the sprite's right half, and the other way round.
      {"sprite_uv_repeat.png",
       [this] {
         auto* s = MakeSprite<NUISpriteUV>({8, 8}, 48, 48);
         s->set_wrapMode(engine::TextureWrapMode::Repeat);
         s->set_uvRect({0.5f, 0, 1, 1});
       }},
      // The whole sprite squeezed into the left half, mirrored into the right, a
      // seam strip beneath the middle.
      {"mirrored_sprite.png",
       [this] {
         auto* s = MakeSprite<NUISymmetricalSprite>({8, 8}, 48, 48);
         s->set_gap(4);
       }},
      {"arrow.png", [this] { MakeSprite<NUIArrow>({16, 4}, 32, 56); }},
      {"chart_pentagon.png",
       [this] {
         auto* c = MakeSprite<NUIChart>({4, 4}, 56, 56);
         c->set_Vertices(5);
         c->SetVertexValues(std::make_shared<std::vector<float>>(std::vector<float>{1, 0.8f, 0.6f, 1, 0.5f}));
       }},
      // Two red front pips, two white back pips, one whole-atlas extend pip.
      {"repeat_row.png",
       [this] {
         auto* r = MakeWidget<NUIRepeat>(panel->transform(), {0, 26}, 10, 12);
         r->set_atlas(atlas);
         r->set_frontSpriteName("red");
         r->set_backSpriteName("white");
         r->set_extendSpriteName("all");
         r->set_Spacing(1);
         r->set_TotalCount(5);
         r->set_Count(2);
         r->set_ExtendCount(1);
       }},
      // A unit square mesh over the whole texture, its top-right corner tinted orange.
      {"mesh.png",
       [this] {
         auto* m = MakeWidget<NUIMesh>(panel->transform(), {8, 8}, 48, 48);
         engine::Ref<engine::Mesh> mesh = engine::Mesh::Create("square");
         mesh->set_vertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
         mesh->set_uv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
         mesh->set_colors32({{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 128, 0, 255}, {255, 255, 255, 255}});
         ASSERT_TRUE(mesh->set_triangles({0, 1, 2, 2, 3, 0}));
         m->set_mesh(mesh);
         m->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
       }},
      // The texture's lower-left to lower-right to top-middle triangle, stretched.
      {"triangle.png",
       [this] {
         auto* t = MakeWidget<NUITriangle>(panel->transform(), {8, 8}, 48, 48);
         t->AddTriangles(material, {{0, 0}, {0.5f, 1}, {1, 0}});
       }},
      // Five points bend the texture into two quads, the second pinched to a point.
      {"mesh_texture_bent.png",
       [this] {
         auto* t = MakeWidget<NUIMeshTexture>(panel->transform(), {8, 8}, 48, 48);
         t->set_texture(engine::Ref<engine::Texture>(texture.Get()));
         t->set_points({{0, 0}, {0, 1}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0.5f}});
       }},
      // The left half (red under blue) three times: upright, a quarter turn left
      // (red to the right), and half of that.
      {"multi_sprite_turns.png",
       [this] {
         auto* m = Centred<NUIMultiSprite>(8, 16);
         m->set_atlas(atlas);
         m->AddSprite("left");
         for (float turn : {0.0f, 45.0f, 90.0f}) {
           m->AddUnit({(turn / 45.0f - 1) * 20, 0, 0}, {1, 1, 1}, engine::Color::white, turn);
         }
       }},
      // Unit 0 the red quadrant at the left, unit 1 the white one at the right,
      // the second half transparent.
      {"multi_texture_rects.png",
       [this] {
         auto* m = Centred<NUIMultiTexture>(16, 16);
         m->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
         m->set_isMulti(true);
         m->AddUnit(engine::Vector3{-12, 0, 0});
         m->AddUnit(engine::Vector3{12, 0, 0}, {1, 1, 1}, {1, 1, 1, 0.5f}, 0);
         m->SetUV(0, {0, 0, 0.5f, 0.5f});
         m->SetUV(1, {0.5f, 0.5f, 0.5f, 0.5f});
       }},
      // The whole sprite at the left; a copy at half alpha to its right; a multi
      // copy of it below, twice, the right one a quarter turn clockwise (red at
      // the top left).
      {"copies.png",
       [this] {
         auto* s = MakeSprite<NUISpriteUV>({12, 44}, 12, 12);
         s->set_pivot(toolkit::Pivot::Center);
         auto* c = MakeWidget<NUICopy>(panel->transform(), {40, 44}, 2, 2);
         c->set_color({1, 1, 1, 0.5f});
         c->set_copy(s);
         auto* m = MakeWidget<NUIMultiCopy>(panel->transform(), {32, 16}, 2, 2);
         m->AddUnit(engine::Vector3{-12, 0, 0});
         m->AddUnit({12, 0, 0}, {1, 1, 1}, engine::Color::white, 90);
         m->set_copy(s);
       }},
      // On a white ground, the quadrants over a 3 x 2 grid with black outlines
      // behind; the second point of the middle row is half way (frame 30 of 60) to
      // its key up and to the right, pushing red into blue.
      {"cloth_track.png",
       [this] {
         MakeSprite<NUISpriteUV>({4, 4}, 56, 56, "white")->set_depth(-1);
         auto* c = Centred<NUICloth>(36, 36);
         c->playOnAwake = false;
         c->set_res(engine::Ref<engine::Object>(texture.Get()));
         c->set_sepX(3);
         c->set_sepY(2);
         c->RebuildMesh();
         c->set_effectStyle(NUICloth::Effect::Outline);
         c->set_effectDistance({2, 2});
         c->CreatAnimation();
         c->AddKeyFrame(5, 60, {0.5f, 0.9f, 0});
         c->mPlayTime = 0.5f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    toolkit::Panel* before = panel;
    c.build();
    Frame();
    auto frame = Frame(true);
    ASSERT_TRUE(frame);
    orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / c.fixture);
    before->gameObject()->DestroyImmediate();
    panel = MakePanel();
  }
}

// The sprite moved right and left an afterimage there, half faded: the whole
// sprite at the left, its copy at half alpha at the right.
TEST_F(EffectsRenderTest, AnAfterimageMidFade) {
  auto* s = MakeSprite<NUISpriteUV>({8, 24}, 16, 16);
  WidgetShadow::Cast(s, 0.05f, 0);
  player.Step(0.1f);
  s->transform()->set_localPosition({40, 24, 0});
  player.Step(0.1f);  // the afterimage, over the sprite
  s->transform()->set_localPosition({8, 24, 0});
  player.Step(0.05f);  // the fade's first step, at its start
  std::optional<engine::RenderTarget> frame;
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { frame = t; });
  player.Step(WidgetShadow::kFadeTime / 2);
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "afterimage_mid_fade.png");
}

}  // namespace
}  // namespace orlith
