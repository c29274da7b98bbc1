/*
 * Checks what sprites, tiled and filled shapes, texture widgets and engine sprites write into
 * their geometry, and how atlas changes reach them. A shared atlas of three small records sits on
 * a 64 x 32 texture; a test builds widgets on a panel, steps a frame so that the panel fills them,
 * then reads vertices, uvs or draw calls. Several tests run a table of changes and compare a
 * sprite that lived through the change with a new or reference sprite in the same state. Lookups
 * and drawing dimensions are also read without a frame, since they must be current at once.
 */
#include "platform/toolkit/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"
#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

class SpriteTest : public testing::ToolkitFixture {
 protected:
  // Also called again from inside table-driven tests to start a case afresh. It overwrites the
  // members and makes another panel, so such a case destroys its own panel when it ends.
  void SetUp() override {
    ToolkitFixture::SetUp();
    texture = engine::Texture2D::Create(64, 32);
    material = engine::Material::Create();
    material->set_mainTexture(Ref<engine::Texture>(texture.Get()));
    atlas = Atlas::Create("atlas");
    atlas->set_spriteMaterial(material);
    // Record positions count from the top of the texture. This one covers u 0 to 16/64 = 0.25 and
    // v 1 - 8/32 = 0.75 to 1, the uvs many tests below expect.
    SpriteData plain;
    plain.name = "plain";
    plain.x = 0, plain.y = 0, plain.width = 16, plain.height = 8;
    SpriteData framed;
    framed.name = "framed";
    // Its uv rect starts at 16/64 = 0.25 and 1 - (8 + 16)/32 = 0.25, and is 0.5 wide and high. The
    // borders leave an inner part of 24 x 12 pixels.
    framed.x = 16, framed.y = 8, framed.width = 32, framed.height = 16;
    framed.borderLeft = 4, framed.borderRight = 4, framed.borderTop = 2, framed.borderBottom = 2;
    SpriteData padded;
    padded.name = "padded";
    padded.width = 8, padded.height = 8;
    // With the paddings the record counts as 12 x 12: 2 + 8 + 2 across and 4 + 8 + 0 up. The
    // uneven top and bottom reveal a swap of the two.
    padded.paddingLeft = 2, padded.paddingRight = 2, padded.paddingTop = 0, padded.paddingBottom = 4;
    atlas->set_spriteList({plain, framed, padded});
    panel = MakePanel();
  }

  // The widget lies at the panel's origin with a bottom-left pivot, so expected vertices start at
  // (0, 0). Nothing is filled until the next Frame().
  Sprite* MakeSprite(const std::string& name, int w, int h, BasicSprite::Type type = BasicSprite::Type::Simple) {
    Sprite* s = MakeWidget<Sprite>(panel->transform(), {0, 0}, w, h);
    s->set_atlas(atlas);
    s->set_spriteName(name);
    s->set_type(type);
    return s;
  }

  Ref<engine::Texture2D> texture;
  Ref<engine::Material> material;
  Ref<Atlas> atlas;
  Panel* panel = nullptr;
};

TEST(PixelRectToUV, MeasuresFromTheTop) {
  // Pixels count down from the top and uvs up from the bottom, so v is 1 - (8 + 16)/32 = 0.25.
  EXPECT_EQ(PixelRectToUV(16, 8, 32, 16, 64, 32), Rect(0.25f, 0.25f, 0.5f, 0.5f));
  EXPECT_EQ(PixelRectToUV(0, 0, 16, 8, 64, 32), Rect(0, 0.75f, 0.25f, 0.25f));
  // A texture side of zero gives an empty rect instead of a division by zero.
  EXPECT_EQ(PixelRectToUV(1, 1, 1, 1, 0, 32), Rect());
}

