// The mesh widgets: the mesh widget's scaling, uv window, vertex colours, limits,
// meshes whose lists disagree, packed uvs, in-place looks and pixel-perfect sizes;
// the point-mesh texture's strip of quads and point editing; the triangle widget's
// loading, placing and fill; in-place looks of the own-texture widgets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/draw_call.h"
#include "widgets/effects/mesh_widgets.h"
#include "widgets/effects/multi_widgets.h"
#include "widgets/effects/particle.h"
#include "widgets/effects/rich_services.h"

namespace orlith {
namespace {

using testing::Quadrants;

using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// A mesh of the given corners, uvs equal to the corners' x and y, and a fan of triangles.
Ref<engine::Mesh> FanMesh(const std::vector<Vector3>& corners, const std::string& name = "m") {
  // The uvs copy the corners' x and y, so a test can work out an expected uv from the corner it
  // passed in. Vertices are set before the triangles that index them.
  Ref<engine::Mesh> m = engine::Mesh::Create(name);
  m->set_vertices(corners);
  std::vector<Vector2> uv;
  for (const Vector3& c : corners) uv.push_back({c.x, c.y});
  m->set_uv(uv);
  std::vector<int32_t> tris;
  // Each triangle starts at corner 0: four corners give 0, 1, 2 and 0, 2, 3, and a fifth would add
  // 0, 3, 4. Fewer than three corners give no triangle.
  for (int32_t k = 0; k + 2 < static_cast<int32_t>(corners.size()); ++k) tris.insert(tris.end(), {0, k + 1, k + 2});
  // EXPECT, not ASSERT: gtest's fatal checks return without a value, so they don't compile in a
  // function that returns the mesh.
  EXPECT_TRUE(m->set_triangles(tris));
  return m;
}

// Corners run bottom-left, top-left, top-right, bottom-right. The depth is h rather than 0, so a
// test can see how z is scaled.
Ref<engine::Mesh> Quad(float h = 0.5f) { return FanMesh({{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}}); }

class MeshWidgetsTest : public testing::EffectsFixture {
 protected:
  // The default sides differ so that an axis scaled by the wrong side shows: x goes by 200, y by
  // 100 and z by their mean, 150.
  NUIMesh* MakeMesh(Ref<engine::Mesh> mesh, int w = 200, int h = 100) {
    auto* m = MakeWidget<NUIMesh>(panel->transform(), {0, 0}, w, h);
    m->set_mainTexture(Ref<engine::Texture>(texture.Get()));
    m->set_mesh(std::move(mesh));
    return m;
  }
};

TEST_F(MeshWidgetsTest, MeshesUpTo65000VerticesDraw) {
  struct Case {
    int32_t n;
    bool draws;
  };
  // The last count that draws and the first that doesn't. All vertices are zero and one triangle
  // uses three of them, so only the count can decide the result.
  for (const Case c : {Case{65000, true}, Case{65001, false}}) {
    SCOPED_TRACE(c.n);
    Ref<engine::Mesh> mesh = engine::Mesh::Create("big");
    mesh->set_vertices(std::vector<Vector3>(static_cast<size_t>(c.n)));
    // As many uvs as vertices, or the mesh would be refused for its lists and not for its size.
    mesh->set_uv(std::vector<Vector2>(static_cast<size_t>(c.n)));
    ASSERT_TRUE(mesh->set_triangles({0, 1, 2}));
    NUIMesh* m = MakeMesh(mesh);
    bool postFill = false;
    m->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { postFill = true; });
    Frame();
    EXPECT_EQ(m->geometry().currentVertCount(), c.draws ? c.n : 0);
    EXPECT_EQ(postFill, c.draws);
    // The hook holds a reference to postFill, which ends with this round of the loop, so the
    // widget has to be gone before then.
    m->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshWidgetsTest, PositionsScaleByTheSizeWhateverThePivot) {
  // The same numbers are expected for all nine pivots; a fill that shifted the vertices by the
  // pivot would fail for those off the centre.
  for (int p = 0; p <= 8; ++p) {
    SCOPED_TRACE(p);
    NUIMesh* m = MakeMesh(Quad());
    m->set_pivot(static_cast<toolkit::Pivot>(p));
    m->set_uvRect({0.5f, 0, 0.5f, 1});
    Frame();
    const auto& v = m->geometry().verts();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], Vector3(-100, -50, 75));  // z by (200 + 100) / 2
    EXPECT_EQ(v[2], Vector3(100, 50, 75));
    // The mesh's u -0.5..0.5 through the window from x 0.5, half wide.
    EXPECT_EQ(m->geometry().uvs()[0], Vector2(0.25f, -0.5f));
    // Window start plus u times window width: 0.5 - 0.5 x 0.5 = 0.25 at corner 0 and 0.5 + 0.5 x
    // 0.5 = 0.75 here. The window's full height leaves v as it was.
    EXPECT_EQ(m->geometry().uvs()[2], Vector2(0.75f, 0.5f));
    EXPECT_EQ(*m->geometry().mIndices, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    m->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshWidgetsTest, VertexColoursAreTintedOnlyForAFullList) {
  struct Case {
    const char* name;
    std::vector<Color32> meshColours;
    engine::Color widget;
    Color32 first;
  };
  const Case cases[] = {
      {"tinted", std::vector<Color32>(4, {255, 128, 0, 255}), {1, 0.5f, 1, 1}, {255, 64, 0, 255}},
      // Kept: the byte product wraps.
      {"a channel above 1 wraps", std::vector<Color32>(4, {255, 128, 0, 255}), {2, 1, 1, 1}, {254, 128, 0, 255}},
      {"a short list gives the widget colour", std::vector<Color32>(3, {255, 128, 0, 255}), {1, 0.5f, 1, 1},
       {255, 128, 255, 255}},
      {"no list gives the widget colour", {}, {0, 0, 1, 1}, {0, 0, 255, 255}},
  };
  // Tinting multiplies each mesh channel by the widget's: 128 x 0.5 = 64, while 255 x 2 = 510
  // keeps only its low byte, 510 - 256 = 254. With three colours for four vertices the mesh's list
  // is dropped whole, and the widget's 0.5 alone becomes 128.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<engine::Mesh> mesh = Quad();
    mesh->set_colors32(c.meshColours);
    NUIMesh* m = MakeMesh(mesh);
    m->set_color(c.widget);
    Frame();
    ASSERT_EQ(m->geometry().colors().size(), 4u);
    EXPECT_EQ(m->geometry().colors()[0], c.first);
    m->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshWidgetsTest, TintedColoursFollowTheMeshAndTheWidgetColour) {
  Ref<engine::Mesh> mesh = Quad();
  mesh->set_colors32(std::vector<Color32>(4, {255, 128, 0, 255}));
  NUIMesh* m = MakeMesh(mesh);
  Frame();
  EXPECT_EQ(m->geometry().colors()[0], Color32(255, 128, 0, 255));
  // The mesh is untouched here, so the widget's colour alone has to bring a new tint: green goes
  // from 128 to 64.
  m->set_color({1, 0.5f, 1, 1});
  Frame();
  EXPECT_EQ(m->geometry().colors()[0], Color32(255, 64, 0, 255));
  // The mesh's colours changed in place, the widget only marked.
  mesh->set_colors32(std::vector<Color32>(4, {0, 255, 255, 255}));
  // The next fill must read the mesh's colours again; a tint kept from the frame before would
  // still give 255, 64, 0. Green is now 255 x 0.5, rounded to 128.
  m->MarkAsChanged();
  Frame();
  EXPECT_EQ(m->geometry().colors()[0], Color32(0, 128, 255, 255));
}

TEST_F(MeshWidgetsTest, MeshesWhoseListsDisagreeDrawNothingLoggedOnce) {
  struct Case {
    const char* name;
    std::function<void(engine::Mesh&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"three uvs for four vertices", [](engine::Mesh& m) { m.set_uv({{0, 0}, {0, 1}, {1, 1}}); },
       "NUIMesh: mesh 'm' has 3 uvs for 4 vertices"},
      // New vertices strand the old indices.
      {"stranded indices",
       [](engine::Mesh& m) {
         // The quad's indices 0, 1, 2, 0, 2, 3 stay behind. The uvs shrink along with the vertices
         // so that the uv count agrees and only the index check can object; index 2 is the first
         // one out of range.
         m.set_vertices({{0, 0, 0}, {0, 1, 0}});
         m.set_uv({{0, 0}, {0, 1}});
       },
       "NUIMesh: mesh 'm' has triangle index 2 for 2 vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, opened before the widget exists, so the count below covers
    // this mesh's messages alone.
    engine::LogCapture log;
    Ref<engine::Mesh> mesh = Quad();
    c.spoil(*mesh);
    NUIMesh* m = MakeMesh(mesh);
    Frame();
    // Forces a second fill of the same bad mesh. The error count must still be 1 afterwards, or a
    // widget that changes every frame would flood the log.
    m->MarkAsChanged();
    Frame();
    EXPECT_TRUE(m->geometry().verts().empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.message));
    m->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshWidgetsTest, PackedUvsLieInThePageEntry) {
  // Corners from 0 to 1 make the uvs span the whole texture, so corners 0 and 2 must land exactly
  // on opposite corners of the packed entry.
  NUIMesh* m = MakeMesh(FanMesh({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}));
  m->set_packable(true);
  ASSERT_TRUE(m->hasPacked());
  Frame();
  const engine::Rect entry = RichWidgetServices::ToMatrix2D(m->mPackMatrix).MultiplyRect({0, 0, 1, 1});
  // Without this the test would prove nothing: an entry as wide as the page could leave the uvs
  // unchanged and still match.
  ASSERT_LT(entry.width, 1);
  const auto& uv = m->geometry().uvs();
  ASSERT_EQ(uv.size(), 4u);
  EXPECT_EQ(uv[0], Vector2(entry.x, entry.y));
  EXPECT_EQ(uv[2], Vector2(entry.x + entry.width, entry.y + entry.height));
}

TEST_F(MeshWidgetsTest, ATurnedEntrysRegionIsTheBoxOfItsCorners) {
  // A quarter turn: (u, v) -> (1 - v, u) scaled by a half.
  const toolkit::PackMatrix turned{0, -0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 1};
  // Corner (0, 0) goes to (0.5, 0) and (1, 0.5) to (0.25, 0.5), so x runs backwards. Taking the
  // least and greatest of the mapped corners gives x 0.25 to 0.5 and y 0 to 0.5, where a plain
  // difference would give a negative width.
  const engine::Rect r = RichWidgetServices().MultiplyRect(turned, {0, 0, 1, 0.5f});
  EXPECT_EQ(r, engine::Rect(0.25f, 0, 0.25f, 0.5f));
}

// The widgets that draw their own texture take a texture or shader change in a
// draw call of their own, and a later rebuild (another widget's) keeps it.
TEST_F(MeshWidgetsTest, ALookChangedInPlaceSurvivesAnotherWidgetsRebuild) {
  struct Kind {
    const char* name;
    std::function<toolkit::RichWidget*()> make;
  };
  const Kind kinds[] = {
      {"mesh", [&] { return MakeMesh(Quad()); }},
      {"multi texture",
       [&] {
         auto* m = MakeWidget<NUIMultiTexture>(panel->transform(), {0, 0}, 20, 20);
         m->set_mainTexture(Ref<engine::Texture>(texture.Get()));
         m->AddUnit();
         return m;
       }},
      {"particle",
       [&] {
         auto* e = MakeWidget<NUIParticle>(panel->transform(), {0, 0}, 4, 4);
         // The settings leave exactly one particle, emitted by hand below: no emission rate, no
         // start on awake, and a lifetime long enough to outlast the test's frames.
         e->startLifetime() = particle::VarFloat(100);
         e->hasShape = false;
         e->set_emissionRateConst(0);
         e->set_playOnAwake(false);
         e->set_mainTexture(Ref<engine::Texture>(texture.Get()));
         e->Emit(1, false);
         return e;
       }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    toolkit::RichWidget* w = k.make();
    auto* other = MakeWidget<NUIMesh>(panel->transform(), {0, 0}, 10, 10);
    other->set_mesh(Quad());
    other->set_mainTexture(Ref<engine::Texture>(Quadrants().Get()));
    other->set_depth(1);
    Frame();
    ASSERT_NE(w->drawCall(), nullptr);
    // The in-place path depends on this: a texture put straight into a shared draw call would
    // change the other widgets in it too.
    ASSERT_EQ(w->drawCall()->widgetCount, 1);
    const Ref<engine::Texture> swapped(Quadrants().Get());
    w->set_mainTexture(swapped);
    EXPECT_EQ(w->drawCall()->mainTexture(), swapped);
    // The draw call has taken the texture already, so the widget must not be marked for another
    // fill.
    EXPECT_FALSE(w->mChanged);
    const Ref<engine::Shader> shader = engine::Shader::Find("Orlith/Toolkit/Premultiplied Colored");
    w->set_shader(shader);
    EXPECT_EQ(w->drawCall()->shader(), shader);
    // Another widget's change rebuilds the panel's draw calls.
    other->set_mainTexture(Ref<engine::Texture>(Quadrants().Get()));
    Frame();
    // Fetched again, since the rebuild may have given the widget a different draw call. The new
    // look must come from the widget's own state, not just from the old draw call.
    ASSERT_NE(w->drawCall(), nullptr);
    EXPECT_EQ(w->drawCall()->mainTexture(), swapped);
    EXPECT_EQ(w->drawCall()->shader(), shader);
    w->gameObject()->DestroyImmediate();
    other->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshWidgetsTest, PixelPerfectMakesTheSmallerSide100) {
  struct Case {
    Vector3 corner;
    int w, h;
  };
  // A mesh 1 by 2 is enlarged a hundredfold so that its smaller side reaches 100, keeping its
  // proportions. At 150 by 300 the smaller side is past 100 already, and the size is taken as it
  // is.
  for (const Case c : {Case{{1, 2, 0}, 100, 200}, Case{{150, 300, 0}, 150, 300}}) {
    SCOPED_TRACE(c.w);
    NUIMesh* m = MakeMesh(FanMesh({{0, 0, 0}, {0, c.corner.y, 0}, c.corner}), 10, 10);
    m->MakePixelPerfect();
    EXPECT_EQ(m->width(), c.w);
    EXPECT_EQ(m->height(), c.h);
    m->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshWidgetsTest, PremultipliedShaderIsCachedUntilTheMaterialChanges) {
  NUIMesh* m = MakeMesh(Quad());
  m->set_color({1, 1, 1, 0.5f});
  // Asking before the material is set leaves a "no" that could be remembered; set_material must
  // discard it for the next check to pass.
  EXPECT_FALSE(m->premultipliedAlpha());
  Ref<engine::Material> pma = engine::Material::Create(engine::Shader::Find(engine::Shader::kToolkitPremultipliedName));
  pma->set_mainTexture(Ref<engine::Texture>(texture.Get()));
  m->set_material(pma);
  EXPECT_TRUE(m->premultipliedAlpha());
  Frame();
  // Premultiplied, white at half alpha becomes 128 in all four channels; a stale answer would
  // leave red, green and blue at 255.
  EXPECT_EQ(m->geometry().colors()[0], Color32(128, 128, 128, 128));
}

// ---- point-mesh texture

class MeshTextureTest : public testing::EffectsFixture {
 protected:
  NUIMeshTexture* MakeTexture(const std::vector<Vector2>& points) {
    auto* t = MakeWidget<NUIMeshTexture>(panel->transform(), {0, 0}, 40, 20);
    t->set_texture(Ref<engine::Texture>(texture.Get()));
    t->set_points(points);
    return t;
  }
};

TEST_F(MeshTextureTest, PointsMakeAStripOfQuads) {
  struct Case {
    std::vector<Vector2> points;
    std::vector<Vector2> positions;  // in append order
  };
  const Case cases[] = {
      // A new widget's three points: one quad on the bottom-left corner.
      {{{0, 0}, {0, 0}, {0, 0}}, std::vector<Vector2>(4, {0, 0})},
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 0}, {0, 20}, {40, 20}, {40, 0}}},
      // Five: the fifth doubled; the second quad runs backwards.
      {{{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}},
       {{0, 0}, {0, 20}, {20, 0}, {20, 20}, {40, 0}, {40, 0}, {20, 20}, {20, 0}}},
      {{{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}},
       {{0, 0}, {0, 20}, {20, 0}, {20, 20}, {40, 20}, {40, 0}, {20, 20}, {20, 0}}},
  };
  // Points 0 to 3 form the first quad in order, and two more points add a quad that shares points
  // 2 and 3. That one is written as points 5, 4, 3, 2, and with only five points the fifth stands
  // in for the sixth.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points.size());
    NUIMeshTexture* t = MakeTexture(c.points);
    Frame();
    const auto& v = t->geometry().verts();
    // Fatal because the loop below indexes the expected positions by the vertex count.
    ASSERT_EQ(v.size(), c.positions.size());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(Vector2(v[i].x, v[i].y), c.positions[i]) << i;
      // uvs follow the points through the whole uv rect.
      EXPECT_EQ(t->geometry().uvs()[i], Vector2(c.positions[i].x / 40, c.positions[i].y / 20)) << i;
    }
    EXPECT_EQ(t->geometry().currentIndicesCount(), static_cast<int32_t>(6 * v.size() / 4));
    t->gameObject()->DestroyImmediate();
  }
}

TEST_F(MeshTextureTest, PointsAreEditedInLocalUnits) {
  NUIMeshTexture* t = MakeTexture({{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}});
  Frame();
  // Out of the rectangle: the nearest edge point.
  t->SetPoint(1, {-10, 50});
  // Points are stored as fractions of the 40 by 20 rectangle: x -10 is held at 0, and y 50, which
  // would be 2.5, at 1.
  EXPECT_EQ(t->points()[1], Vector2(0, 1));
  t->SetPoint(2, {30, 5});
  // 30 / 40 = 0.75 and 5 / 20 = 0.25; GetPoint multiplies back to local units. An index past the
  // end, as with 9 below, answers zero.
  EXPECT_EQ(t->points()[2], Vector2(0.75f, 0.25f));
  EXPECT_EQ(t->GetPoint(2), Vector2(30, 5));
  EXPECT_EQ(t->GetPoint(9), Vector2(0, 0));
  EXPECT_TRUE(t->mChanged);
  // The fill clears the mark, so the checks below can tell whether the next edits set it again.
  Frame();
  // A move below 1e-10 squared changes nothing.
  t->SetPoint(2, {30.000001f, 5});
  EXPECT_FALSE(t->mChanged);
  t->SetPoint(7, {1, 1});
  EXPECT_FALSE(t->mChanged);

  t->RemovePoint(1);
  EXPECT_EQ(t->points(), (std::vector<Vector2>{{0, 0}, {0.75f, 0.25f}, {0.5f, 1}, {1, 0}}));
  t->RemovePoint(0);
  // The first removal goes from four points to three; this one is refused, as three is the fewest
  // the widget keeps.
  t->RemovePoint(0);  // three stay
  EXPECT_EQ(t->pointCount(), 3);
  t->AddNewPoiint();
  // The appended point lies on the previous last one, (1, 0).
  EXPECT_EQ(t->points().back(), Vector2(1, 0));
  EXPECT_EQ(t->pointCount(), 4);

  // A side of no extent gives the fraction 0.
  t->set_drawRegion({0.5f, 0, 0.5f, 1});
  t->SetPoint(0, {20, 10});
  // The region runs from 0.5 to 0.5 across, so x has no width to divide by and becomes 0; y is
  // still 10 / 20 = 0.5.
  EXPECT_EQ(t->points()[0], Vector2(0, 0.5f));
}

TEST_F(MeshTextureTest, PackedOnlyTheOriginalUvsAreMapped) {
  NUIMeshTexture* t = MakeTexture({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0.5f}});
  t->set_packable(true);
  ASSERT_TRUE(t->hasPacked());
  Frame();
  const Matrix2D pack = RichWidgetServices::ToMatrix2D(t->mPackMatrix);
  const auto& uv = t->geometry().uvs();
  ASSERT_EQ(uv.size(), 8u);
  EXPECT_EQ(uv[0], pack.MultiplyPoint2x3(Vector2(0, 0)));
  // Quad 2 starts with the doubled point: mapped once, like the fifth.
  EXPECT_EQ(uv[4], pack.MultiplyPoint2x3(Vector2(0.5f, 0.5f)));
  // Both come from the fifth point. Mapping the uvs in place vertex by vertex could send the
  // doubled one through the matrix twice and part the two.
  EXPECT_EQ(uv[5], uv[4]);
}

