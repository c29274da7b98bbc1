/*
 * Draws rectangles, nine-slices, tiles, fills and sprites into a geometry buffer and compares the
 * vertices, uvs, colours, indices and logged errors with worked values. Each quad is four vertices
 * running bottom-left, top-left, top-right, bottom-right, and the fixture reads a region and a uv
 * rectangle back from the first and third. The buffer keeps growing over several draws, so tests
 * that need a fresh count clear it first. The last tests pass the same buffers to the rasterizer
 * and compare the frame with a stored picture.
 */
#include "ui/graphics/rich_vertex_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/draw_item.h"
#include "platform/engine/render/rasterizer.h"
#include "platform/engine/render/render_target.h"
#include "platform/toolkit/ui_geometry.h"
#include "tests/support/png_frame.h"

namespace orlith {
namespace {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using D = RichVertexDraw;

constexpr Color32 kWhite{255, 255, 255, 255};
// The whole texture, so expected uvs read directly as fractions. Such a Vector4 holds two corners,
// left, bottom, right and top, not a position and a size.
constexpr Vector4 kUnit{0, 0, 1, 1};

// Error lines logged while it lives.
class LoggedErrors {
 public:
  LoggedErrors() {
    id_ = engine::Log::AddMainThreadHandler([this](std::string_view message, std::string_view, engine::LogType type) {
      if (type == engine::LogType::Error) lines_.emplace_back(message);
    });
  }
  // The handler holds a pointer to this object, so it has to be removed before the object goes.
  ~LoggedErrors() { engine::Log::RemoveHandler(id_); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  int id_ = 0;
  std::vector<std::string> lines_;
};

class RichVertexDrawTest : public ::testing::Test {
 protected:
  // The quads drawn, each as the region and uv rectangle DrawRect was given
  // (read back from its four vertices).
  struct Cell {
    // Both are stored as left, bottom, right, top.
    Vector4 region, uv;
  };
  std::vector<Cell> Cells(int32_t from = 0) const {
    std::vector<Cell> out;
    const auto& v = geometry.verts();
    const auto& uv = geometry.uvs();
    // Four vertices make a cell; the second and fourth are not looked at here. The bound skips an
    // incomplete group at the end.
    for (size_t i = static_cast<size_t>(from); i + 3 < v.size(); i += 4) {
      out.push_back({{v[i].x, v[i].y, v[i + 2].x, v[i + 2].y}, {uv[i].x, uv[i].y, uv[i + 2].x, uv[i + 2].y}});
    }
    return out;
  }
  static void ExpectCell(const Cell& c, Vector4 region, Vector4 uv) {
    EXPECT_EQ(c.region, region) << c.region.ToString();
    EXPECT_EQ(c.uv, uv) << c.uv.ToString();
  }
  // Every quad's two triangles, in order.
  void ExpectQuadIndices(int32_t from) const {
    const std::vector<int32_t>& ids = *geometry.mIndices;
    // Six indices for every four vertices, written as products so that no division hides a
    // remainder. `from` is the number of vertices that were there before the quads.
    ASSERT_EQ(ids.size() * 4, (geometry.verts().size() - static_cast<size_t>(from)) * 6);
    for (size_t q = 0; q < ids.size() / 6; ++q) {
      const int32_t b = from + static_cast<int32_t>(q) * 4;
      const std::vector<int32_t> want = {b, b + 1, b + 2, b + 2, b + 3, b};
      EXPECT_EQ(std::vector<int32_t>(ids.begin() + q * 6, ids.begin() + q * 6 + 6), want) << q;
    }
  }