TEST_F(SpriteTest, SimpleQuadRunsBottomLeftTopLeftTopRightBottomRight) {
  Sprite* s = MakeSprite("plain", 20, 10);
  Frame();
  const UIGeometry& g = s->geometry();
  ASSERT_EQ(g.currentVertCount(), 4);
  // The order matters to other tests: index 0 is the bottom-left corner and index 2 the top-right,
  // which is why they read just those two.
  EXPECT_EQ(*g.mVerts, (std::vector<Vector3>{{0, 0, 0}, {0, 10, 0}, {20, 10, 0}, {20, 0, 0}}));
  EXPECT_EQ(*g.mUV0, (std::vector<Vector2>{{0, 0.75f}, {0, 1}, {0.25f, 1}, {0.25f, 0.75f}}));
  EXPECT_EQ(*g.mIndices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(s->mainTexture().Get(), texture.Get());
  EXPECT_EQ(s->material(), material);
}

// The record drawn follows every way it can change between fills.
TEST_F(SpriteTest, TheRecordFollowsItsAtlasAndName) {
  // Holds a record of the same name but 32 wide instead of 16, so the width alone tells which
  // atlas answered.
  Ref<Atlas> other = Atlas::Create("other");
  other->set_spriteMaterial(material);
  SpriteData wide;
  wide.name = "plain";
  wide.width = 32, wide.height = 4;
  other->set_spriteList({wide});
  struct Case {
    const char* name;
    std::function<void(Sprite&)> change;
    int width;  // of the record found; 0: none
  };
  // The lambdas reach the atlas through the fixture, so they act on the one current when they run.
  // "plaid" has the length of "plain" and differs in its last letter, so a check that compares
  // lengths alone would keep the old record.
  const Case cases[] = {
      {"unchanged", [](Sprite&) {}, 16},
      {"records replaced", [&](Sprite&) { atlas->set_spriteList({wide}); }, 32},
      {"records gone", [&](Sprite&) { atlas->set_spriteList({}); }, 0},
      {"renamed", [](Sprite& s) { s.set_spriteName("framed"); }, 32},
      {"name written directly", [](Sprite& s) { s.mSpriteName = "padded"; }, 8},
      {"name of the same length written directly", [](Sprite& s) { s.mSpriteName = "plaid"; }, 0},
      {"atlas set", [&](Sprite& s) { s.set_atlas(other); }, 32},
      {"atlas written directly", [&](Sprite& s) { s.mAtlas = other; }, 32},
      {"atlas destroyed", [&](Sprite&) { engine::DestroyImmediate(atlas); }, 0},
  };
  // A copy, taken before the cases replace the list or destroy the atlas, so that each case can
  // start from the same records.
  const std::vector<SpriteData> records = atlas->spriteList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Atlas> fresh = Atlas::Create("atlas");
    fresh->set_spriteMaterial(material);
    fresh->set_spriteList(records);
    atlas = fresh;
    Sprite* s = MakeSprite("plain", 10, 10);
    // This lookup comes before the change on purpose: it gives the sprite a found record that
    // could go stale.
    ASSERT_NE(s->GetAtlasSprite(), nullptr);
    EXPECT_EQ(s->GetAtlasSprite()->width, 16);
    c.change(*s);
    // No frame runs between the change and this lookup, so the answer can't depend on a refill.
    const SpriteData* found = s->GetAtlasSprite();
    EXPECT_EQ(found ? found->width : 0, c.width);
    engine::DestroyImmediate(Ref<engine::GameObject>(s->gameObject()));
  }
}

