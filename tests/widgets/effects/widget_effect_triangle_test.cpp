// Cutting a widget's quads along one triangle: known cuts from a table, then a
// property over seeded jittered grids (the polygons tile each cell exactly).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/math/random.h"
#include "widgets/effects/widget_effect.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using Triangle = WidgetEffect::Triangle;

// Quads of `size` over n x n cells from the origin, corners BL, TL, TR, BR; uv and
// colour affine in the position.
struct Geometry {
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color32> cols;
  float extent = 0;
  Vector2 Uv(Vector2 p) const { return p / extent; }
  static std::array<float, 4> Colour(Vector2 p) { return {2 * p.x + 3 * p.y, 200 - 3 * p.x, p.x + p.y, 255}; }
};

Geometry Quads(int n, float size) {
  Geometry g;
  g.extent = static_cast<float>(n) * size;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const float x = static_cast<float>(c) * size, y = static_cast<float>(r) * size;
      for (Vector2 p : {Vector2(x, y), Vector2(x, y + size), Vector2(x + size, y + size), Vector2(x + size, y)}) {
        g.verts.emplace_back(p.x, p.y, 0);
        g.uvs.push_back(g.Uv(p));
        const std::array<float, 4> c4 = Geometry::Colour(p);
        g.cols.emplace_back(static_cast<uint8_t>(c4[0]), static_cast<uint8_t>(c4[1]), static_cast<uint8_t>(c4[2]),
                            static_cast<uint8_t>(c4[3]));
      }
    }
  }
  return g;
}

Triangle Cut(std::vector<Vector2> f, const Geometry& g) { return Triangle(f, g.verts, g.uvs, g.cols); }

// Signed area (negative for clockwise in a y-up frame), in double.
double SignedArea(const std::vector<Vector3>& v, size_t from, size_t n) {
  double a = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector3 p = v[from + i], q = v[from + (i + 1) % n];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a / 2;
}

double Area(const Triangle& t) {
  double sum = 0;
  size_t s = 0;
  if (!t.verts) return 0;
  for (int32_t c : *t.counts) {
    sum += std::abs(SignedArea(*t.verts, s, static_cast<size_t>(c)));
    s += static_cast<size_t>(c);
  }
  return sum;
}

class WidgetEffectTriangleTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::SetMainThread(); }  // the log's main-thread handlers
};

TEST_F(WidgetEffectTriangleTest, KnownCuts) {
  const Geometry quad = Quads(1, 10);
  struct Case {
    const char* name;
    std::vector<Vector2> cut;
    std::vector<int32_t> counts;
    double area;
  };
  const Case cases[] = {
      // Both widget triangles whole, each with its own corners.
      {"covers the quad", {{-5, -5}, {-5, 30}, {30, -5}}, {3, 3}, 100},
      // Only its corners, inside the first widget triangle.
      {"inside a triangle", {{1, 3}, {1, 8}, {6, 8}}, {3}, 12.5},
      // Boxes that only touch are not compared further.
      {"touches the box edge", {{10, 0}, {10, 10}, {20, 0}}, {}, 0},
      // The quad's diagonal runs through f1; both halves keep their parts.
      {"line through f1", {{0, 5}, {5, 5}, {5, 0}}, {3, 3}, 12.5},
      // The left edge passes through f0, the corner E2 shares with E0.
      {"line through E2's corner", {{0, 5}, {5, 10}, {5, 5}}, {3}, 12.5},
      // A quad edge along a cut edge (equal slopes never cross).
      {"edge along an edge", {{0, 0}, {0, 10}, {10, 10}}, {3}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Triangle t = Cut(c.cut, quad);
    ASSERT_TRUE(t.counts);
    EXPECT_EQ(*t.counts, c.counts);
    EXPECT_NEAR(Area(t), c.area, 1e-4);
    EXPECT_EQ(t.verts.has_value(), !c.counts.empty());
  }
}

TEST_F(WidgetEffectTriangleTest, ACoveringCutKeepsTheQuadsOwnCorners) {
  const Geometry quad = Quads(1, 10);
  const Triangle t = Cut({{-5, -5}, {-5, 30}, {30, -5}}, quad);
  ASSERT_TRUE(t.verts);
  const std::vector<size_t> from = {0, 1, 2, 2, 3, 0};
  ASSERT_EQ(t.verts->size(), from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    EXPECT_EQ((*t.verts)[i], quad.verts[from[i]]);
    EXPECT_EQ((*t.uvs)[i], quad.uvs[from[i]]);
    EXPECT_EQ((*t.cols)[i], quad.cols[from[i]]);
  }
}

TEST_F(WidgetEffectTriangleTest, ACutInsideATriangleInterpolatesUvAndColour) {
  const Geometry quad = Quads(1, 10);
  const Triangle t = Cut({{1, 3}, {1, 8}, {6, 8}}, quad);
  ASSERT_TRUE(t.verts);
  ASSERT_EQ(t.verts->size(), 3u);
  const Vector2 want[] = {{1, 3}, {1, 8}, {6, 8}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*t.verts)[i], Vector3(want[i].x, want[i].y, 0));
    EXPECT_NEAR((*t.uvs)[i].x, want[i].x / 10, 1e-6);
    EXPECT_NEAR((*t.uvs)[i].y, want[i].y / 10, 1e-6);
    EXPECT_EQ((*t.cols)[i].r, static_cast<uint8_t>(2 * want[i].x + 3 * want[i].y));
  }
}

