// Fragment widgets: placement and size from their polygons, the fan of each polygon,
// the source's rich parameters, and the effect that hides a widget's own drawing.

#include <gtest/gtest.h>

#include <vector>

#include "effects_fixture.h"
#include "platform/toolkit/sprites.h"
#include "widgets/effects/fragment.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using Triangle = WidgetEffect::Triangle;

// Builds one Triangle whose positions, UVs and colours run in parallel, one entry per point.
// `counts` cuts the points, in order, into consecutive polygons, so {3, 5} means points 0-2 and
// then 3-7. The counts are not checked against the number of points, which the bad-count test
// relies on. Alpha 200 lets a test tell these vertex colours from plain white.
Triangle Polygon(std::vector<Vector2> points, std::vector<int32_t> counts) {
  Triangle t;
  t.verts.emplace();
  t.uvs.emplace();
  t.cols.emplace();
  for (Vector2 p : points) {
    t.verts->emplace_back(p.x, p.y, 0);
    t.uvs->push_back(Vector2(0.5f, 0.5f));
    t.cols->push_back(Color32(255, 255, 255, 200));
  }
  t.counts = std::move(counts);
  return t;
}

class FragmentTest : public testing::EffectsFixture {
 protected:
  toolkit::Sprite* Source() { return MakeSprite<toolkit::Sprite>({8, 8}, 32, 32); }
};

TEST_F(FragmentTest, SitsAtTheCentreOfItsPolygonsAndTakesTheirSize) {
  toolkit::Sprite* source = Source();
  source->set_depth(7);
  // The box spans x 10 to 30 and y -5 to 5, so the centre is (20, 0) and the size 20 x 10.
  // Vertices are drawn relative to that centre: (10, -5) becomes (-10, -5).
  NUIFragment* f = NUIFragment::Generate(source, std::vector<Triangle>{Polygon({{10, -5}, {10, 5}, {30, 5}, {30, -5}}, {4})});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->gameObject()->name(), "fragment");
  EXPECT_EQ(f->transform()->parent(), source->transform());
  EXPECT_EQ(f->transform()->localPosition(), Vector3(20, 0, 0));
  EXPECT_EQ(f->width(), 20);
  EXPECT_EQ(f->height(), 10);
  EXPECT_EQ(f->depth(), 7);
  Frame();
  const std::vector<Vector3>& v = f->geometry().verts();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], Vector3(-10, -5, 0));
  EXPECT_EQ(f->geometry().colors()[0], Color32(255, 255, 255, 200));
  EXPECT_EQ(*f->geometry().mIndices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(NUIFragment::Generate(nullptr, std::vector<Triangle>{}), nullptr);
}

TEST_F(FragmentTest, SizesRoundHalvesToEven) {
  toolkit::Sprite* source = Source();
  // The two widths are needed together: rounding halves up would turn 20.5 into 21, and truncation
  // would turn 21.5 into 21.
  for (const auto& [w, want] : {std::pair{20.5f, 20}, std::pair{21.5f, 22}}) {
    NUIFragment* f = NUIFragment::Generate(source, std::vector<Triangle>{Polygon({{0, 0}, {0, 4}, {w, 4}}, {3})});
    EXPECT_EQ(f->width(), want) << w;
  }
}