// A sprite keeps its drawn rect, uv rect and quad from fill to fill: whatever
// changes any of them, the refill draws what a new sprite in the same state draws.
TEST_F(SpriteTest, TheKeptRectsFollowEveryChangeOfTheirInputs) {
  // Both sides differ from the 64 x 32 texture, so a uv rect kept from the old size shows up in
  // either axis.
  Ref<engine::Texture2D> wideTexture = engine::Texture2D::Create(128, 16);
  Ref<engine::Material> wideMaterial = engine::Material::Create();
  wideMaterial->set_mainTexture(Ref<engine::Texture>(wideTexture.Get()));
  Ref<Atlas> other = Atlas::Create("other");
  other->set_spriteMaterial(wideMaterial);
  SpriteData moved;
  moved.name = "plain";
  // On the 64 x 32 texture this starts at uv (8/64, 1 - 10/32) = (0.125, 0.6875); on the 128 x 16
  // one at (0.0625, 0.375).
  moved.x = 8, moved.y = 4, moved.width = 12, moved.height = 6;
  SpriteData padded = moved;
  padded.paddingLeft = 3, padded.paddingTop = 1;
  other->set_spriteList({moved});
  Widget* faded = nullptr;  // a rect of half alpha beside the sprites
  struct Case {
    const char* name;
    std::function<void(Sprite&)> change;
  };
  // The lambdas capture the fixture and the local faded by reference. Both are replaced for each
  // case, and the lambdas see the current ones when called.
  const Case cases[] = {
      {"width", [](Sprite& s) { s.set_width(30); }},
      {"height", [](Sprite& s) { s.set_height(24); }},
      {"pivot", [](Sprite& s) { s.set_pivot(Pivot::TopRight); }},
      {"raw pivot", [](Sprite& s) { s.set_rawPivot(Pivot::BottomLeft); }},
      {"draw region", [](Sprite& s) { s.set_drawRegion({0.25f, 0, 1, 0.5f}); }},
      {"draw region of negative zeros", [](Sprite& s) { s.set_drawRegion({-0.0f, -0.0f, 1, 1}); }},
      {"flip", [](Sprite& s) { s.set_flip(BasicSprite::Flip::Both); }},
      {"records replaced", [&](Sprite&) { atlas->set_spriteList({moved}); }},
      {"records padded", [&](Sprite&) { atlas->set_spriteList({padded}); }},
      {"records gone", [&](Sprite&) { atlas->set_spriteList({}); }},
      {"renamed", [](Sprite& s) { s.set_spriteName("framed"); }},
      {"name written directly", [](Sprite& s) { s.mSpriteName = "padded"; }},
      {"atlas set", [&](Sprite& s) { s.set_atlas(other); }},
      {"atlas written directly", [&](Sprite& s) { s.mAtlas = other; }},
      {"atlas material", [&](Sprite&) { atlas->set_spriteMaterial(wideMaterial); }},
      {"material's texture", [&](Sprite&) { material->set_mainTexture(Ref<engine::Texture>(wideTexture.Get())); }},
      {"texture resized", [&](Sprite&) { texture->Reinitialize(32, 128, engine::TextureFormat::RGBA32, false); }},
      {"colour", [](Sprite& s) { s.set_color(engine::Color(0.5f, 1, 0.25f, 1)); }},
      {"alpha", [](Sprite& s) { s.set_alpha(0.5f); }},
      {"panel alpha", [&](Sprite&) { panel->set_alpha(0.25f); }},
      {"moved under a faded rect", [&](Sprite& s) { s.transform()->SetParent(faded->transform(), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh atlas, texture and panel per case
    // Has to be made again for each case, because the previous one went with its panel.
    faded = MakeWidget(panel->transform(), {0, 0}, 4, 4);
    faded->set_alpha(0.5f);
    Sprite* kept = MakeSprite("plain", 20, 10);
    // The first fill gives the kept sprite rects of the old state, which the change must then make
    // it drop.
    Frame();
    c.change(*kept);
    // A direct write to mSpriteName or mAtlas passes through no setter, so the refill is asked for
    // by hand.
    kept->MarkAsChanged();
    Sprite* fresh = MakeSprite("plain", 20, 10);
    // Changes to the shared atlas, material, texture or panel run a second time here. They set
    // fixed values, so the repeat leaves the same state, and both sprites end up alike.
    c.change(*fresh);
    Frame();
    const UIGeometry& a = kept->geometry();
    const UIGeometry& b = fresh->geometry();
    EXPECT_EQ(a.verts(), b.verts());
    EXPECT_EQ(a.uvs(), b.uvs());
    EXPECT_EQ(a.colors(), b.colors());
    EXPECT_EQ(kept->drawingDimensions(), fresh->drawingDimensions());
    EXPECT_EQ(kept->outerUV(), fresh->outerUV());
    // Takes the case's widgets along, so the frames of later cases don't draw them.
    engine::DestroyImmediate(Ref<engine::GameObject>(panel->gameObject()));
  }
}

// A sprite of another class: refilled through its OnFill, as every widget is.
class ReferenceSprite : public Sprite {
  // Overrides nothing: its state and setters are those of Sprite, and just its type differs. A
  // difference in output therefore comes from the way it is filled.
  ENGINE_OBJECT(ReferenceSprite, Sprite)

 public:
  ReferenceSprite() = default;
};
ENGINE_DEFINE_TYPE(ReferenceSprite, "Tests.ToolkitReferenceSprite", "Tests")

// A simple sprite refills its one quad over the lists it holds: whatever they held
// before and whatever changed, it ends with what the fill of a sprite that clears
// and appends leaves, in every list, and in its draw call.
TEST_F(SpriteTest, AQuadRefilledInPlaceEqualsTheFillThatAppends) {
  // The same lambdas run on both sprites, so each sprite's callback id is kept under its own
  // pointer for the later removal.
  std::map<Sprite*, int> callbacks;
  struct Case {
    const char* name;
    std::function<void(Sprite&)> change;
    // Before the frame compared: back to one simple quad.
    std::function<void(Sprite&)> then = [](Sprite& s) { s.set_type(BasicSprite::Type::Simple); };
  };
  // Each case spans three frames: a plain quad, the changed state, then a simple quad again. The
  // third is compared, after the lists have held whatever the second left in them.
  const Case cases[] = {
      {"nothing", [](Sprite&) {}},
      {"sliced before", [](Sprite& s) { s.set_type(BasicSprite::Type::Sliced); }},
      {"lists grown from outside",
       [](Sprite& s) {
         // The quad owns vertices 0 to 3, so this fifth one has index 4, and the extra triangle
         // refers to it alone.
         s.geometry().AddRichVert({5, 5, 0}, engine::Color32(9, 9, 9, 9), 0.5f, 0.5f);
         s.geometry().AddTriangle(4, 4, 4);
       }},
      {"lists cut from outside",
       [](Sprite& s) {
         // Leaves lists of unequal length: no indices, three colours and still four vertices. A
         // refill that judges by the vertex count alone would miss it.
         s.geometry().mIndices->clear();
         s.geometry().mColors->pop_back();
       }},
      {"a post-fill callback", [&](Sprite& s) { callbacks[&s] = s.AddPostFill(testing::AppendQuad); },
       [&](Sprite& s) { s.RemovePostFill(callbacks[&s]); }},
      {"flipped", [](Sprite& s) { s.set_flip(BasicSprite::Flip::Horizontally); }},
      {"flipped both ways", [](Sprite& s) { s.set_flip(BasicSprite::Flip::Both); }},
      {"recoloured", [](Sprite& s) { s.set_color(engine::Color(1, 0.5f, 0.25f, 0.75f)); }},
      {"grey", [](Sprite& s) { s.set_gray(0.5f); }},
      {"resized and pivoted",
       [](Sprite& s) {
         s.set_width(33);
         s.set_pivot(Pivot::Center);
       }},
      {"renamed to a padded record", [](Sprite& s) { s.set_spriteName("padded"); }},
      {"a missing record", [](Sprite& s) { s.set_spriteName("none"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Sprite* kept = MakeSprite("plain", 20, 10);
    // Made second, at the same depth, because the comparison expects the kept sprite's range first
    // in the draw call. Both use one atlas, which lets them share that call.
    ReferenceSprite* reference = MakeWidget<ReferenceSprite>(panel->transform(), {0, 0}, 20, 10);
    reference->set_atlas(atlas);
    reference->set_spriteName("plain");
    Frame();
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (Sprite* s : {static_cast<Sprite*>(kept), static_cast<Sprite*>(reference)}) {
      c.change(*s);
      s->MarkAsChanged();
    }
    Frame();
    for (Sprite* s : {static_cast<Sprite*>(kept), static_cast<Sprite*>(reference)}) {
      c.then(*s);
      s->MarkAsChanged();
    }
    Frame();
    // Requires the draw call to hold exactly twice the vertices of one sprite, so no other widget
    // may draw on this panel.
    testing::ExpectSameFillInOneCall(*kept, *reference);
    engine::DestroyImmediate(Ref<engine::GameObject>(panel->gameObject()));
  }
}

// Within a fill the record is looked up once; a change made there (a post-fill
// callback) is still seen at once, and the next fill draws it.
TEST_F(SpriteTest, ARecordChangedDuringAFillIsSeenAtOnce) {
  Sprite* s = MakeSprite("plain", 10, 10);
  // Stays -1 if the callback never runs, while 0 would mean that it ran and found no record.
  int seen = -1;
  s->AddPostFill([&](Widget*, UIGeometry*, int32_t, int32_t) {
    // Renames in the middle of the fill, after the old record was already used for the quad. The
    // lookup on the next line must not return that record again.
    s->set_spriteName("framed");
    const SpriteData* found = s->GetAtlasSprite();
    seen = found ? found->width : 0;
  });
  Frame();
  EXPECT_EQ(seen, 32);
  EXPECT_EQ(s->GetAtlasSprite()->width, 32);
  Frame();  // refilled with the new record (the rename marked it)
  // The framed record's lower left corner; the plain one would give (0, 0.75).
  EXPECT_EQ(s->geometry().uvs()[0], Vector2(0.25f, 0.25f));
}

TEST_F(SpriteTest, SlicedKeepsCornersAndStretchesTheRest) {
  struct Case { bool center; int verts; };
  // Nine parts of four vertices make 36; without the centre eight parts make 32.
  for (const Case& c : {Case{true, 36}, Case{false, 32}}) {
    SCOPED_TRACE(c.center);
    Sprite* s = MakeSprite("framed", 40, 20, BasicSprite::Type::Sliced);
    s->set_fillCenter(c.center);
    Frame();
    const UIGeometry& g = s->geometry();
    ASSERT_EQ(g.currentVertCount(), c.verts);
    // The first quad is the bottom-left corner: border size, corner uvs.
    EXPECT_EQ(g.verts()[2], Vector3(4, 2, 0));
    EXPECT_EQ(g.uvs()[0], Vector2(0.25f, 0.25f));
    // The corner takes its 4 x 2 border pixels from the texture, 4/64 and 2/32, however large the
    // widget is.
    EXPECT_EQ(g.uvs()[2], Vector2(0.25f + 4.0f / 64, 0.25f + 2.0f / 32));
    // The last quad is the top-right corner.
    EXPECT_EQ(g.verts()[static_cast<size_t>(c.verts - 4)], Vector3(36, 18, 0));
    EXPECT_EQ(g.verts()[static_cast<size_t>(c.verts - 2)], Vector3(40, 20, 0));
  }
  // Smaller than its border it still keeps the border.
  Sprite* small = MakeSprite("framed", 2, 2, BasicSprite::Type::Sliced);
  // The left and right borders together, 4 + 4; the setter below raises a width of 3 to this.
  EXPECT_EQ(small->minWidth(), 8);
  small->set_width(3);
  EXPECT_EQ(small->width(), 8);
}

TEST_F(SpriteTest, AdvancedPartsCanBeHiddenOrTiled) {
  Sprite* s = MakeSprite("framed", 40, 20, BasicSprite::Type::Advanced);
  // These part types are plain fields, so writing them marks nothing; the MarkAsChanged below
  // brings the refill.
  s->centerType = BasicSprite::AdvancedType::Invisible;
  s->leftType = BasicSprite::AdvancedType::Invisible;
  s->topType = BasicSprite::AdvancedType::Tiled;  // 24 px of inner width per tile, 32 to cover
  s->MarkAsChanged();
  Frame();
  // 4 corners + bottom + right + 2 top tiles.
  EXPECT_EQ(s->geometry().currentVertCount(), 4 * 8);
}

TEST_F(SpriteTest, TiledRepeatsAndCutsTheLastTile) {
  Sprite* s = MakeSprite("plain", 40, 8, BasicSprite::Type::Tiled);  // tiles of 16 x 8
  Frame();
  const UIGeometry& g = s->geometry();
  // 40 / 16 = 2.5, so there are three tiles across and one up. Vertices 8 to 11 belong to the last
  // one, which runs from x = 32 to 40.
  ASSERT_EQ(g.currentVertCount(), 12);
  EXPECT_EQ(g.verts()[8], Vector3(32, 0, 0));
  EXPECT_EQ(g.verts()[10], Vector3(40, 8, 0));
  // The cut tile shows 8 of its 16 pixels, so its right edge is at 0.25 / 2 instead of 0.25.
  EXPECT_FLOAT_EQ(g.uvs()[10].x, 0.125f);  // half the tile
}

TEST_F(SpriteTest, HugeTiledFillsAreRefusedAndRecordsFromFilesCannotOverflow) {
  Sprite* huge = MakeSprite("plain", 100000, 100000, BasicSprite::Type::Tiled);  // 39 million tiles
  // Has to exist before the frame, since the refusal is logged while the panel fills. The frame
  // itself carries on, and the sprite is left without vertices.
  engine::LogCapture log;
  Frame();
  EXPECT_FALSE(huge->geometry().hasVertices());
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "65000"));

  std::vector<SpriteData> list = atlas->spriteList();
  SpriteData wild;
  wild.name = "wild";
  // Each value fits an int but their sums don't: y + height is 4294966000 and the width with both
  // paddings 6442449000, against a limit of 2147483647.
  wild.y = 2147483000;
  wild.height = 2147483000;
  wild.width = 2147483000;
  wild.paddingLeft = 2147483000;
  wild.paddingRight = 2147483000;
  list.push_back(wild);
  atlas->set_spriteList(list);
  Sprite* s = MakeSprite("wild", 10, 10);
  s->MakePixelPerfect();  // sizes beyond the int range, without undefined arithmetic
  Frame();
  EXPECT_EQ(s->geometry().currentVertCount(), 4);
}

TEST_F(SpriteTest, FilledCutsOneSideOrSweepsRadially) {
  struct Case {
    const char* name;
    BasicSprite::FillDirection dir;
    float amount;
    bool invert;
    int verts;
    std::vector<Vector3> first;  // the first quad, when checked
  };
  using D = BasicSprite::FillDirection;
  // On a 40 x 20 sprite a full circle is four quads around the centre (20, 10), one per quarter.
  // An amount of 0.375 is a quarter and a half, so two quads; 0.125 is half a quarter, so the last
  // corner of its quad folds onto the top-right one.
  const Case cases[] = {
      {"horizontal half", D::Horizontal, 0.5f, false, 4, {{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}}},
      {"horizontal inverted", D::Horizontal, 0.25f, true, 4, {{30, 0, 0}, {30, 20, 0}, {40, 20, 0}, {40, 0, 0}}},
      {"vertical", D::Vertical, 0.5f, false, 4, {{0, 0, 0}, {0, 10, 0}, {40, 10, 0}, {40, 0, 0}}},
      {"radial 360 eighth", D::Radial360, 0.125f, false, 4,
       {{20, 10, 0}, {20, 20, 0}, {40, 20, 0}, {40, 20, 0}}},  // up to the top-right corner
      {"radial 360 quarter", D::Radial360, 0.25f, false, 4, {{20, 10, 0}, {20, 20, 0}, {40, 20, 0}, {40, 10, 0}}},
      {"radial 360 inverted", D::Radial360, 0.25f, true, 4, {{20, 10, 0}, {20, 20, 0}, {0, 20, 0}, {0, 10, 0}}},
      {"radial 360 full", D::Radial360, 1.0f, false, 16, {}},
      {"radial 360 three eighths", D::Radial360, 0.375f, false, 8, {}},
      {"radial 180 half", D::Radial180, 0.5f, false, 4, {{20, 0, 0}, {0, 0, 0}, {0, 20, 0}, {20, 20, 0}}},
      {"radial 90 full", D::Radial90, 1.0f, false, 4, {{0, 0, 0}, {0, 20, 0}, {40, 20, 0}, {40, 0, 0}}},
      {"empty", D::Radial360, 0.0f, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite* s = MakeSprite("plain", 40, 20, BasicSprite::Type::Filled);
    s->set_fillDirection(c.dir);
    s->set_fillAmount(c.amount);
    s->set_invert(c.invert);
    Frame();
    const UIGeometry& g = s->geometry();
    ASSERT_EQ(g.currentVertCount(), c.verts);
    // Every quad of four vertices takes two triangles, so six indices, even where a corner is
    // folded.
    EXPECT_EQ(g.currentIndicesCount(), c.verts / 4 * 6);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(g.verts()[i], c.first[i]) << i;
    if (c.verts > 0) {
      // uvs follow positions over the outer rect (0..0.25, 0.75..1).
      const Vector3 p = g.verts()[2];
      // Cutting must not squeeze the picture. For "horizontal half" vertex 2 is (20, 20), so u is
      // 20/40 * 0.25 = 0.125 and v is 1.
      EXPECT_NEAR(g.uvs()[2].x, p.x / 40 * 0.25f, 1e-5f);
      EXPECT_NEAR(g.uvs()[2].y, 0.75f + p.y / 20 * 0.25f, 1e-5f);
    }
  }
}

TEST_F(SpriteTest, PaddingsStayUndrawnAndPixelPerfectTakesTheRecordSize) {
  Sprite* s = MakeSprite("padded", 24, 24);  // record 8 x 8 inside 12 x 12 with paddings
  Frame();
  // The 12 x 12 record is scaled by 24/12 = 2, so the paddings become 4 left, 4 right, 8 below and
  // 0 above. The vector holds left, bottom, right, top.
  EXPECT_EQ(s->drawingDimensions(), Vector4(4, 8, 20, 24));
  s->transform()->set_localPosition({1.4f, 2.6f, 0});
  s->MakePixelPerfect();
  EXPECT_EQ(s->width(), 12);
  EXPECT_EQ(s->height(), 12);
  // The position is rounded to whole units: 1.4 goes down to 1 and 2.6 up to 3.
  EXPECT_EQ(s->transform()->localPosition(), Vector3(1, 3, 0));
}

TEST_F(SpriteTest, SpritesOfOneAtlasBatchAndOthersSplit) {
  MakeSprite("plain", 8, 8)->set_depth(0);
  MakeSprite("framed", 8, 8)->set_depth(1);
  TextureWidget* tex = MakeWidget<TextureWidget>(panel->transform(), {0, 0}, 8, 8, 2);
  tex->set_texture(Ref<engine::Texture>(engine::Texture2D::Create(4, 4).Get()));
  // Uses the atlas again but lies above the texture widget, so joining the first call would break
  // the depth order. It needs a third call.
  MakeSprite("plain", 8, 8)->set_depth(3);
  Frame();
  EXPECT_EQ(panel->drawCallCount(), 3);
  EXPECT_EQ(panel->drawCalls()[0]->widgetCount, 2);
  EXPECT_EQ(panel->drawCalls()[1]->mainTexture(), tex->mainTexture());

  // A new atlas material moves its sprites to a draw call of that material.
  Ref<engine::Material> other = engine::Material::Create();
  // The same texture as before, so a split or move that looked at the texture alone would not
  // notice the new material.
  other->set_mainTexture(Ref<engine::Texture>(texture.Get()));
  atlas->set_spriteMaterial(other);
  Frame();
  EXPECT_EQ(panel->drawCalls()[0]->baseMaterial(), other);
  EXPECT_EQ(panel->drawCallCount(), 3);

  // An atlas change refills its sprites.
  Sprite* watched = MakeSprite("plain", 8, 8);
  Frame();
  const int32_t before = watched->geometry().currentVertCount();
  std::vector<SpriteData> list = atlas->spriteList();
  // The list is a copy, so the edit reaches the atlas when it is set again below. Entry 0 is
  // "plain", which had no borders; with them, slicing yields more than its one quad.
  list[0].borderLeft = list[0].borderRight = 2;
  atlas->set_spriteList(list);
  watched->set_type(BasicSprite::Type::Sliced);
  Frame();
  EXPECT_GT(watched->geometry().currentVertCount(), before);
}

TEST_F(SpriteTest, TextureWidgetAndSprite2DDrawTheirUvRects) {
  TextureWidget* tex = MakeWidget<TextureWidget>(panel->transform(), {0, 0}, 8, 8);
  tex->set_texture(Ref<engine::Texture>(texture.Get()));
  tex->set_uvRect({0.5f, 0.5f, 0.25f, 0.5f});
  tex->MakePixelPerfect();
  // The uv rect covers 0.25 * 64 = 16 by 0.5 * 32 = 16 texture pixels.
  EXPECT_EQ(tex->width(), 16);
  EXPECT_EQ(tex->height(), 16);

  // This rect counts from the bottom of the texture, unlike an atlas record: y = 0 gives v = 0,
  // and the top edge is 16/32 = 0.5.
  Ref<engine::Sprite> engineSprite = engine::Sprite::Create(texture, Rect(32, 0, 32, 16));
  Sprite2D* s2 = MakeWidget<Sprite2D>(panel->transform(), {0, 0}, 8, 8);
  s2->set_sprite2D(engineSprite);
  Frame();
  EXPECT_EQ(tex->geometry().uvs()[0], Vector2(0.5f, 0.5f));
  EXPECT_EQ(tex->geometry().uvs()[2], Vector2(0.75f, 1.0f));
  EXPECT_EQ(s2->geometry().uvs()[0], Vector2(0.5f, 0));
  EXPECT_EQ(s2->geometry().uvs()[2], Vector2(1, 0.5f));
  EXPECT_EQ(s2->mainTexture().Get(), texture.Get());
  // A sprite draws the texture of its atlas material, so giving it one directly is an error and
  // throws.
  EXPECT_THROW(MakeWidget<Sprite>(panel->transform(), {0, 0}, 2, 2)->set_texture({}), std::logic_error);
}

TEST_F(SpriteTest, TextureWidgetAsksPremultipliedAgainAfterEachLookChange) {
  TextureWidget* tex = MakeWidget<TextureWidget>(panel->transform(), {0, 0}, 8, 8);
  tex->set_texture(Ref<engine::Texture>(texture.Get()));
  // Asking before a material is set matters: it makes an answer that the next set_material has to
  // discard.
  EXPECT_FALSE(tex->premultipliedAlpha());
  Ref<engine::Material> pma = engine::Material::Create();
  pma->set_shader(engine::Shader::Find(engine::Shader::kToolkitPremultipliedName));
  tex->set_material(pma);
  EXPECT_TRUE(tex->premultipliedAlpha());
  // The cached answer goes with the material.
  tex->set_material(engine::Material::Create());
  EXPECT_FALSE(tex->premultipliedAlpha());
  tex->set_material(pma);
  EXPECT_TRUE(tex->premultipliedAlpha());
  // An empty reference takes the material away, and the answer must fall back with it.
  tex->set_material({});
  EXPECT_FALSE(tex->premultipliedAlpha());
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

// The draw region narrows the rectangle after the paddings; fractions clamp.
class DrawRegionTest : public SpriteTest {};

TEST_F(DrawRegionTest, NarrowsThePaddedRectangleAndRefills) {
  struct Case {
    const char* sprite;
    Vector4 region;
    Vector4 dims;
  };
  // Fractions apply to what the paddings leave. For the last case that is x 4 to 20 and y 8 to 24,
  // so the region starts at 4 + 0.5 * 16 = 12 and ends at 8 + 0.5 * 16 = 16. In the third case -1
  // and 2 clamp to 0 and 1.
  const Case cases[] = {
      {"plain", {0, 0, 1, 1}, {0, 0, 24, 24}},
      {"plain", {0, 0, 0.5f, 1}, {0, 0, 12, 24}},
      {"plain", {-1, 0.25f, 2, 0.75f}, {0, 6, 24, 18}},
      {"padded", {0, 0, 1, 1}, {4, 8, 20, 24}},
      {"padded", {0.5f, 0, 1, 0.5f}, {12, 8, 20, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sprite) + " " + std::to_string(c.region.z));
    Sprite* s = MakeSprite(c.sprite, 24, 24);
    Frame();
    // Holds the vertex count of the first fill. Narrowing moves the corners of the quad but adds
    // or removes none.
    const int fills = s->geometry().currentVertCount();
    s->set_drawRegion(c.region);
    // Read before the next frame: the dimensions follow the setter at once, while the vertices
    // wait for the refill.
    EXPECT_EQ(s->drawingDimensions(), c.dims);
    Frame();
    ASSERT_EQ(s->geometry().currentVertCount(), fills);
    EXPECT_EQ(s->geometry().verts()[0].x, c.dims.x) << "the fill follows";
    EXPECT_EQ(s->geometry().verts()[2].y, c.dims.w);
    s->gameObject()->DestroyImmediate();
  }
}

}  // namespace
}  // namespace toolkit
