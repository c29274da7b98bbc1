// The canvas emitter's geometry: the UV table (tiles, flips, packing), the three
// drawing modes, the vertex limit, and frames compared with stored pictures.

#include <cmath>
#include <string>
#include <vector>

#include "assets/packing/pack_texture.h"
#include "tests/support/png_frame.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "ui/graphics/ui_particle.h"

namespace orlith::test {
namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Checks the positions, UVs, indices and colours a UIParticle draws, as numbers and as pictures.
// Most tests take the same path: MakeEmitter() builds an emitter that emits nothing by itself, the
// test sets its modules, EmitOne() lets the canvas place it and adds one particle, a further step
// updates that particle, and MeshOf() or Frame() gives the result. Start values have to be set
// before EmitOne(), since a particle takes them at birth.
class UIParticleMeshTest : public GraphicsFixture {
 protected:
  // An emitter with one still particle at the centre of its rectangle, drawn from
  // the second frame on.
  UIParticle* MakeEmitter(Vector2 at, Vector2 size, Ref<engine::Texture2D> texture, const std::string& name = "e") {
    UIParticle* e = Make<UIParticle>(at, size, name);
    e->set_texture(texture);
    // With no rate and a life of 100 seconds, the particles a test adds itself are the ones it
    // sees, and they outlast its few quarter-second steps.
    e->set_emissionRateConst(0);
    e->startLifetime() = UIParticle::VarFloat(100);
    e->startSpeed() = UIParticle::VarFloat(0);
    UIParticle::EmitShape shape;
    shape.style = UIParticle::ShapeStyle::Box;  // a box of size 0: from its centre, upward
    // Local coordinates run from the rectangle's lower left corner, so half the size is its
    // centre: (2, 1) for a rectangle of 4 x 2.
    shape.center = Vector3(size.x / 2, size.y / 2, 0);
    e->shape() = shape;
    return e;
  }
  // After the canvas placed the rectangle and the emitter saw it there.
  void EmitOne(UIParticle* e) {
    player.Step(0.25f);
    player.Step(0.25f);
    e->Emit(1, false);
  }
  // Left texel red, right texel blue.
  static Ref<engine::Texture2D> RedBlue() {
    Ref<engine::Texture2D> t = engine::Texture2D::Create(2, 1, engine::TextureFormat::RGBA32, false);
    t->SetPixel(0, 0, engine::Color32(255, 0, 0, 255));
    t->SetPixel(1, 0, engine::Color32(0, 0, 255, 255));
    // Point filtering keeps the border between the two texels sharp; blending would put purple
    // pixels into the compared pictures.
    t->set_filterMode(engine::FilterMode::Point);
    t->Apply();
    return t;
  }
  static Vector2 Uv(const MeshData& m, size_t i) { return {m.uv0[i].x, m.uv0[i].y}; }
};

TEST_F(UIParticleMeshTest, TilesRunLeftToRightFromTheTopAndTheFlipLaysTheirCorners) {
  struct Case {
    const char* name;
    int32_t frame;
    UIFlip flip;
    Vector2 corners[4];
  };
  // The corners go lower left, upper left, upper right, lower right. A tile is 1/4 wide and 1/2
  // high. Frame 5 is column 5 % 4 = 1 in row 5 / 4 = 1 counted from the top, so u runs from 0.25
  // to 0.5 and v from 0 to 0.5. Mirroring swaps the two u values, turning swaps u and v ends
  // alike.
  const Case cases[] = {
      {"frame 0", 0, UIFlip::Nothing, {{0, 0.5f}, {0, 1}, {0.25f, 1}, {0.25f, 0.5f}}},
      {"frame 5", 5, UIFlip::Nothing, {{0.25f, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}},
      {"frame 0 mirrored", 0, UIFlip::Horizontally, {{0.25f, 0.5f}, {0.25f, 1}, {0, 1}, {0, 0.5f}}},
      {"frame 0 turned", 0, UIFlip::Both, {{0.25f, 1}, {0.25f, 0.5f}, {0, 0.5f}, {0, 1}}},
  };
  for (const Case& c : cases) {
    UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(4, 2), c.name);
    e->hasFrameAnimation = true;
    e->set_tilesX(4);
    e->set_tilesY(2);
    e->set_flip(c.flip);
    // The constant is the frame number itself, not a share of the 8 tiles: 5 has to come back as
    // frame 5.
    e->frameOverLifeTime() = UIParticle::VarFloat(static_cast<float>(c.frame));
    EmitOne(e);
    player.Step(0.25f);  // the frame wraps in the table's length of the step before
    player.Step(0.25f);
    ASSERT_EQ(e->Particles()[0].mAnimatedFrame, c.frame) << c.name;
    const MeshData m = MeshOf(*e);
    ASSERT_EQ(m.uv0.size(), 4u) << c.name;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Uv(m, i), c.corners[i]) << c.name << " corner " << i;
    e->set_enabled(false);
  }
}