  engine::Player player;
  toolkit::UIGeometry geometry;
};

TEST_F(RichVertexDrawTest, RectAddsFourCornersAndTwoTrianglesAfterWhatTheSinkHolds) {
  // Eight vertices are already there, so the new indices must start at 8; starting at 0 would go
  // unnoticed in an empty buffer.
  for (int i = 0; i < 8; ++i) geometry.AddRichVert(Vector3(), kWhite, 0, 0);
  const Color32 bottom{1, 2, 3, 4}, top{5, 6, 7, 8};
  // The bottom colour belongs on the first and last vertex of the quad, the top colour on the two
  // between.
  D::DrawRectGradient(geometry, {1, 2, 3, 4}, {0.1f, 0.2f, 0.3f, 0.4f}, bottom, top);
  const std::vector<Vector3> pos(geometry.verts().begin() + 8, geometry.verts().end());
  const std::vector<Vector2> uv(geometry.uvs().begin() + 8, geometry.uvs().end());
  const std::vector<Color32> col(geometry.colors().begin() + 8, geometry.colors().end());
  EXPECT_EQ(pos, (std::vector<Vector3>{{1, 2, 0}, {1, 4, 0}, {3, 4, 0}, {3, 2, 0}}));
  EXPECT_EQ(uv, (std::vector<Vector2>{{0.1f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.2f}}));
  EXPECT_EQ(col, (std::vector<Color32>{bottom, top, top, bottom}));
  EXPECT_EQ(*geometry.mIndices, (std::vector<int32_t>{8, 9, 10, 10, 11, 8}));
  D::DrawRect(geometry, {0, 0, 1, 1}, kUnit, top);
  EXPECT_EQ(std::vector<Color32>(geometry.colors().end() - 4, geometry.colors().end()),
            std::vector<Color32>(4, top));
}

TEST_F(RichVertexDrawTest, NineSliceSkipsTheColumnsAndRowsOfZeroBorders) {
  // A border is given as left, bottom, right, top in the region's units, while the matching uvs
  // come from the lines of outer and inner.
  const Vector4 region{0, 0, 100, 50}, outer{0, 0, 1, 1}, inner{0.25f, 0.2f, 0.75f, 0.6f};
  struct Case {
    const char* what;
    Vector4 border;
    bool fillCenter;
    std::vector<Cell> want;
  };
  // In the full case the borders 10, 5, 20, 15 cut the 100 x 50 region at x = 10 and 80 and at y =
  // 5 and 35. That gives three columns of three cells; without the centre, 8 remain.
  const Case cases[] = {
      {"no border: the centre alone", {0, 0, 0, 0}, true, {{{0, 0, 100, 50}, inner}}},
      {"no border, no centre: nothing", {0, 0, 0, 0}, false, {}},
      {"a left border: its middle cell", {10, 0, 0, 0}, false, {{{0, 0, 10, 50}, {0, 0.2f, 0.25f, 0.6f}}}},
      {"a left border and the centre",
       {10, 0, 0, 0},
       true,
       {{{0, 0, 10, 50}, {0, 0.2f, 0.25f, 0.6f}}, {{10, 0, 100, 50}, inner}}},
      {"all borders: columns outer, rows inner, no centre",
       {10, 5, 20, 15},
       false,
       {{{0, 0, 10, 5}, {0, 0, 0.25f, 0.2f}},
        {{0, 5, 10, 35}, {0, 0.2f, 0.25f, 0.6f}},
        {{0, 35, 10, 50}, {0, 0.6f, 0.25f, 1}},
        {{10, 0, 80, 5}, {0.25f, 0, 0.75f, 0.2f}},
        {{10, 35, 80, 50}, {0.25f, 0.6f, 0.75f, 1}},
        {{80, 0, 100, 5}, {0.75f, 0, 1, 0.2f}},
        {{80, 5, 100, 35}, {0.75f, 0.2f, 1, 0.6f}},
        {{80, 35, 100, 50}, {0.75f, 0.6f, 1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geometry.Clear();
    D::DrawSliced(geometry, region, outer, inner, c.border, kWhite, c.fillCenter);
    const std::vector<Cell> got = Cells();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) ExpectCell(got[i], c.want[i].region, c.want[i].uv);
    ExpectQuadIndices(0);
  }
}

TEST_F(RichVertexDrawTest, RowColouredNineSliceBlendsAtTheBorderLines) {
  const Color32 bottom{0, 10, 200, 255}, top{255, 30, 0, 55};
  struct Case {
    const char* what;
    float y1;
    Color32 middle, upper;
  };
  const Case cases[] = {
      // Middle: the 8-bit blend at 69 / 100, truncated (175.95 gives 175, 23.8 gives
      // 23, 62 and 117). Top: the float blend at 20 / 100, rounded.
      {"height 100", 100, {175, 23, 62, 117}, {204, 26, 40, 95}},
      // No height: both blends stand at 0.
      {"height 0", 0, bottom, top},
      {"negative height", -5, bottom, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geometry.Clear();
    // The borders 69 below and 20 above split a height of 100 into rows ending at 69, 80 and 100.
    // All four borders are above 0, so there are nine cells even when the height is 0 or negative.
    D::DrawSlicedGradient(geometry, {0, 0, 10, c.y1}, kUnit, kUnit, {1, 69, 1, 20}, bottom, top, true);
    const auto& col = geometry.colors();
    ASSERT_EQ(col.size(), 9u * 4);
    for (int cell = 0; cell < 9; ++cell) {
      // Cells run up each column, so cell % 3 is the row. The bottom-left and top-left vertex must
      // have the same colour: each row is flat, and the colour changes from row to row.
      const Color32 want[3] = {bottom, c.middle, c.upper};
      EXPECT_EQ(col[cell * 4], want[cell % 3]) << cell;
      EXPECT_EQ(col[cell * 4 + 1], want[cell % 3]) << cell;
    }
  }
}

TEST_F(RichVertexDrawTest, TilesCutTheLastRowAndColumnWithTheirUvs) {
  const Vector4 inner{0.1f, 0.2f, 0.4f, 0.8f};
  // 100 divided by 30 gives three whole tiles and one of 10 on each axis, 4 x 4 = 16 cells. Here
  // rows are the outer loop, so cell 3 ends the first row and cell 4 begins the second.
  D::DrawTiled(geometry, {0, 0, 100, 100}, kUnit, inner, {}, 30, 30, kWhite, true);
  const std::vector<Cell> cells = Cells();
  ASSERT_EQ(cells.size(), 16u);
  // A cut tile shows the same share of the uvs: 10 of 30 ends at 0.1 + 0.3 / 3 = 0.2. Written in
  // the same floats, since the cells are compared exactly.
  const float third = 0.1f + (0.4f - 0.1f) * 10 / 30;
  const float thirdV = 0.2f + (0.8f - 0.2f) * 10 / 30;
  ExpectCell(cells[0], {0, 0, 30, 30}, inner);
  ExpectCell(cells[3], {90, 0, 100, 30}, {0.1f, 0.2f, third, 0.8f});
  // The right uv starts again on the next row.
  ExpectCell(cells[4], {0, 30, 30, 60}, inner);
  ExpectCell(cells[15], {90, 90, 100, 100}, {0.1f, 0.2f, third, thirdV});
  ExpectQuadIndices(0);
  // A tile larger than the centre is one cut tile.
  geometry.Clear();
  // The tile is 40 wide over 10 units, so the uv stops at 10 / 40 = 0.25. A tile height of 0
  // stands for the full height of the centre, hence the whole v range.
  D::DrawTiled(geometry, {0, 0, 10, 20}, kUnit, kUnit, {}, 40, 0, kWhite, true);
  ASSERT_EQ(Cells().size(), 1u);
  ExpectCell(Cells()[0], {0, 0, 10, 20}, {0, 0, 0.25f, 1});
}

TEST_F(RichVertexDrawTest, TiledBordersAreStripsThenCorners) {
  const Vector4 outer{0, 0, 1, 1}, inner{0.2f, 0.2f, 0.8f, 0.8f};
  // The borders of 5 leave a centre of 40 x 30, exactly one tile, so each side gets a single strip
  // cell.
  D::DrawTiled(geometry, {0, 0, 50, 40}, outer, inner, {5, 5, 5, 5}, 40, 30, kWhite, false);
  const std::vector<Cell> cells = Cells();
  // One tile fills the centre: a strip on each side, then the corners.
  ASSERT_EQ(cells.size(), 4u + 4u);
  ExpectCell(cells[0], {0, 5, 5, 35}, {0, 0.2f, 0.2f, 0.8f});   // left
  ExpectCell(cells[1], {45, 5, 50, 35}, {0.8f, 0.2f, 1, 0.8f});  // right
  ExpectCell(cells[2], {5, 0, 45, 5}, {0.2f, 0, 0.8f, 0.2f});    // bottom
  ExpectCell(cells[3], {5, 35, 45, 40}, {0.2f, 0.8f, 0.8f, 1});  // top
  ExpectCell(cells[4], {0, 0, 5, 5}, {0, 0, 0.2f, 0.2f});
  ExpectCell(cells[5], {45, 0, 50, 5}, {0.8f, 0, 1, 0.2f});
  ExpectCell(cells[6], {0, 35, 5, 40}, {0, 0.8f, 0.2f, 1});
  ExpectCell(cells[7], {45, 35, 50, 40}, {0.8f, 0.8f, 1, 1});
  // Without a border and without the centre there is nothing to draw.
  geometry.Clear();
  D::DrawTiled(geometry, {0, 0, 50, 40}, outer, inner, {}, 4, 4, kWhite, false);
  EXPECT_EQ(geometry.currentVertCount(), 0);
  // Nor when the border leaves no centre.
  D::DrawTiled(geometry, {0, 0, 50, 40}, outer, inner, {25, 0, 25, 0}, 4, 4, kWhite, true);
  EXPECT_EQ(geometry.currentVertCount(), 0);
}

TEST_F(RichVertexDrawTest, TooManyTilesAreEnlargedAndLoggedEachTime) {
  const char* kTooMany =
      "Too many sprite tiles. The tile size will be increased. To remove the limit on the number of tiles, set "
      "the Wrap mode to Repeat in the Image Import Settings";
  struct Case {
    const char* what;
    Vector4 region, border;
    float tileW, tileH;
    bool fillCenter;
    int64_t columns, rows;  // of the centre (or of the strips)
  };
  const float tiny = 1e-30f;
  // The cap is 65000 vertices, or 16250 quads. In the second case sqrt(16250 / 1.5) gives 104
  // columns, and 1.5 times as many give 156 rows, 16224 in all. For the strips, 4 corners and two
  // strips each way leave (16250 - 4) / 2 = 8123 tiles, which the ratio 20000 : 10 splits into 4
  // and 8118.
  const Case cases[] = {
      {"1000 squared of 1 with a border: floor(sqrt(16250) - 2) a side", {0, 0, 1010, 1010}, {5, 5, 5, 5}, 1, 1, true,
       125, 125},
      // 3 : 2 in double; as whole numbers the ratio would be 1 and the grid 127 x 127.
      {"300 x 200 of 1: the ratio 1.5", {0, 0, 300, 200}, {}, 1, 1, true, 104, 156},
      {"tiles of 1e-30 overflow no count", {0, 0, 100, 100}, {}, tiny, tiny, true, 127, 127},
      // The strips' rule: as many tiles in all as the cap allows, split by the ratio.
      {"strips only", {0, 0, 20010, 20}, {5, 5, 5, 5}, 1, 1, false, 4, 8118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geometry.Clear();
    LoggedErrors errors;
    D::DrawTiled(geometry, c.region, kUnit, kUnit, c.border, c.tileW, c.tileH, kWhite, c.fillCenter);
    // The second, equal draw shows that the error is logged on every call. It also doubles the
    // vertices, which the checks below allow for.
    D::DrawTiled(geometry, c.region, kUnit, kUnit, c.border, c.tileW, c.tileH, kWhite, c.fillCenter);
    EXPECT_EQ(errors.lines(), std::vector<std::string>(2, kTooMany));
    const bool border = c.border.sqrMagnitude() > 0;
    // The centre's tiles, then a strip on each of the four sides and four corners when there is a
    // border. The first case gives 15625 + 500 + 4 = 16129 quads, 64516 vertices.
    const int64_t quads = (c.fillCenter ? c.columns * c.rows : 0) + (border ? 2 * (c.columns + c.rows) + 4 : 0);
    EXPECT_EQ(geometry.currentVertCount(), 2 * quads * 4);
    EXPECT_LE(geometry.currentVertCount() / 2, 65000);
    if (!c.fillCenter) continue;
    // The centre's columns: the distinct left edges of its first row.
    std::set<float> lefts;
    for (const Cell& cell : Cells()) {
      // The side strips begin at the same height as the first row of the centre, so the two x
      // conditions are needed to leave them out. The second draw repeats the same edges, and the
      // set counts them once.
      if (cell.region.y == c.border.y && cell.region.x >= c.border.x && cell.region.z <= c.region.z - c.border.z)
        lefts.insert(cell.region.x);
    }
    EXPECT_EQ(static_cast<int64_t>(lefts.size()), c.columns);
  }
}

TEST_F(RichVertexDrawTest, AVanishingTileOnOneAxisEndsInBoundedWork) {
  // The enlarging rule leaves one axis with a vast count here (the other gets
  // none); it is held to a cap's worth instead of running for ever.
  LoggedErrors errors;
  // The height is the vanishing axis in this call, the width in the next one.
  D::DrawTiled(geometry, {0, 0, 110, 110}, kUnit, kUnit, {5, 5, 5, 5}, 100, 1e-30f, kWhite, true);
  D::DrawTiled(geometry, {0, 0, 100, 100}, kUnit, kUnit, {}, 1e-30f, 100, kWhite, true);
  EXPECT_EQ(errors.lines().size(), 2u);
  // The vertices of both draws together: a cap's worth for each and a little room for the other
  // quads.
  EXPECT_LE(geometry.currentVertCount(), 2 * 65000 + 100);
  // Sizes that are not numbers, or not finite, give no count past the cap either.
  geometry.Clear();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // An infinite region, then tile sizes that are NaN and infinite, then a NaN corner. The
  // expectation covers how much is drawn, not what.
  D::DrawTiled(geometry, {0, 0, inf, 10}, kUnit, kUnit, {}, 1, 1, kWhite, true);
  D::DrawTiled(geometry, {0, 0, 10, 10}, kUnit, kUnit, {1, 1, 1, 1}, nan, inf, kWhite, true);
  D::DrawTiled(geometry, {0, nan, 10, 10}, kUnit, kUnit, {}, 1, 1, kWhite, true);
  EXPECT_LE(geometry.currentVertCount(), 65000);
}

TEST_F(RichVertexDrawTest, LinearFillsMoveOneEdgeByTheUnclampedAmount) {
  struct Case {
    int32_t method, origin;
    float amount;
    Vector4 region, uv;
  };
  // The rectangle is 40 x 20, so a quarter is 10 wide. Origin 1 fills from the far side and moves
  // the near edge instead: x starts at 30 and u at 0.75. The amount is not limited to 1: at 1.5
  // the quad reaches 60 and the uv 1.5. At 0 an empty quad is still written.
  const Case cases[] = {
      {D::kHorizontal, 0, 0.25f, {0, 0, 10, 20}, {0, 0, 0.25f, 1}},
      {D::kHorizontal, 1, 0.25f, {30, 0, 40, 20}, {0.75f, 0, 1, 1}},
      {D::kHorizontal, 0, 0, {0, 0, 0, 20}, {0, 0, 0, 1}},  // still one quad
      {D::kHorizontal, 0, 1.5f, {0, 0, 60, 20}, {0, 0, 1.5f, 1}},
      {D::kVertical, 0, 0.5f, {0, 0, 40, 10}, {0, 0, 1, 0.5f}},
      {D::kVertical, 1, 0.5f, {0, 10, 40, 20}, {0, 0.5f, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.origin) + " " + std::to_string(c.amount));
    geometry.Clear();
    D::DrawFilled(geometry, {0, 0, 40, 20}, kUnit, kWhite, c.amount, c.method, c.origin, true);
    ASSERT_EQ(Cells().size(), 1u);
    ExpectCell(Cells()[0], c.region, c.uv);
  }
}

TEST_F(RichVertexDrawTest, RadialFillsCutFromTheirCorner) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    int32_t method, origin;
    float amount;
    std::vector<Cell> want;
  };
  // The expected result for each case that must not cut at all.
  const std::vector<Cell> whole = {{{0, 0, 40, 20}, kUnit}};
  // An amount too small to cut gives no quad, while 1 and NaN give the uncut one. In the 360 case
  // the rectangle is split into quadrants of 20 x 10; going clockwise from the bottom, half the
  // turn fills both on the left, and the two empty ones write no cell. An unknown method draws at
  // 1 and nothing below it.
  const Case cases[] = {
      {"radial 90 at 0.0005: nothing", D::kRadial90, 0, 0.0005f, {}},
      {"radial 90 at 1: the whole quad", D::kRadial90, 0, 1, whole},
      {"radial 90 at NaN: the whole quad", D::kRadial90, 0, nan, whole},
      {"an unknown method at 1: the whole quad", 9, 0, 1, whole},
      {"an unknown method below 1: nothing", 9, 0, 0.5f, {}},
      {"origin 7 at 1 is never read", D::kRadial90, 7, 1, whole},
      {"radial 360 at 0.5 from the bottom: the left quadrants whole",
       D::kRadial360,
       0,
       0.5f,
       {{{0, 0, 20, 10}, {0, 0, 0.5f, 0.5f}}, {{0, 10, 20, 20}, {0, 0.5f, 0.5f, 1}}}},
      {"radial 180 at 0.5 from the bottom: the left half", D::kRadial180, 0, 0.5f, {{{0, 0, 20, 20}, {0, 0, 0.5f, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geometry.Clear();
    D::DrawFilled(geometry, {0, 0, 40, 20}, kUnit, kWhite, c.amount, c.method, c.origin, true);
    const std::vector<Cell> got = Cells();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) ExpectCell(got[i], c.want[i].region, c.want[i].uv);
  }
}

TEST_F(RichVertexDrawTest, ACornerOutsideTheQuadIsTheEnginesIndexError) {
  // The same origin 7 passes at amount 1, where the corner is not looked at. Here the cut needs
  // the corner, and it lies outside the four the quad has.
  EXPECT_THROW(D::DrawFilled(geometry, {0, 0, 40, 20}, kUnit, kWhite, 0.5f, D::kRadial90, 7, true),
               std::out_of_range);
  EXPECT_THROW(D::DrawFilled(geometry, {0, 0, 40, 20}, kUnit, kWhite, 0.3f, D::kRadial180, -6, true),
               std::out_of_range);
  D::Quad p{}, uv{};
  // Corners just past both ends, -1 and 4, are tried, one with each form of the function.
  EXPECT_THROW(D::RadialCut(p, 1, 0, false, -1), std::out_of_range);
  EXPECT_THROW(D::RadialCut(p, uv, 0.5f, false, 4), std::out_of_range);
  EXPECT_FALSE(D::RadialCut(p, uv, 0.0005f, false, 4));  // nothing to cut: not read
}

TEST_F(RichVertexDrawTest, ARadialCutMovesTheCornersAlongTheRay) {
  // A quarter of 90 degrees from the bottom-left corner, counter-clockwise
  // (invert false): the right edge ends where the ray at 22.5 degrees meets it.
  D::Quad p = {Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)};
  D::Quad uv = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
  // The function changes both quads in place and returns whether anything is left to draw.
  ASSERT_TRUE(D::RadialCut(p, uv, 0.25f, false, 0));
  const float angle = 0.25f * 1.5707964f;
  // The tangent of 22.5 degrees, about 0.414, worked out in floats because the results are
  // compared exactly.
  const float t = std::sin(angle) / std::cos(angle);
  EXPECT_EQ(p[0], Vector2(0, 0));
  // The top-left corner moves onto the same point as the top-right, about (10, 4.14). The quad
  // thereby becomes the triangle below the ray while it still has four vertices.
  EXPECT_EQ(p[1], Vector2(10, 10 * t));
  EXPECT_EQ(p[2], Vector2(10, 10 * t));
  EXPECT_EQ(p[3], Vector2(10, 0));
  // The uvs follow the same cut, so the picture is cut off and not squeezed.
  EXPECT_EQ(uv[1], Vector2(1, t));
}

TEST_F(RichVertexDrawTest, SpriteMeshesScaleToTheRectAboutThePivot) {
  auto texture = engine::Texture2D::Create(8, 4);
  // A 2:1 sprite, pivot at its bottom-left corner.
  auto sprite = engine::Sprite::Create(texture, {0, 0, 8, 4}, {0, 0});
  ASSERT_TRUE(sprite.Live());
  // This rectangle is position and size, unlike the regions above. Its position of 100 leaves no
  // trace in the vertices: they are laid out around the pivot, -20 to 20 and -10 to 10 for a
  // centred one.
  D::DrawSprite(geometry, *sprite, {100, 100, 40, 20}, kWhite, {0.5f, 0.5f});
  EXPECT_EQ(geometry.verts(), (std::vector<Vector3>{{-20, -10, 0}, {-20, 10, 0}, {20, 10, 0}, {20, -10, 0}}));
  // The uvs are those of the sprite's own mesh; only the positions are scaled.
  EXPECT_EQ(geometry.uvs(), sprite->uv());
  EXPECT_EQ(*geometry.mIndices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  geometry.Clear();
  D::DrawSprite(geometry, *sprite, {0, 0, 40, 20}, kWhite, {0, 0});
  EXPECT_EQ(geometry.verts()[2], Vector3(40, 20, 0));
  // A mesh without width divides by nothing: nothing is drawn.
  const Vector2 line[] = {{2, 0}, {2, 2}, {2, 4}};
  const uint16_t tri[] = {0, 1, 2};
  // All three points lie at x = 2, so the mesh has a height but a width of 0.
  ASSERT_TRUE(sprite->OverrideGeometry(line, tri));
  geometry.Clear();
  D::DrawSprite(geometry, *sprite, {0, 0, 40, 20}, kWhite, {0, 0});
  EXPECT_EQ(geometry.currentVertCount(), 0);
}

// ---- pictures

// A 4 x 4 texture whose texels tell the slices apart: red corners, a green left
// edge, a yellow right edge, a cyan bottom edge, a magenta top edge and a centre
// of blue and white, so slices, tiles and cuts show in the frame.
engine::Ref<engine::Texture2D> RingTexture() {
  // Four texels a side make each slice of the ring one texel thick, which kRingInner counts on.
  auto t = engine::Texture2D::Create(4, 4);
  const Color32 r{255, 0, 0, 255}, g{0, 255, 0, 255}, y{255, 255, 0, 255}, c{0, 255, 255, 255},
      m{255, 0, 255, 255}, b{0, 0, 255, 255}, w{255, 255, 255, 255};
  const std::vector<Color32> px = {r, c, c, r,   // bottom row first
                                   g, b, w, y,   //
                                   g, w, b, y,   //
                                   r, m, m, r};
  t->SetPixels32(px);
  t->Apply();
  // Point filtering keeps texels from blending, and clamping keeps a uv of 1 from running round to
  // the opposite edge. Both would blur the slice limits in the frame.
  t->set_filterMode(engine::FilterMode::Point);
  t->set_wrapMode(engine::TextureWrapMode::Clamp);
  return t;
}

class RichVertexPictures : public RichVertexDrawTest {
 protected:
  // Rasterizes whatever the geometry holds at this moment, so a test draws first and then calls
  // this with the frame size.
  engine::RenderTarget Draw(int32_t w, int32_t h) {
    engine::DrawItem item;
    const auto& v = geometry.verts();
    item.vertices.assign(v.begin(), v.end());
    item.indices = *geometry.mIndices;
    // The draw item takes four uv components; the last two are filled with 0.
    for (const Vector2& uv : geometry.uvs()) item.uv0.emplace_back(uv.x, uv.y, 0, 0);
    item.colors = geometry.colors();
    // Kept in a member, so the texture stays alive after the draw item is gone.
    texture_ = RingTexture();
    item.texture = engine::Ref<engine::Texture>(texture_.Get());
    engine::RenderTarget frame(w, h);
    engine::Rasterize(item, frame);
    return frame;
  }
  static std::filesystem::path Fixture(const char* name) {
    // The folder of the stored pictures comes from a macro that the build has to define.
    return std::filesystem::path(ORLITH_UI_TEST_DATA) / name;
  }
  engine::Ref<engine::Texture2D> texture_;
};

// The inner rectangle is one texel, 0.25, in from each side: the ring becomes the border and the
// blue and white texels the centre.
const Vector4 kRingOuter{0, 0, 1, 1}, kRingInner{0.25f, 0.25f, 0.75f, 0.75f};

TEST_F(RichVertexPictures, BordersOfThirtyMeetInASixtyWideRect) {
  // 40-unit borders brought down to 30 + 30 by the image: no centre column is left.
  D::DrawSliced(geometry, {2, 2, 62, 42}, kRingOuter, kRingInner, {30, 10, 30, 10}, kWhite, true);
  test::ExpectFrameMatchesPng(Draw(64, 44), Fixture("sliced_borders_meet.png"));
}

TEST_F(RichVertexPictures, TilesOfThirtyOverAHundredByThirty) {
  // Three whole tiles and one 10 wide fit in a single row. The tiles use the inner uvs, so none of
  // the ring's colours may appear.
  D::DrawTiled(geometry, {0, 0, 100, 30}, kRingOuter, kRingInner, {}, 30, 30, kWhite, true);
  test::ExpectFrameMatchesPng(Draw(100, 30), Fixture("tiled_30_over_100x30.png"));
}

TEST_F(RichVertexPictures, RadialThreeSixtyAtAHalf) {
  // Starts from origin 1 and turns the other way from the 360 case checked by vertices above.
  D::DrawFilled(geometry, {0, 0, 40, 40}, kRingOuter, kWhite, 0.5f, D::kRadial360, 1, false);
  test::ExpectFrameMatchesPng(Draw(40, 40), Fixture("radial360_half.png"));
}

TEST_F(RichVertexPictures, RadialNinetyAtAThird) {
  // A third of the quarter turn is 30 degrees, so the cut runs off the diagonal.
  D::DrawFilled(geometry, {0, 0, 40, 40}, kRingOuter, kWhite, 1.0f / 3, D::kRadial90, 0, true);
  test::ExpectFrameMatchesPng(Draw(40, 40), Fixture("radial90_third.png"));
}

}  // namespace
}  // namespace orlith