TEST_F(WidgetEffectTriangleTest, ColoursRoundHalvesToEven) {
  // f0 sits half way up the first widget triangle's first edge: u = 0.5, v = 0.
  for (const auto& [top, want] : {std::pair{255, 128}, std::pair{253, 126}}) {
    SCOPED_TRACE(top);
    Geometry quad = Quads(1, 10);
    quad.cols[1].r = static_cast<uint8_t>(top);
    quad.cols[0].r = 0;
    const Triangle t = Cut({{0, 5}, {5, 10}, {5, 5}}, quad);
    ASSERT_TRUE(t.verts);
    bool found = false;
    for (size_t i = 0; i < t.verts->size(); ++i) {
      if ((*t.verts)[i] == Vector3(0, 5, 0)) {
        found = true;
        EXPECT_EQ((*t.cols)[i].r, want);
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(WidgetEffectTriangleTest, ACutOfOtherThanThreePointsLogsAndKeepsNothing) {
  const Geometry quad = Quads(1, 10);
  for (const std::vector<Vector2>& cut : {std::vector<Vector2>{{0, 0}, {0, 10}},
                                          std::vector<Vector2>{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}) {
    testing::LogLines log;
    const Triangle t = Cut(cut, quad);
    EXPECT_EQ(log.Count("Creat Triangle need 3 points"), 1u);
    EXPECT_FALSE(t.verts || t.uvs || t.cols || t.counts);
  }
}

TEST_F(WidgetEffectTriangleTest, ShortListsAndBadTrianglesAreNotRead) {
  Geometry g = Quads(2, 10);
  // Six vertices: one whole quad and half of another; uvs shorter still.
  g.verts.resize(6);
  g.uvs.resize(5);
  const Triangle t = Cut({{-5, -5}, {-5, 60}, {60, -5}}, g);
  ASSERT_TRUE(t.counts);
  EXPECT_EQ(*t.counts, (std::vector<int32_t>{3, 3}));
  // A quad of no area and one with a NaN corner cover nothing.
  Geometry bad = Quads(1, 10);
  bad.verts[1] = bad.verts[0];
  bad.verts[2] = bad.verts[3];
  EXPECT_TRUE(Cut({{-5, -5}, {-5, 30}, {30, -5}}, bad).counts->empty());
  bad = Quads(1, 10);
  bad.verts[0].x = std::nanf("");
  const Triangle nan = Cut({{-5, -5}, {-5, 30}, {30, -5}}, bad);
  EXPECT_EQ(*nan.counts, (std::vector<int32_t>{}));
}

// The grid of the break-up: outer points on the rectangle, inner ones jittered.
std::vector<Vector2> JitteredGrid(int sepX, int sepY, float w, float h, engine::Xorshift128& rng) {
  std::vector<Vector2> p;
  const float cw = w / static_cast<float>(sepX), ch = h / static_cast<float>(sepY);
  for (int i = 0; i <= sepY; ++i) {
    for (int j = 0; j <= sepX; ++j) {
      const float x = j == 0 ? 0 : j == sepX ? w : cw * static_cast<float>(j) + rng.Range(-0.4f * cw, 0.4f * cw);
      const float y = i == 0 ? 0 : i == sepY ? h : ch * static_cast<float>(i) + rng.Range(-0.4f * ch, 0.4f * ch);
      p.emplace_back(x, y);
    }
  }
  return p;
}

double TriangleArea(const std::vector<Vector2>& t) {
  return std::abs((static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
                  (static_cast<double>(t[2].x) - t[0].x) * (static_cast<double>(t[1].y) - t[0].y)) / 2;
}

// Within 1e-3 of the cut, whichever way it winds (a strongly jittered cell may fold).
bool InsideOrNear(Vector3 p, const std::vector<Vector2>& t) {
  const double winding = (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
                         (static_cast<double>(t[1].y) - t[0].y) * (static_cast<double>(t[2].x) - t[0].x);
  const double side = winding > 0 ? -1 : 1;
  for (int k = 0; k < 3; ++k) {
    const Vector2 a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double cross = (static_cast<double>(b.x) - a.x) * (p.y - a.y) - (static_cast<double>(b.y) - a.y) * (p.x - a.x);
    if (side * cross / len > 1e-3) return false;
  }
  return true;
}

TEST_F(WidgetEffectTriangleTest, JitteredGridsTileEveryCell) {
  const Geometry g = Quads(3, 10);
  for (int seed = 1; seed <= 40; ++seed) {
    engine::Xorshift128 rng(seed);
    const int sepX = 2 + seed % 5, sepY = 2 + (seed / 5) % 5;
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << sepX << " x " << sepY);
    const std::vector<Vector2> p = JitteredGrid(sepX, sepY, 30, 30, rng);
    auto at = [&](int i, int j) { return p[static_cast<size_t>(i * (sepX + 1) + j)]; };
    for (int i = 0; i < sepY; ++i) {
      for (int j = 0; j < sepX; ++j) {
        double covered = 0, want = 0;
        for (const std::vector<Vector2>& cut :
             {std::vector<Vector2>{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
              std::vector<Vector2>{at(i + 1, j + 1), at(i, j + 1), at(i, j)}}) {
          want += TriangleArea(cut);
          const Triangle t = Cut(cut, g);
          if (!t.verts) continue;
          ASSERT_EQ(t.verts->size(), t.uvs->size());
          ASSERT_EQ(t.verts->size(), t.cols->size());
          size_t s = 0;
          for (int32_t c : *t.counts) {
            ASSERT_GE(c, 3);
            ASSERT_LE(c, 6);
            if (c >= 4) {
              EXPECT_LT(SignedArea(*t.verts, s, static_cast<size_t>(c)), 0) << "clockwise";
            }
            // Convex: every turn goes the same way.
            for (int k = 0; k < c && c >= 4; ++k) {
              const Vector3 a = (*t.verts)[s + static_cast<size_t>(k)];
              const Vector3 b = (*t.verts)[s + static_cast<size_t>((k + 1) % c)];
              const Vector3 d = (*t.verts)[s + static_cast<size_t>((k + 2) % c)];
              const double turn = (static_cast<double>(b.x) - a.x) * (d.y - b.y) - (static_cast<double>(b.y) - a.y) * (d.x - b.x);
              EXPECT_LT(turn, 1e-3);
            }
            s += static_cast<size_t>(c);
          }
          ASSERT_EQ(s, t.verts->size());
          for (size_t k = 0; k < t.verts->size(); ++k) {
            const Vector3 v = (*t.verts)[k];
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            EXPECT_TRUE(InsideOrNear(v, cut));
            EXPECT_NEAR((*t.uvs)[k].x, v.x / 30, 1e-4);
            EXPECT_NEAR((*t.uvs)[k].y, v.y / 30, 1e-4);
            const std::array<float, 4> c4 = Geometry::Colour(Vector2(v.x, v.y));
            EXPECT_NEAR((*t.cols)[k].r, c4[0], 1.0);
            EXPECT_NEAR((*t.cols)[k].g, c4[1], 1.0);
            EXPECT_NEAR((*t.cols)[k].b, c4[2], 1.0);
          }
          covered += Area(t);
        }
        EXPECT_NEAR(covered, want, 1e-4 * want);
      }
    }
  }
}

}  // namespace
}  // namespace orlith