// ---- triangle widget

class TriangleTest : public testing::EffectsFixture {
 protected:
  Ref<engine::Material> Material256() {
    Ref<engine::Material> m = engine::Material::Create();
    // At 256 pixels a side, the tests' fractions become whole pixels: 0.5 is 128.
    m->set_mainTexture(Ref<engine::Texture>(engine::Texture2D::Create(256, 256).Get()));
    return m;
  }
};

TEST_F(TriangleTest, LoadingMeasuresTheTrianglesInTexturePixels) {
  auto* t = MakeWidget<NUITriangle>(panel->transform(), {0, 0}, 10, 10);
  const Ref<engine::Material> m = Material256();
  t->AddTriangles(m, {{0, 0}, {0.5f, 0}, {0, 0.5f}});
  // The first two numbers are the box's middle measured from the texture's middle, the last two
  // its size. The box covers 0 to 128 pixels each way, so 64 - 128 = -64.
  EXPECT_EQ(t->rect, engine::Vector4(-64, -64, 128, 128));
  // Corners are kept as fractions of their own box, not of the texture: 128 pixels across a box
  // 128 wide is 1.
  EXPECT_EQ(t->vertices, (std::vector<Vector2>{{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(t->material(), m);
  t->set_material(engine::Material::Create());  // ignored
  EXPECT_EQ(t->material(), m);

  engine::LogCapture log;
  t->AddTriangles(Material256(), {{1.2f, 0.5f}, {0, 0}, {0, 1}});
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "加载的三角形点必须是纹理点"));
  // The corner at 1.2 lies beyond the texture, and the whole load is refused: the new material
  // isn't taken either, so material, box and corners stay a matching set.
  EXPECT_EQ(t->material(), m);
  EXPECT_EQ(t->rect, engine::Vector4(-64, -64, 128, 128));
  // Negative corners pass; counts not a multiple of 3 do nothing.
  t->AddTriangles(m, {{-0.5f, 0}, {0.5f, 0}, {0, 1}, {0, 0}});
  EXPECT_EQ(t->triangles.size(), 3u);
  t->AddTriangles(m, {{-0.5f, 0}, {0.5f, 0}, {0, 1}});
  // Across, the box runs from -128 to 128 with its middle at 0, hence 0 - 128 = -128. Upwards it
  // runs from 0 to 256, its middle on the texture's, hence 0.
  EXPECT_EQ(t->rect, engine::Vector4(-128, 0, 256, 256));
  // A box of no height: the fractions are 0.
  t->AddTriangles(m, {{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}});
  EXPECT_EQ(t->vertices, (std::vector<Vector2>{{0, 0}, {0.5f, 0}, {1, 0}}));
}

TEST_F(TriangleTest, PixelPerfectPlacesAndSizesThenFillsAlphaSquared) {
  auto* t = MakeWidget<NUITriangle>(panel->transform(), {0, 0}, 10, 10);
  t->transform()->set_localPosition({3, 4, 7});
  t->AddTriangles(Material256(), {{0, 0}, {0.5f, 0}, {0, 0.5f}});
  t->MakePixelPerfect();
  // The measured box supplies x and y in place of 3 and 4, while z keeps its 7 so that the depth
  // isn't lost.
  EXPECT_EQ(t->transform()->localPosition(), Vector3(-64, -64, 7));
  EXPECT_EQ(t->width(), 128);
  EXPECT_EQ(t->height(), 128);

  bool postFill = false;
  t->AddPostFill([&](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { postFill = true; });
  t->set_color({1, 1, 1, 0.5f});
  Frame();
  const auto& g = t->geometry();
  ASSERT_EQ(g.verts().size(), 3u);
  EXPECT_EQ(g.verts()[1], Vector3(128, 0, 0));  // bottom-left pivot, 128 wide
  // The uv is the corner's fraction of the texture as loaded, 0.5, though the vertex beside it
  // uses the box fraction 1 times the width of 128.
  EXPECT_EQ(g.uvs()[1], Vector2(0.5f, 0));
  // Alpha enters twice: 255 x 0.5 x 0.5 = 63.75, rounded to 64.
  EXPECT_EQ(g.colors()[0].a, 64);  // 0.5 x 0.5, kept
  // Unlike the mesh widget, this one fills its geometry without calling the post-fill hook.
  EXPECT_FALSE(postFill);
}

}  // namespace
}  // namespace orlith