TEST_F(FragmentTest, EachPolygonIsAFanOfItsOwnVertices) {
  toolkit::Sprite* source = Source();
  struct Case {
    int32_t corners;
    std::vector<int32_t> indices;
  };
  // The exact index order is pinned, not just the area covered. The first four corners form a quad
  // as 0 1 2, 2 3 0; the corners after it are joined back to corners 0 and 3, as in 4 0 3 for five
  // corners.
  const Case cases[] = {
      {3, {0, 1, 2}},
      {5, {0, 1, 2, 2, 3, 0, 4, 0, 3}},
      {6, {0, 1, 2, 2, 3, 0, 4, 5, 0, 0, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners);
    std::vector<Vector2> ring;
    // Points on a parabola are distinct and convex for any corner count; only the indices are
    // compared.
    for (int32_t i = 0; i < c.corners; ++i) ring.emplace_back(static_cast<float>(i), static_cast<float>(i * i));
    // A first polygon of three shifts the second's indices by three.
    std::vector<Vector2> both = {{0, 0}, {0, 1}, {1, 1}};
    both.insert(both.end(), ring.begin(), ring.end());
    NUIFragment* f = NUIFragment::Generate(source, std::vector<Triangle>{Polygon(both, {3, c.corners})});
    Frame();
    std::vector<int32_t> want = {0, 1, 2};
    for (int32_t i : c.indices) want.push_back(i + 3);
    EXPECT_EQ(*f->geometry().mIndices, want);
    f->gameObject()->DestroyImmediate();
  }
}

TEST_F(FragmentTest, BadCountsAreSkippedOrEndTheWalk) {
  toolkit::Sprite* source = Source();
  testing::LogLines log;
  // 7 is skipped with the warning; 3 draws; the last 4 would pass the end.
  std::vector<Vector2> points;
  for (int i = 0; i < 12; ++i) points.emplace_back(static_cast<float>(i % 4), static_cast<float>(i / 4));
  // Of the 12 points, 7 + 3 uses ten, so a further 4 would need fourteen. The second Triangle's
  // two-point polygon adds no vertices and no second warning.
  NUIFragment* f = NUIFragment::Generate(source, std::vector<Triangle>{Polygon(points, {7, 3, 4}), Polygon({{0, 0}, {1, 1}}, {2})});
  Frame();
  EXPECT_EQ(f->geometry().verts().size(), 3u);
  // The skipped polygon still uses up its seven points, so the drawn one starts at index 7. The
  // comparison is with the fragment's own vertices, because drawn positions are relative to the
  // centre and differ from the input.
  EXPECT_EQ(f->geometry().verts()[0], (*f->triangle)[0].verts->at(7));
  EXPECT_EQ(log.Count("三角形超数"), 1u);
}

TEST_F(FragmentTest, NoPositionsGiveAnEmptyBoxAtTheOrigin) {
  toolkit::Sprite* source = Source();
  // A default Triangle has none of its optional arrays set, so there is no point to measure a box
  // from.
  NUIFragment* f = NUIFragment::Generate(source, std::vector<Triangle>{Triangle()});
  EXPECT_EQ(f->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(f->min, Vector2(0, 0));
  EXPECT_EQ(f->max, Vector2(0, 0));
}

TEST_F(FragmentTest, DrawsWithTheSourcesLookAndRichParameters) {
  toolkit::Sprite* source = Source();
  source->set_gray(1);
  NUIFragment* f = NUIFragment::Generate(source, std::vector<Triangle>{Polygon({{0, 0}, {0, 4}, {4, 4}}, {3})});
  EXPECT_EQ(f->material(), source->material());
  EXPECT_EQ(f->mainTexture(), source->mainTexture());
  Frame();
  EXPECT_EQ(f->geometry().mSliceAndGray, source->geometry().mSliceAndGray);
  // Rules out the equality above holding merely because both values are zero.
  EXPECT_NE(f->geometry().mSliceAndGray, 0);
  // Without a source there is nothing to draw with.
  source->gameObject()->DestroyImmediate();
}

TEST_F(FragmentTest, FragEffectHidesItsTargetUntilDestroyed) {
  toolkit::Sprite* source = Source();
  // Draws once without the effect, so that the empty geometry later can only come from adding it.
  Frame();
  ASSERT_FALSE(source->geometry().verts().empty());
  engine::Ref<NUIFragEffect> hide = source->gameObject()->AddComponent<NUIFragEffect>();
  Frame();
  EXPECT_EQ(hide->mTarget.Get(), source);
  EXPECT_TRUE(source->geometry().verts().empty());
  // Destroys the component alone; the sprite stays and fills its geometry again on the next frame.
  hide->DestroyImmediate();
  Frame();
  EXPECT_FALSE(source->geometry().verts().empty());
}

TEST_F(FragmentTest, ALoneFragEffectSwitchesItselfOff) {
  // This object carries no widget, so the effect has no target to hide.
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("lone");
  engine::Ref<NUIFragEffect> e = go->AddComponent<NUIFragEffect>();
  Frame();
  EXPECT_FALSE(e->enabled());
}

}  // namespace
}  // namespace orlith