TEST_F(UIParticleMeshTest, AFrameOutsideTheTableIsClampedWhenItIsRebuilt) {
  UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(4, 4));
  e->hasFrameAnimation = true;
  e->set_tilesX(4);
  e->set_tilesY(4);
  e->frameOverLifeTime() = UIParticle::VarFloat(12);
  EmitOne(e);
  player.Step(0.25f);
  player.Step(0.25f);
  ASSERT_EQ(e->Particles()[0].mAnimatedFrame, 12);
  // Going from 4 x 4 to 4 x 2 tiles leaves frames 0 to 7. The setter just drops the table, which
  // uvLength() shows as -1; the rebuild in GenUV() then pulls frame 12 down to 7, as it would
  // otherwise point past the end of the table.
  e->set_tilesY(2);
  EXPECT_EQ(e->uvLength(), -1);
  e->GenUV();
  EXPECT_EQ(e->uvLength(), 8);
  EXPECT_EQ(e->Particles()[0].mAnimatedFrame, 7);
}

TEST_F(UIParticleMeshTest, APackedTableHoldsPageCoordinatesUntilUnpacked) {
  UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(4, 4));
  e->set_packable(true);
  e->set_texture(Pattern(2, 2));
  ASSERT_TRUE(e->hasPacked());
  // A turned entry makes the test strict: a table built from a minimum and a maximum alone would
  // put the corners in the wrong order, so all four have to go through the matrix.
  const Matrix2D turned = Matrix2D::TRS(0.75f, 0.25f, 0.5f, 0.25f, 90.0f);
  e->OnPackTexture(0, turned);
  EXPECT_EQ(e->uvLength(), -1) << "a new entry asks for a new table";
  EmitOne(e);
  player.Step(0.25f);
  MeshData m = MeshOf(*e);
  const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  ASSERT_EQ(m.uv0.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Uv(m, i), turned.MultiplyPoint2x3(corners[i])) << "corner " << i;
  // An index of -1 takes the entry away. The plain 0 to 1 corners come back with MeshOf() alone,
  // without another step.
  e->OnPackTexture(-1, Matrix2D::identity());
  EXPECT_FALSE(e->hasPacked());
  m = MeshOf(*e);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Uv(m, i), corners[i]) << "unpacked, corner " << i;
}

TEST_F(UIParticleMeshTest, FlipHorizontalMirrorsWithoutMarkingAndTwiceRestores) {
  UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(2, 2));
  canvas::RectTransform* rt = MakeRect("child", e->transform());
  UIParticle* child = rt->gameObject()->AddComponent<UIParticle>().Get();
  // Indexed by the number of the flip. The values form pairs that mirror into each other: Nothing
  // with Horizontally, Left with Right, Vertically with Both. That is why a second call restores
  // the first value.
  const UIFlip mirrored[] = {UIFlip::Horizontally, UIFlip::Right, UIFlip::Left,
                             UIFlip::Nothing,      UIFlip::Both,  UIFlip::Vertically};
  for (int32_t i = 0; i <= 5; ++i) {
    const auto flip = static_cast<UIFlip>(i);
    e->set_flip(flip);
    child->set_flip(flip);
    // Setting the flips may mark the graphics, so the canvas is brought up to date first; a mark
    // found below can then come from FlipHorizontal() alone.
    canvas::Canvas::ForceUpdateCanvases();
    e->FlipHorizontal(true);
    EXPECT_EQ(e->flip(), mirrored[i]) << i;
    EXPECT_EQ(child->flip(), mirrored[i]) << i;
    EXPECT_FALSE(e->verticesDirty()) << i;
    // The child is left out this time and keeps its mirrored value, while the parent returns to
    // the original one. The next round sets both again.
    e->FlipHorizontal(false);
    EXPECT_EQ(e->flip(), flip) << i;
    EXPECT_EQ(child->flip(), mirrored[i]) << "without children: " << i;
  }
}

