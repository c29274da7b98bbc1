// The sprite widgets on the four-quadrant atlas: the sprite choice and its
// settling, pixel-perfect sizes, the windowed sprite's rectangles in clamp and
// repeat mode (windows that once never finished included), the mirrored sprite's
// halves and seam, the arrow's shape and the chart's corner fans.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/log.h"
#include "widgets/effects/sprite_widgets.h"

namespace orlith {
namespace {

using testing::Quadrants;
using testing::Record;

using engine::Ref;
using engine::Vector4;

// One rectangle as a fill wrote it: region (x0, y0, x1, y1) and uv (u0, v0, u1, v1),
// read from corners 0 and 2 of its four vertices.
struct Quad {
  Vector4 region, uv;
  // The comparison is exact, with no tolerance, so expected values have to be numbers that the
  // fill reaches to the last bit.
  bool operator==(const Quad&) const = default;
};
// Lets a failed comparison print the rectangles by value, region first and uv after the bar.
std::ostream& operator<<(std::ostream& os, const Quad& q) {
  return os << "{" << q.region.x << "," << q.region.y << "," << q.region.z << "," << q.region.w << " | " << q.uv.x
            << "," << q.uv.y << "," << q.uv.z << "," << q.uv.w << "}";
}
// Quads come out in the order they were filled, so comparing two lists also checks the drawing
// order. Positions and uvs are read with the same index and must run in parallel.
std::vector<Quad> QuadsOf(const toolkit::UIGeometry& g) {
  std::vector<Quad> out;
  const auto& v = g.verts();
  const auto& uv = g.uvs();
  for (size_t i = 0; i + 3 < v.size(); i += 4) {
    out.push_back({{v[i].x, v[i].y, v[i + 2].x, v[i + 2].y}, {uv[i].x, uv[i].y, uv[i + 2].x, uv[i + 2].y}});
  }
  return out;
}

class SpriteWidgetsTest : public testing::EffectsFixture {};

TEST_F(SpriteWidgetsTest, AtlasAndNameChooseTheRecord) {
  auto* s = MakeWidget<NUISpriteUV>(panel->transform(), {0, 0}, 8, 8);
  // An empty name takes the atlas's first record.
  s->set_atlas(atlas);
  EXPECT_EQ(s->spriteName(), "all");
  ASSERT_NE(s->GetAtlasSprite(), nullptr);
  EXPECT_EQ(s->GetAtlasSprite()->name, "all");
  // A name the atlas lacks stays and gives none; the main texture still comes from the atlas.
  s->set_spriteName("missing");
  EXPECT_EQ(s->GetAtlasSprite(), nullptr);
  EXPECT_FALSE(s->isValid());
  EXPECT_EQ(s->spriteName(), "missing");
  EXPECT_EQ(s->mainTexture(), Ref<engine::Texture>(texture.Get()));
  // Without a record the region falls back to the whole texture.
  EXPECT_EQ(s->GetUVRegion(), engine::Rect(0, 0, 1, 1));
  // A name of the atlas gives its rectangle as the uv region.
  s->set_spriteName("white");
  EXPECT_EQ(s->GetAtlasSprite()->name, "white");
  EXPECT_EQ(s->GetUVRegion(), engine::Rect(0.5f, 0.5f, 0.5f, 0.5f));
  // Another atlas re-resolves the same name; one without records leaves the name.
  Ref<toolkit::Atlas> other = toolkit::Atlas::Create("other");
  other->set_spriteMaterial(material);
  // The record has the same name but covers the whole texture, so the changed region proves that
  // the name was looked up again in the new atlas.
  other->set_spriteList({Record("white", 0, 0, 8, 8)});
  s->set_atlas(other);
  EXPECT_EQ(s->spriteName(), "white");
  EXPECT_EQ(s->GetUVRegion(), engine::Rect(0, 0, 1, 1));
  Ref<toolkit::Atlas> empty = toolkit::Atlas::Create("empty");
  s->set_atlas(empty);
  EXPECT_EQ(s->GetAtlasSprite(), nullptr);
  // An atlas without a material has no texture to hand on.
  EXPECT_FALSE(s->mainTexture().Live());
  // The material: the atlas's, unless one is set.
  s->set_atlas(atlas);
  EXPECT_EQ(s->material(), material);
  // A material set on the widget wins over the one from the atlas.
  Ref<engine::Material> own = engine::Material::Create();
  s->set_material(own);
  EXPECT_EQ(s->material(), own);
}

TEST_F(SpriteWidgetsTest, SameAtlasAndSameNameChangeNothing) {
  auto* s = MakeSprite<NUISpriteUV>({0, 0}, 8, 8, "red");
  Frame();
  ASSERT_FALSE(s->mChanged);
  // mSpriteSet says that the record for the present name has been looked up. Setting the same
  // atlas and name must neither clear it nor mark the widget, as either would cost needless work.
  ASSERT_TRUE(s->mSpriteSet);
  s->set_atlas(atlas);
  s->set_spriteName("red");
  EXPECT_FALSE(s->mChanged);
  EXPECT_TRUE(s->mSpriteSet);
}

TEST_F(SpriteWidgetsTest, ASettledWidgetFillsOnce) {
  auto* s = MakeSprite<NUISpriteUV>({0, 0}, 8, 8, "red");
  int fills = 0;
  // The post-fill hook runs once for each fill that draws, so it serves as a fill counter.
  s->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { ++fills; });
  // Several frames in a row show that a widget with nothing changed does not keep marking itself.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(fills, 1);
  s->set_spriteName("white");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(fills, 2);
}

TEST_F(SpriteWidgetsTest, PixelPerfectTakesThePaddedSizeMadeEven) {
  struct Case {
    const char* name;
    toolkit::SpriteData record;
    float pixelSize;
    int width, height;
  };
  toolkit::SpriteData padded = Record("padded", 0, 0, 13, 10);
  padded.paddingLeft = 1;
  // Padding counts towards the size: 13 + 1 = 14 is already even and stays. The pixel size is
  // applied before rounding, so 25 x 0.5 = 12.5 ends as 12. Sizes still odd after that go up by
  // one, 15 to 16 and 9 to 10.
  const Case cases[] = {
      {"13 + 1 wide", padded, 1, 14, 10},
      {"25 at one half rounds to 12", Record("half", 0, 0, 25, 9), 0.5f, 12, 4},  // 4.5 rounds to 4
      {"odd sizes gain one", Record("odd", 0, 0, 15, 9), 1, 16, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    atlas->set_spriteList({c.record});
    atlas->set_pixelSize(c.pixelSize);
    auto* s = MakeSprite<NUISpriteUV>({0.4f, 0}, 50, 50, c.record.name);
    s->MakePixelPerfect();
    EXPECT_EQ(s->width(), c.width);
    EXPECT_EQ(s->height(), c.height);
    // The widget starts at x = 0.4, and a position of 0 shows that the toolkit's own step followed
    // the sizing.
    EXPECT_EQ(s->transform()->localPosition().x, 0);  // the toolkit's step ran
  }
  // Without a record nothing happens, not even the toolkit's step.
  auto* none = MakeSprite<NUISpriteUV>({0.4f, 0}, 50, 50, "missing");
  none->MakePixelPerfect();
  EXPECT_EQ(none->width(), 50);
  // The untouched 0.4 shows that the call ended before the toolkit's step.
  EXPECT_FLOAT_EQ(none->transform()->localPosition().x, 0.4f);
}

TEST_F(SpriteWidgetsTest, WindowedSpriteRectangles) {
  using Mode = engine::TextureWrapMode;
  // The window is the part of the uv plane stretched over the 40 x 20 widget; the quads are what
  // must be drawn of it, in order.
  struct Case {
    const char* name;
    Mode mode;
    engine::Rect window;
    std::vector<Quad> quads;
  };
  // In clamp mode a window from -0.5 to 0.5 meets the texture halfway, so the quad starts at x =
  // 20 and samples u from 0 to 0.5. In repeat mode a window from -0.25 to 0.75 first shows the
  // last quarter of a tile over 10 units, then three quarters of the next over 30. At 3e9 the
  // start is a whole number of tiles, so it draws just as a start at 0 does.
  const Case cases[] = {
      {"clamp whole", Mode::Clamp, {0, 0, 1, 1}, {{{0, 0, 40, 20}, {0, 0, 1, 1}}}},
      {"clamp moved left", Mode::Clamp, {-0.5f, 0, 1, 1}, {{{20, 0, 40, 20}, {0, 0, 0.5f, 1}}}},
      {"clamp middle quarter", Mode::Clamp, {0.25f, 0.25f, 0.5f, 0.5f}, {{{0, 0, 40, 20}, {0.25f, 0.25f, 0.75f, 0.75f}}}},
      {"mirror acts as clamp", Mode::Mirror, {-0.5f, 0, 1, 1}, {{{20, 0, 40, 20}, {0, 0, 0.5f, 1}}}},
      // No width: finite edges, the zero divisor clamping by the sign (0 / 0 gives 0).
      {"clamp zero width", Mode::Clamp, {0.25f, 0, 0, 1}, {{{0, 0, 40, 20}, {0.25f, 0, 0.25f, 1}}}},
      {"clamp zero width at 0", Mode::Clamp, {0, 0, 0, 1}, {{{0, 0, 40, 20}, {0, 0, 0, 1}}}},
      {"repeat whole", Mode::Repeat, {0, 0, 1, 1}, {{{0, 0, 40, 20}, {0, 0, 1, 1}}}},
      {"repeat twice across", Mode::Repeat, {0, 0, 2, 1},
       {{{0, 0, 20, 20}, {0, 0, 1, 1}}, {{20, 0, 40, 20}, {0, 0, 1, 1}}}},
      {"repeat moved half", Mode::Repeat, {0.5f, 0, 1, 1},
       {{{0, 0, 20, 20}, {0.5f, 0, 1, 1}}, {{20, 0, 40, 20}, {0, 0, 0.5f, 1}}}},
      {"repeat inside one tile", Mode::Repeat, {0.25f, 0, 0.5f, 1}, {{{0, 0, 40, 20}, {0.25f, 0, 0.75f, 1}}}},
      {"repeat negative x", Mode::Repeat, {-0.25f, 0, 1, 1},
       {{{0, 0, 10, 20}, {0.75f, 0, 1, 1}}, {{10, 0, 40, 20}, {0, 0, 0.75f, 1}}}},
      {"repeat rows bottom-up", Mode::Repeat, {0, 0, 1, 2},
       {{{0, 0, 40, 10}, {0, 0, 1, 1}}, {{0, 10, 40, 20}, {0, 0, 1, 1}}}},
      {"repeat zero width", Mode::Repeat, {0, 0, 0, 1}, {}},
      // These once never finished.
      {"repeat NaN", Mode::Repeat, {std::nanf(""), 0, 1, 1}, {}},
      {"repeat infinite height", Mode::Repeat, {0, 0, 1, std::numeric_limits<float>::infinity()}, {}},
      {"repeat 1e8 wide", Mode::Repeat, {0, 0, 1e8f, 1}, {}},
      {"repeat beyond the int range", Mode::Repeat, {3e9f, 0, 1, 1}, {{{0, 0, 40, 20}, {0, 0, 1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = MakeSprite<NUISpriteUV>({0, 0}, 40, 20);
    s->set_wrapMode(c.mode);
    s->set_uvRect(c.window);
    bool postFill = false;
    s->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { postFill = true; });
    Frame();
    EXPECT_EQ(QuadsOf(s->geometry()), c.quads);
    EXPECT_EQ(s->geometry().currentIndicesCount(), static_cast<int32_t>(6 * c.quads.size()));
    // A fill that draws nothing must not call the post-fill hook, so the flag follows the expected
    // list.
    EXPECT_EQ(postFill, !c.quads.empty());
    s->gameObject()->DestroyImmediate();
  }
}

TEST_F(SpriteWidgetsTest, TooManyTilesAreLoggedOncePerWidget) {
  engine::LogCapture log;
  auto* s = MakeSprite<NUISpriteUV>({0, 0}, 40, 20);
  s->set_wrapMode(engine::TextureWrapMode::Repeat);
  // That makes 20301 rectangles, above the 16250 named in the error, while the 101 x 101 = 10201
  // used further down stay below it.
  s->set_uvRect({0, 0, 200, 100});  // 201 x 101 rectangles
  Frame();
  // Another window, also too large, forces a second refused fill, which must not log again.
  s->set_uvRect({0, 0, 300, 100});
  Frame();
  EXPECT_TRUE(s->geometry().verts().empty());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "16250"));
  // The refusal belongs to the window, not to the widget: a smaller window draws again.
  s->set_uvRect({0, 0, 100, 100});  // 101 x 101 still draw
  Frame();
  EXPECT_FALSE(s->geometry().verts().empty());
}

TEST_F(SpriteWidgetsTest, SettingTheSameWindowChangesNothing) {
  auto* s = MakeSprite<NUISpriteUV>({0, 0}, 40, 20);
  Frame();
  // These are the values a new widget already holds, so neither call may mark it.
  s->set_uvRect({0, 0, 1, 1});
  s->set_wrapMode(engine::TextureWrapMode::Clamp);
  EXPECT_FALSE(s->mChanged);
  // Only the height differs, which shows that the comparison covers the last part of the rectangle
  // too.
  s->set_uvRect({0, 0, 1, 1.5f});
  EXPECT_TRUE(s->mChanged);
}

TEST_F(SpriteWidgetsTest, MirroredSpriteHalvesAndSeam) {
  struct Case {
    const char* name;
    bool vertical;
    // Width of the strip laid over the seam, or its height when the halves are stacked; at 0 or
    // below there is no strip.
    float gap;
    std::vector<Quad> quads;
  };
  // A 40 x 20 widget on the "left" half (u 0..0.5); e = 0.5 / width (or height).
  const float eh = 0.5f / 40, ev = 0.5f / 20;
  // The second half covers its region with the uv reversed, u from 0.5 back to 0, which makes it a
  // mirror image. A gap of 4 centres the strip on the seam at 20, from 18 to 22. With eh = 0.0125
  // it samples u from 0.4625 to 0.4875, just inside the sprite's inner edge. Stacked, the same
  // rule applies to y and v around the seam at 10.
  const Case cases[] = {
      {"side by side", false, 0, {{{0, 0, 20, 20}, {0, 0, 0.5f, 1}}, {{20, 0, 40, 20}, {0.5f, 0, 0, 1}}}},
      {"negative gap draws no strip", false, -1,
       {{{0, 0, 20, 20}, {0, 0, 0.5f, 1}}, {{20, 0, 40, 20}, {0.5f, 0, 0, 1}}}},
      {"seam strip first", false, 4,
       {{{18, 0, 22, 20}, {0.5f - 3 * eh, 0, 0.5f - eh, 1}},
        {{0, 0, 20, 20}, {0, 0, 0.5f, 1}},
        {{20, 0, 40, 20}, {0.5f, 0, 0, 1}}}},
      {"one above the other", true, 4,
       {{{0, 8, 40, 12}, {0, 1 - 3 * ev, 0.5f, 1 - ev}},
        {{0, 0, 40, 10}, {0, 0, 0.5f, 1}},
        {{0, 10, 40, 20}, {0, 1, 0.5f, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = MakeSprite<NUISymmetricalSprite>({0, 0}, 40, 20, "left");
    s->set_isVertical(c.vertical);
    s->set_gap(c.gap);
    Frame();
    EXPECT_EQ(QuadsOf(s->geometry()), c.quads);
    EXPECT_EQ(s->geometry().currentIndicesCount(), static_cast<int32_t>(6 * c.quads.size()));
    s->gameObject()->DestroyImmediate();
  }
}

TEST_F(SpriteWidgetsTest, MirroredPixelPerfectDoublesTheMirroredAxis) {
  // Both sizes are odd, which shows the order of the steps: 15 is doubled to 30 first and needs no
  // rounding up, where evening it first would give 32.
  atlas->set_spriteList({Record("half", 0, 0, 15, 9)});
  for (const bool vertical : {false, true}) {
    auto* s = MakeSprite<NUISymmetricalSprite>({0, 0}, 50, 50, "half");
    s->set_isVertical(vertical);
    s->MakePixelPerfect();
    EXPECT_EQ(s->width(), vertical ? 16 : 30);
    EXPECT_EQ(s->height(), vertical ? 18 : 10);
  }
}

TEST_F(SpriteWidgetsTest, MirroredDrawingDimensionsLeaveThePaddings) {
  toolkit::SpriteData padded = Record("padded", 0, 0, 8, 8);
  padded.paddingLeft = 1, padded.paddingRight = 1, padded.paddingTop = 2;
  atlas->set_spriteList({padded, Record("plain", 0, 0, 8, 8)});
  // Side by side: gw = 2 x 10 = 20 over 40 units, gh = 10 over 20.
  auto* s = MakeSprite<NUISymmetricalSprite>({0, 0}, 40, 20, "padded");
  // One padding pixel is worth 40 / 20 = 2 units across and 20 / 10 = 2 units up. The sides
  // therefore lose 2 each, and the top loses 2 x 2 = 4, leaving 16.
  EXPECT_EQ(s->drawingDimensions(), Vector4(2, 0, 38, 16));
  s->set_spriteName("plain");
  EXPECT_EQ(s->drawingDimensions(), Vector4(0, 0, 40, 20));
}

TEST_F(SpriteWidgetsTest, ArrowOnATallWidget) {
  auto* a = MakeSprite<NUIArrow>({0, 0}, 20, 40);
  Frame();
  const auto& v = a->geometry().verts();
  // Two quads: vertices 0 to 3 are the shaft and 4 to 7 the head. The count is asserted because
  // the lines below index straight into the list.
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0], engine::Vector3(8, 30, 0));  // the notch at three quarters
  EXPECT_EQ(v[3], engine::Vector3(12, 30, 0));
  EXPECT_EQ(v[5], engine::Vector3(0, 20, 0));  // the wings at half
  EXPECT_EQ(v[6], engine::Vector3(10, 40, 0));  // the tip
  EXPECT_EQ(v[7], engine::Vector3(20, 20, 0));
  // The uv follows the position within the widget: the tip at (10, 40) of 20 x 40 samples (0.5,
  // 1).
  EXPECT_EQ(a->geometry().uvs()[6], engine::Vector2(0.5f, 1));

  a->set_Value(1.5f);
  EXPECT_EQ(a->Value(), 1);
  Frame();
  // 2 is held to 1, the value already stored, so nothing is marked; the frame before it cleared
  // the mark left by 1.5.
  a->set_Value(2);
  EXPECT_FALSE(a->mChanged);
}

TEST_F(SpriteWidgetsTest, ChartCornerFans) {
  struct Case {
    int32_t corners;
    size_t vertices;
  };
  // Up to four corners fit in a single quad. Beyond that each quad holds the centre and three
  // corners, covering two sectors, so n corners need n / 2 quads rounded up: 5 and 6 take three, 7
  // takes four.
  const Case cases[] = {{3, 4}, {4, 4}, {5, 12}, {6, 12}, {7, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners);
    auto* chart = MakeSprite<NUIChart>({0, 0}, 40, 40);
    chart->set_Vertices(c.corners);
    Frame();
    const auto& v = chart->geometry().verts();
    ASSERT_EQ(v.size(), c.vertices);
    EXPECT_EQ(chart->geometry().currentIndicesCount(), static_cast<int32_t>(c.vertices / 4 * 6));
    // Corner 0 straight up, the next clockwise (to the right).
    const size_t first = c.corners <= 4 ? 0 : 1;
    EXPECT_NEAR(v[first].x, 20, 1e-4);
    EXPECT_NEAR(v[first].y, 40, 1e-4);
    EXPECT_GT(v[first + 1].x, 20);
    if (c.corners == 3) {
      // A triangle still fills four vertices, so the fourth repeats the first and the second half
      // of the quad has no area.
      EXPECT_EQ(v[3], v[0]);
    }
    if (c.corners == 6) {
      EXPECT_EQ(v[11], v[1]);  // the last quad ends at corner 0
    }
    chart->gameObject()->DestroyImmediate();
  }
}

TEST_F(SpriteWidgetsTest, ChartValues) {
  auto* chart = MakeSprite<NUIChart>({0, 0}, 40, 40);
  chart->set_Vertices(2);
  // Fewer than three corners make no area, so 2 is raised to 3.
  EXPECT_EQ(chart->Vertices(), 3);
  chart->set_Vertices(5);
  // One value per corner gives its distance from the centre as a share of the full radius. The
  // corner count is set first, so the five values match it and the array is kept as it is.
  auto values = std::make_shared<std::vector<float>>(std::vector<float>{0, 1, 1, 1, 1});
  chart->SetVertexValues(values);
  EXPECT_EQ(chart->VertexValues(), values);  // the caller's own array
  Frame();
  // A value of 0 puts corner 0 on the centre, its uv on the texture's centre.
  EXPECT_EQ(chart->geometry().verts()[1], engine::Vector3(20, 20, 0));
  EXPECT_EQ(chart->geometry().uvs()[1], engine::Vector2(0.5f, 0.5f));
  EXPECT_EQ(chart->outerUV(), engine::Rect(0, 0, 1, 1));
  chart->set_Vertices(7);
  // Corners added by a larger count start at 1, the full radius, and the values already there
  // stay.
  EXPECT_EQ(*chart->VertexValues(), (std::vector<float>{0, 1, 1, 1, 1, 1, 1}));
  chart->SetVertexValues(std::make_shared<std::vector<float>>(std::vector<float>{0.5f}));
  // A short array is filled up with 0 instead, so corners without a value lie on the centre.
  EXPECT_EQ(*chart->VertexValues(), (std::vector<float>{0.5f, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SpriteWidgetsTest, AChartOfTooManyCornersDrawsAndAllocatesNothing) {
  engine::LogCapture log;
  auto* chart = MakeSprite<NUIChart>({0, 0}, 40, 40);
  // An array of one float per corner would take about 8 GiB here, so the limit must be checked
  // before the values are allocated, not just before drawing.
  chart->set_Vertices(std::numeric_limits<int32_t>::max());
  Frame();
  Frame();
  EXPECT_TRUE(chart->geometry().verts().empty());
  EXPECT_TRUE(chart->VertexValues()->empty());
  // Two frames ran, and one entry shows that the error is not repeated with each of them.
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

}  // namespace
}  // namespace orlith