TEST_F(UIParticleMeshTest, NothingIsDrawnWithoutATextureInAnyMode) {
  const Ref<engine::Mesh> triangle = engine::Mesh::Create("tri");
  triangle->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(triangle->set_triangles({0, 1, 2}));
  struct Case {
    const char* name;
    bool stretched;
    bool withMesh;
  };
  for (const Case& c : {Case{"billboard", false, false}, Case{"stretched", true, false}, Case{"mesh", false, true}}) {
    UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(2, 2), c.name);
    e->isStretched = c.stretched;
    if (c.withMesh) e->set_mesh(triangle);
    EmitOne(e);
    player.Step(0.25f);
    // Drawing something first shows that the mode works, so the empty mesh below can be put down
    // to the missing texture.
    EXPECT_FALSE(MeshOf(*e).positions.empty()) << c.name << " with a texture";
    e->set_texture({});
    player.Step(0.25f);
    EXPECT_TRUE(MeshOf(*e).positions.empty()) << c.name << ": the white fallback is not drawn";
    e->set_enabled(false);
  }
}

TEST_F(UIParticleMeshTest, MeshCopiesTakeTheFrameAndStopBeforeTheVertexLimit) {
  // Builds n vertices in rows of 100, so vertex 250 lies at (50, 2). One triangle is enough,
  // because the limits tested here count vertices, not indices.
  auto grid = [](int32_t n) {
    Ref<engine::Mesh> m = engine::Mesh::Create("grid");
    std::vector<Vector3> v;
    for (int32_t i = 0; i < n; ++i) v.push_back({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
    m->set_vertices(std::move(v));
    EXPECT_TRUE(m->set_triangles({0, 1, 2}));
    return m;
  };
  UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(2, 2));
  const Ref<engine::Mesh> small = grid(3);
  small->set_uv({{1, 1}});  // shorter than the vertices: the rest read (0, 0)
  e->set_mesh(small);
  // Both turns a mesh coordinate (u, v) into (1 - u, 1 - v) within the full frame, which swaps (0,
  // 0) and (1, 1).
  e->set_flip(UIFlip::Both);
  EmitOne(e);
  player.Step(0.25f);
  MeshData m = MeshOf(*e);
  ASSERT_EQ(m.positions.size(), 3u);
  EXPECT_EQ(Uv(m, 0), Vector2(0, 0)) << "(1, 1) through the turned frame";
  EXPECT_EQ(Uv(m, 1), Vector2(1, 1)) << "(0, 0) through the turned frame";
  EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2}));

  // One vertex too many for a single copy: the mesh is refused outright, although one particle
  // with 6500 vertices is far below the total of 65000.
  e->set_mesh(grid(6500));
  player.Step(0.25f);
  EXPECT_TRUE(MeshOf(*e).positions.empty()) << "a mesh over 6499 vertices draws nothing";

  e->set_mesh(grid(6499));
  e->Emit(10, false);  // 11 copies would pass 65000 vertices
  player.Step(0.25f);
  m = MeshOf(*e);
  // Eleven particles are alive. Ten copies make 64990 vertices and fit; the eleventh would bring
  // 71489, so it is left out whole instead of being cut.
  EXPECT_EQ(m.positions.size(), 10u * 6499u);
  // Indices are shifted by the vertices before their copy. The tenth copy starts at 9 x 6499 =
  // 58491, and its triangle ends two further on, at 58493.
  EXPECT_EQ(m.indices.back(), 9 * 6499 + 2);
  // This step is over the limit again, so a message written at each overflow would be counted
  // twice below.
  player.Step(0.25f);
  MeshOf(*e);
  int logged = 0;
  for (const std::string& line : log_) logged += line.find("vertices are not drawn") != std::string::npos;
  EXPECT_EQ(logged, 1) << "once per emitter";
}

TEST_F(UIParticleMeshTest, ColourIsTheGraphicsTimesTheParticlesStartAndAnimatedColour) {
  UIParticle* e = MakeEmitter({0, 0}, {4, 4}, Pattern(2, 2));
  e->set_color(engine::Color(0.5f, 1, 1, 1));
  e->startColor() = UIParticle::VarColor(engine::Color(1, 0.5f, 1, 0.8f));
  e->hasColorByLife = true;
  e->colorByLife() = UIParticle::VarColor(engine::Color(1, 1, 0.25f, 1));
  EmitOne(e);
  player.Step(0.25f);
  const MeshData m = MeshOf(*e);
  ASSERT_EQ(m.colors.size(), 4u);
  // The product is taken per channel: red 0.5 from the graphic, green 0.5 and alpha 0.8 from the
  // start colour, blue 0.25 from the colour over life. A factor left out would show in a channel
  // of its own.
  const engine::Color32 want(engine::Color(0.5f, 0.5f, 0.25f, 0.8f));
  for (const engine::Color32& c : m.colors) EXPECT_EQ(c, want);
}

TEST_F(UIParticleMeshTest, QuadsFaceTheScreenTurnedByTheParticleAndScaledByItsSize) {
  UIParticle* e = MakeEmitter({0, 0}, {4, 2}, Pattern(2, 2));
  e->transform()->set_eulerAngles({0, 0, 30});
  e->startRotation() = UIParticle::VarFloat(90);
  e->startSize() = UIParticle::VarFloat(2);
  EmitOne(e);
  player.Step(0.25f);
  const MeshData m = MeshOf(*e);
  ASSERT_EQ(m.positions.size(), 4u);
  // Corner 0 (-2, -1) x 2, turned by -(90 + 30) about the centre (2, 1), drawn in the
  // rectangle's turned frame: -120 degrees in the world, as the screen sees it.
  const Vector3 at = e->relativeToLocal().MultiplyPoint3x4(e->Particles()[0].position);
  const Vector3 corner = engine::Quaternion::Euler(0, 0, -120) * Vector3(-4, -2, 0) + at;
  EXPECT_NEAR(m.positions[0].x, corner.x, 1e-4);
  EXPECT_NEAR(m.positions[0].y, corner.y, 1e-4);
  // Two triangles share the diagonal from corner 0 to corner 2.
  EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

// Frames against stored pictures; the emitters place their particles with no draw
// from a generator (a box of size 0, or no shape at speed 0).
TEST_F(UIParticleMeshTest, AMirroredParticleShowsTheLeftHalfOnTheRight) {
  UIParticle* e = MakeEmitter({24, 8}, {16, 16}, RedBlue());
  // The red texel has to appear on the right and the blue one on the left.
  e->set_flip(UIFlip::Horizontally);
  EmitOne(e);
  ExpectFrameMatchesPng(Frame(0.25f), Fixture("particle_mirrored.png"));

}

TEST_F(UIParticleMeshTest, AFrameCurveMovesFromTheLeftTileToTheRight) {
  UIParticle* e = MakeEmitter({24, 8}, {16, 16}, RedBlue());
  e->startLifetime() = UIParticle::VarFloat(1);
  e->hasFrameAnimation = true;
  e->set_tilesX(2);
  e->frameOverLifeTime() = UIParticle::VarFloat(0);
  e->frameOverLifeTime()->style = UIParticle::ValueStyle::Curve;
  // A straight line from 0 to 1, read over a life of one second, so its value equals the age. That
  // value is the frame number before rounding: 0.5 still gives 0 and 0.75 gives 1.
  e->frameOverLifeTime()->minCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
  EmitOne(e);
  // Ages 0, 0.25 and 0.5 round to the left tile, 0.75 to the right one.
  ExpectFrameMatchesPng(Frame(0.25f), Fixture("particle_tile_left.png"));
  // The first step after the birth still shows age 0, so the fourth one shows 0.75 and not 1.
  player.Step(0.25f);
  player.Step(0.25f);
  ExpectFrameMatchesPng(Frame(0.25f), Fixture("particle_tile_right.png"));
}

TEST_F(UIParticleMeshTest, AStretchedParticleReachesAheadAlongItsVelocity) {
  UIParticle* e = MakeEmitter({24, 4}, {8, 4}, RedBlue());
  e->isStretched = true;
  e->startSpeed() = UIParticle::VarFloat(4);  // upward, one pixel a step
  EmitOne(e);
  const engine::RenderTarget frame = Frame(0.25f);
  const MeshData m = MeshOf(*e);
  const Vector3 at = e->relativeToLocal().MultiplyPoint3x4(e->Particles()[0].position);
  ASSERT_EQ(m.positions.size(), 4u);
  // From the particle 8 (the width) ahead, 4 (the height) across.
  EXPECT_EQ(m.positions[0], at + Vector3(2, 0, 0));
  // The velocity points up, so the 4 across are 2 on either side of the path. The particle sits in
  // the middle of the rear edge, not in the centre of the quad.
  EXPECT_EQ(m.positions[1], at + Vector3(-2, 0, 0));
  EXPECT_EQ(m.positions[2], at + Vector3(-2, 8, 0));
  EXPECT_EQ(m.positions[3], at + Vector3(2, 8, 0));
  ExpectFrameMatchesPng(frame, Fixture("particle_stretched.png"));
}

}  // namespace
}  // namespace orlith::test
