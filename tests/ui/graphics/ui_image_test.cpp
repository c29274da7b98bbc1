// The image: its setters, the geometry it hands the drawing routines, the hit test,
// the images waiting for their texture, and drawn frames.

#include "ui/graphics/ui_image.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "tests/support/png_frame.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "util/errors.h"

namespace orlith::test {
namespace {

using engine::Color32;
using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::Vector4;

constexpr Color32 kClear{0, 0, 0, 0};

class UIImageTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // The list of waiting images belongs to the class, so entries left by one test would be
    // counted in the next. It is cleared on both sides of each test.
    UIImage::ResetForTests();
  }
  void TearDown() override {
    UIImage::ResetForTests();
    GraphicsFixture::TearDown();
  }
  // The sprite goes in before the type, and the image is left with its default fill settings. The
  // returned pointer is valid only as long as the image's game object.
  UIImage* MakeImage(Vector2 at, Vector2 size, Ref<engine::Sprite> sprite, UIImage::Type type = UIImage::Type::Simple) {
    UIImage* g = Make<UIImage>(at, size, "image");
    g->set_sprite(std::move(sprite));
    g->set_type(type);
    return g;
  }
  // A sprite over the whole of a w x h pattern, at 100 pixels per unit (one pixel a
  // rectangle unit on the canvas).
  static Ref<engine::Sprite> SpriteOf(Ref<engine::Texture2D> t, Vector4 border = {}, Vector4 padding = {}) {
    return engine::Sprite::Create(t, Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())),
                                  {0.5f, 0.5f}, 100, border, padding);
  }
  // A 4 x 4 opaque texture whose texel (cx, cy) is clear.
  static Ref<engine::Texture2D> OneClear(int32_t cx, int32_t cy) {
    // The pattern is opaque throughout, so the texel cleared here is the only one an alpha test
    // can reject.
    Ref<engine::Texture2D> t = Pattern(4, 4);
    t->SetPixel(cx, cy, engine::Color(0, 0, 0, 0));
    t->Apply();
    return t;
  }
};

TEST_F(UIImageTest, SettersClampAndReset) {
  UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(Pattern(4, 4)), UIImage::Type::Filled);
  // The amount is held to 0..1, and NaN becomes 0 instead of staying in the field.
  g->set_fillAmount(1.5f);
  EXPECT_EQ(g->fillAmount(), 1);
  g->set_fillAmount(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(g->fillAmount(), 0);
  // 0.01 is the floor, which keeps the multiplier above zero.
  g->set_pixelsPerUnitMultiplier(0);
  EXPECT_EQ(g->pixelsPerUnitMultiplier(), 0.01f);
  g->set_fillMethod(UIImage::FillMethod::Radial360);
  // An origin is numbered within its fill method. 3 is stored for Radial360, and changing the
  // method puts it back to 0 so that it is not read by the rules of another.
  g->set_fillOrigin(3);
  g->set_fillMethod(UIImage::FillMethod::Horizontal);
  EXPECT_EQ(g->fillOrigin(), 0);
}

TEST_F(UIImageTest, TinyFillsDrawNothing) {
  UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(Pattern(4, 4)), UIImage::Type::Filled);
  g->set_fillMethod(UIImage::FillMethod::Horizontal);
  // The limit is 0.001 and belongs to the drawn side: 0.0009 gives no vertices, 0.001 does.
  g->set_fillAmount(0.0009f);
  EXPECT_TRUE(MeshOf(*g).positions.empty());
  g->set_fillAmount(0.001f);
  EXPECT_FALSE(MeshOf(*g).positions.empty());
}

TEST_F(UIImageTest, AssigningSpritesMarksOnlyWhatChanged) {
  Ref<engine::Texture2D> t = Pattern(4, 4);
  // Two sprite objects with the same texture and rectangle: different by identity, alike in
  // everything the layout and the material depend on.
  Ref<engine::Sprite> a = SpriteOf(t), twin = SpriteOf(t);
  UIImage* g = MakeImage({0, 0}, {8, 8}, a);
  // Building the mesh clears the marks, so what is dirty later comes from the setter just before
  // it.
  MeshOf(*g);
  g->set_sprite(a);
  EXPECT_FALSE(g->verticesDirty()) << "the same sprite";
  g->set_sprite(twin);  // same size, same texture: layout and material are skipped
  EXPECT_TRUE(g->verticesDirty());
  EXPECT_FALSE(g->materialDirty());
  MeshOf(*g);
  g->set_sprite(SpriteOf(Pattern(2, 2)));
  EXPECT_TRUE(g->materialDirty());
}

TEST_F(UIImageTest, ADestroyedOverrideFallsBackToTheSprite) {
  Ref<engine::Sprite> own = SpriteOf(Pattern(4, 4)), over = SpriteOf(Pattern(2, 2));
  UIImage* g = MakeImage({0, 0}, {8, 8}, own);
  g->set_overrideSprite(over);
  EXPECT_EQ(g->activeSprite(), over);
  // `over` still refers to the destroyed sprite, so a null check alone would keep using it;
  // activeSprite has to ask whether the object is alive.
  over->DestroyImmediate();
  EXPECT_EQ(g->activeSprite(), own);
  EXPECT_EQ(g->mainTexture(), Ref<engine::Texture>(own->texture()));
}

TEST_F(UIImageTest, PixelsPerUnitFollowTheCanvasOrTheLastOneSeen) {
  UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(Pattern(4, 4)));
  canvas_->set_referencePixelsPerUnit(50);
  // The sprite's 100 pixels per unit over the canvas's 50 make 2.
  EXPECT_EQ(g->pixelsPerUnit(), 2);
  // Taken out of the canvas, the image keeps the 50 it saw last. The loose image below has never
  // been under a canvas and works with 100, giving 100 / 100 = 1, so the remembered value is not
  // shared between images.
  g->transform()->SetParent(nullptr, false);
  EXPECT_EQ(g->pixelsPerUnit(), 2) << "the last canvas's reference";
  Ref<engine::GameObject> loose = engine::GameObject::Create("loose");
  UIImage* alone = loose->AddComponent<UIImage>().Get();
  alone->set_sprite(SpriteOf(Pattern(4, 4)));
  EXPECT_EQ(alone->pixelsPerUnit(), 1) << "100 until a canvas is seen";
}

TEST_F(UIImageTest, LayoutSizesAndNativeSize) {
  // x and z of the border are the left and right sides, one pixel each. A simple image prefers the
  // full 4 x 2; a sliced one can shrink until only its borders are left, 1 + 1 = 2.
  Ref<engine::Sprite> s = SpriteOf(Pattern(4, 2), {1, 0, 1, 0});
  UIImage* g = MakeImage({0, 0}, {8, 8}, s);
  EXPECT_EQ(g->preferredWidth(), 4);
  EXPECT_EQ(g->preferredHeight(), 2);
  g->set_type(UIImage::Type::Sliced);
  EXPECT_EQ(g->preferredWidth(), 2) << "the borders' sum";
  EXPECT_EQ(g->flexibleWidth(), -1);
  // The native size is the sprite's own 4 x 2, even though the sliced type prefers a width of 2.
  g->SetNativeSize();
  EXPECT_EQ(g->rectTransform()->sizeDelta(), Vector2(4, 2));
  EXPECT_EQ(g->GetUVRegion(), Rect(0, 0, 1, 1));
  g->set_sprite({});
  EXPECT_EQ(g->preferredWidth(), 0);
}

TEST_F(UIImageTest, GeometryStepsKeepAnAxisWithoutExtent) {
  UIImage* g = MakeImage({0, 0}, {60, 20}, SpriteOf(Pattern(4, 4), {40, 0, 40, 0}), UIImage::Type::Sliced);
  // 40 + 40 does not fit into 60, so both sides are scaled by 60 / 80 to 30 each, which leaves no
  // width for the centre. The vertical borders are 0 and stay so.
  EXPECT_EQ(g->GetAdjustedBorders({40, 0, 40, 0}, Rect(0, 0, 60, 20)), Vector4(30, 0, 30, 0));
  // Sprite rectangles of no whole pixel and no extent.
  Ref<engine::Texture2D> t = Pattern(4, 4);
  // A quarter of a pixel wide, so the width rounded to whole pixels is 0. A division by it would
  // put infinities or NaN into the drawing rectangle.
  g->set_sprite(engine::Sprite::Create(t, Rect(0, 0, 0.25f, 4)));
  g->set_preserveAspect(true);
  const Vector4 d = g->GetDrawingDimensions(true);
  EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.z) && std::isfinite(d.y) && std::isfinite(d.w));
  // A size without width has no aspect ratio to keep, and the rectangle comes back unchanged.
  EXPECT_EQ(g->PreserveSpriteAspectRatio(Rect(0, 0, 6, 3), {0, 4}), Rect(0, 0, 6, 3));
  // Tiles without a centre: the axis stays.
  g->set_sprite(SpriteOf(Pattern(4, 4), {2, 0, 2, 0}));
  g->set_type(UIImage::Type::Tiled);
  // Borders of 2 + 2 use up all 4 texels, so the tile between them has width 0. Repeating over
  // that width would be a remainder by zero, which is NaN.
  const Vector2 p = g->MapCoordinate({30, 5}, Rect(0, 0, 60, 20));
  EXPECT_TRUE(std::isfinite(p.x));
}

TEST_F(UIImageTest, SlicedWithoutABorderIsTheSimpleQuadWithPadding) {
  Ref<engine::Texture2D> t = Pattern(4, 4);
  UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(t, {}, {1, 0, 0, 0}), UIImage::Type::Sliced);
  const MeshData m = MeshOf(*g);
  ASSERT_EQ(m.positions.size(), 4u);
  // One of the sprite's four texels is padding on the left, so the left edge moves in by 8 * 1 / 4
  // = 2. The right and upper edges stay at 8.
  EXPECT_EQ(m.positions[0].x, 2) << "a padding of a quarter of the sprite";
  EXPECT_EQ(m.positions[2], engine::Vector3(8, 8, 0));
}

TEST_F(UIImageTest, ValuesLoadedOutOfRangeAreRepairedWhenTheImageWakes) {
  // The root has an origin of 2 for a vertical fill and an amount of 7; the child has a type of 9
  // and an origin of -1. Deserialized fields do not pass through the setters, so their limits have
  // to be applied again on waking.
  const char* text = R"({"objects": [{"name": "root", "transform": {"type": "Engine.RectTransform"}, "components": [
    {"type": "Orlith.UIImage", "fields": {"mFillMethod": "Vertical", "mFillOrigin": 2, "mFillAmount": 7}},
    {"type": "Engine.Canvas"}],
    "children": [{"name": "odd", "transform": {"type": "Engine.RectTransform"},
                  "components": [{"type": "Orlith.UIImage", "fields": {"mType": 9, "mFillOrigin": -1}}]}]}]})";
  std::vector<Ref<engine::GameObject>> roots;
  ASSERT_TRUE(engine::LoadTemplateText(text, "images.prefab", roots));
  // The checks are made on the instantiated copy, not on the loaded template.
  Ref<engine::GameObject> copy = engine::Instantiate(roots[0].Get());
  UIImage* g = copy->GetComponent<UIImage>().Get();
  EXPECT_EQ(g->fillOrigin(), 0);
  EXPECT_EQ(g->fillAmount(), 1);
  UIImage* odd = copy->transform()->GetChild(0)->gameObject()->GetComponent<UIImage>().Get();
  EXPECT_EQ(odd->fillOrigin(), 0);
  // Unlike the origin and the amount, the unknown type is not replaced: it is logged, and the
  // image draws nothing.
  EXPECT_TRUE(Logged("type 9 is no image type"));
  // Given a sprite, so that a missing one cannot be the reason for the empty mesh.
  odd->set_sprite(SpriteOf(Pattern(2, 2)));
  EXPECT_TRUE(MeshOf(*odd).positions.empty());
  // Neither tree hangs under the fixture's canvas, so both are destroyed here.
  engine::DestroyImmediate(copy.Get());
  engine::DestroyImmediate(roots[0].Get());
}

TEST_F(UIImageTest, AnOriginOutsideTheCornersIsLoggedAndDrawsNothing) {
  UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(Pattern(4, 4)), UIImage::Type::Filled);
  g->set_fillMethod(UIImage::FillMethod::Radial90);
  // Well above the tiny-fill limit, so the empty mesh is due to the origin.
  g->set_fillAmount(0.5f);
  g->set_fillOrigin(7);  // the setter does not clamp
  EXPECT_TRUE(MeshOf(*g).positions.empty());
  // Setting the origin logs nothing; the single entry comes from the one mesh build.
  EXPECT_EQ(log_.size(), 1u);
}

// Hit tests on a 4 x 4 texture with one clear texel, drawn 8 x 8 at the canvas's
// corner (the screen point is the local point).
TEST_F(UIImageTest, HitTestsReadTheTexelUnderThePoint) {
  struct Case {
    const char* name;
    UIImage::Type type;
    Vector4 border;
    Vector2 clear;  // the clear texel
    Vector2 point;
    bool hit;
  };
  // The rectangle is twice the texture. Simple: 3 * 4 / 8 = 1.5 is texel 1, and 5 gives 2.5, texel
  // 2. Sliced borders stay 1 wide and the centre stretches 2 texels over 6: 1 + (2.5 - 1) * 2 / 6
  // = 1.5. The far corner counts from the end: 4 - 0.5 = 3.5, texel 3. Tiled centres repeat every
  // 2: (3.5 - 1) mod 2 + 1 = 1.5, while 2.5 stays in texel 2.
  const Case cases[] = {
      {"simple, on the clear texel", UIImage::Type::Simple, {}, {1, 1}, {3, 3}, false},
      {"simple, beside it", UIImage::Type::Simple, {}, {1, 1}, {5, 3}, true},
      {"sliced corner keeps its size", UIImage::Type::Sliced, {1, 1, 1, 1}, {0, 0}, {0.5f, 0.5f}, false},
      {"sliced centre stretched", UIImage::Type::Sliced, {1, 1, 1, 1}, {1, 1}, {2.5f, 2.5f}, false},
      {"sliced far corner", UIImage::Type::Sliced, {1, 1, 1, 1}, {3, 3}, {7.5f, 7.5f}, false},
      {"tiled centre repeats", UIImage::Type::Tiled, {1, 1, 1, 1}, {1, 1}, {3.5f, 1.5f}, false},
      {"tiled, the other centre texel", UIImage::Type::Tiled, {1, 1, 1, 1}, {1, 1}, {2.5f, 1.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<engine::Texture2D> t = OneClear(static_cast<int32_t>(c.clear.x), static_cast<int32_t>(c.clear.y));
    UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(t, c.border), c.type);
    // Half way between the clear texel's alpha of 0 and the others' 1. The texture is still
    // readable, which a threshold above 0 requires.
    g->set_alphaHitTestMinimumThreshold(0.5f);
    player.Step(0.1f);  // the canvas lays itself over the screen
    EXPECT_EQ(g->IsRaycastLocationValid(c.point, nullptr), c.hit);
    // Each case has its own image at the same place, so the old one is removed first.
    g->gameObject()->DestroyImmediate();
  }
}

TEST_F(UIImageTest, HitTestThresholdsAndUnreadableTextures) {
  Ref<engine::Texture2D> t = OneClear(1, 1);
  UIImage* g = MakeImage({0, 0}, {8, 8}, SpriteOf(t));
  player.Step(0.1f);
  // (5, 5) lies on an opaque texel, yet alpha 1 is still below 1.01.
  g->set_alphaHitTestMinimumThreshold(1.01f);
  EXPECT_FALSE(g->IsRaycastLocationValid({5, 5}, nullptr)) << "above 1 rejects every hit";
  // Has to come before the texture is made unreadable. With 0 even the point (3, 3), on the clear
  // texel, is a hit, because the alpha is not looked at.
  g->set_alphaHitTestMinimumThreshold(0);
  t->Apply(false, true);  // no longer readable
  EXPECT_TRUE(g->IsRaycastLocationValid({3, 3}, nullptr));
  EXPECT_TRUE(log_.empty()) << "threshold 0 reads nothing";

  // Compared letter for letter, spelling included, so the message cannot be reworded without
  // changing this string.
  const std::string refused =
      "alphaHitTestMinimumThreshold should not be modified on a texture not readeable or not using Crunch Compression.";
  try {
    g->set_alphaHitTestMinimumThreshold(0.5f);
    ADD_FAILURE() << "no error";
  } catch (const zorv::util::Error& e) {
    EXPECT_EQ(e.what(), refused);
  }
  // A sprite whose texture is gone (an atlas not loaded yet) is refused alike.
  Ref<engine::Texture2D> gone = Pattern(4, 4);
  UIImage* waiting = MakeImage({0, 0}, {8, 8}, SpriteOf(gone));
  gone->DestroyImmediate();
  EXPECT_THROW(waiting->set_alphaHitTestMinimumThreshold(0.5f), zorv::util::Error);
  // The refused write leaves the old threshold in place.
  EXPECT_EQ(waiting->alphaHitTestMinimumThreshold(), 0);

  // A readable sprite, then its texture made unreadable: logged, and the hit counts.
  Ref<engine::Texture2D> later = OneClear(1, 1);
  later->set_name("later");
  UIImage* h = MakeImage({0, 0}, {8, 8}, SpriteOf(later));
  // Accepted because the texture can still be read at this moment. Only afterwards is it made
  // unreadable, which the setter has no chance to notice.
  h->set_alphaHitTestMinimumThreshold(0.5f);
  later->Apply(false, true);
  // The point is on the clear texel and would miss if it could be read; an unreadable texture
  // falls back to a hit.
  EXPECT_TRUE(h->IsRaycastLocationValid({3, 3}, nullptr));
  EXPECT_TRUE(Logged("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. "
                     "Texture 'later' is not readable. Also make sure to disable sprite packing for this sprite."));
  // A sprite change to an unreadable one resets the threshold with a warning.
  h->set_sprite(SpriteOf(t));
  // `t` lost its readability earlier in the test, so the new sprite cannot support the 0.5 still
  // set.
  EXPECT_EQ(h->alphaHitTestMinimumThreshold(), 0);
  EXPECT_TRUE(Logged("Resetting the AlphaHitThreshold to 0."));
}

TEST_F(UIImageTest, ImagesWaitForTheirAtlasWeakly) {
  Ref<engine::Texture2D> t = Pattern(4, 4);
  Ref<engine::Sprite> s = SpriteOf(t);
  t->DestroyImmediate();  // as a sprite of an atlas not loaded yet
  UIImage* a = MakeImage({0, 0}, {8, 8}, s);
  UIImage* b = MakeImage({0, 0}, {8, 8}, s);
  b->set_overrideSprite(SpriteOf(Pattern(2, 2)));
  b->set_overrideSprite({});  // tracked again: two entries of b
  // One entry for `a` and two for `b`: an image is not looked up before it is added, so the same
  // one may stand in the list twice.
  EXPECT_EQ(UIImage::TrackedCount(), 3);
  b->gameObject()->DestroyImmediate();
  EXPECT_EQ(UIImage::TrackedCount(), 1) << "a destroyed image leaves every entry";

  Ref<engine::SpriteAtlas> other = engine::SpriteAtlas::Create("other");
  engine::SpriteAtlas::Register(other);
  // This atlas does not hold the sprite, so the image goes on waiting.
  EXPECT_EQ(UIImage::TrackedCount(), 1);
  // Clears the marks, so the dirty vertices at the end can only come from registering the atlas.
  MeshOf(*a);
  Ref<engine::SpriteAtlas> atlas = engine::SpriteAtlas::Create("atlas");
  // The sprite is added before the atlas is registered, as registering is what serves the waiting
  // images.
  atlas->Add(s);
  engine::SpriteAtlas::Register(atlas);
  EXPECT_EQ(UIImage::TrackedCount(), 0);
  EXPECT_TRUE(a->verticesDirty());
}

TEST_F(UIImageTest, AnAlphaSplitSpriteDrawsWithTheAlphaSplitMaterial) {
  Ref<engine::Sprite> s = SpriteOf(Pattern(2, 1));
  Ref<engine::Texture2D> alpha = engine::Texture2D::Create(2, 1, engine::TextureFormat::RGBA32, false);
  // Both texels have alpha 255 and differ only in red, so the frame shows that transparency is
  // read from the red channel: 255 is opaque, 0 is clear.
  alpha->SetPixels32(std::vector<Color32>{Color32(255, 0, 0, 255), Color32(0, 0, 0, 255)});
  // Without point filtering the two neighbouring texels could blend into each other.
  alpha->set_filterMode(engine::FilterMode::Point);
  alpha->Apply();
  s->set_associatedAlphaSplitTexture(alpha);
  UIImage* g = MakeImage({0, 0}, {2, 1}, s);
  EXPECT_EQ(g->material(), canvas::Canvas::GetETC1SupportedCanvasMaterial());
  MeshOf(*g);
  EXPECT_EQ(g->canvasRenderer()->alphaTexture(), Ref<engine::Texture>(alpha));
  const engine::RenderTarget f = Frame();
  EXPECT_EQ(f.At(0, 0).a, 255);
  EXPECT_EQ(f.At(1, 0), Color32(0, 0, 0, 255)) << "its alpha is 0: the black behind shows";
  // Without a sprite the next rebuild has to take the alpha texture off the renderer as well, or
  // the old one would stay bound.
  g->set_sprite({});
  MeshOf(*g);
  EXPECT_FALSE(g->canvasRenderer()->alphaTexture().Live());
}

// ---- frames

TEST_F(UIImageTest, FramesOfTheImageTypes) {
  // Borders of 40 in a 60-wide rectangle (30 + 30, no centre), a 2:1 sprite
  // letterboxed about the pivot, a radial 360 half fill, tiles of 30 over 100 x 30.
  engine::Screen::SetSize(104, 70);
  canvas_->gameObject()->SetActive(false);
  canvas_->gameObject()->SetActive(true);
  Ref<engine::Texture2D> t = Pattern(100, 30);
  UIImage* sliced = MakeImage({2, 38}, {60, 30}, SpriteOf(Pattern(100, 30), {40, 10, 40, 10}), UIImage::Type::Sliced);
  // Only the frame of the sliced sprite is drawn. Horizontally the borders already meet at 30 +
  // 30.
  sliced->set_fillCenter(false);
  UIImage* letter = MakeImage({66, 38}, {30, 30}, SpriteOf(Pattern(4, 2)));
  letter->set_preserveAspect(true);
  // Moving the pivot to the top centre would shift the rectangle, so the position becomes 66 + 15
  // = 81 and 38 + 30 = 68 to keep it in place. The 4 x 2 sprite then fills 30 x 15 at the upper
  // edge.
  letter->rectTransform()->set_pivot({0.5f, 1});
  letter->rectTransform()->set_anchoredPosition({81, 68});
  UIImage* radial = MakeImage({66, 2}, {30, 30}, SpriteOf(Pattern(4, 4)), UIImage::Type::Filled);
  radial->set_fillAmount(0.5f);
  // The sprite is the left 30 x 30 of the texture. Widened to 100 below, the image holds three
  // whole tiles and 10 units of a fourth.
  UIImage* tiles = MakeImage({2, 2}, {60, 30}, engine::Sprite::Create(t, Rect(0, 0, 30, 30)), UIImage::Type::Tiled);
  tiles->rectTransform()->set_sizeDelta({100, 30});
  // The tiles would cover the radial image, so they are kept out of the first picture and drawn
  // alone in the second.
  tiles->gameObject()->SetActive(false);
  const engine::RenderTarget first = Frame();
  ExpectFrameMatchesPng(first, Fixture("image_types.png"));
  sliced->gameObject()->SetActive(false);
  letter->gameObject()->SetActive(false);
  radial->gameObject()->SetActive(false);
  tiles->gameObject()->SetActive(true);
  ExpectFrameMatchesPng(Frame(), Fixture("image_tiles.png"));
}

TEST_F(UIImageTest, GreyAndAdditiveFrames) {
  Ref<engine::Sprite> s = SpriteOf(Pattern(4, 4));
  UIImage* base = MakeImage({0, 0}, {16, 16}, s);
  UIImage* grey = MakeImage({40, 0}, {16, 16}, s);
  grey->set_gray(1);
  const engine::RenderTarget plain = Frame();
  // Covers just the second image, at x 40 to 55. Full grey must leave the three colour channels
  // equal in each pixel.
  for (int y = 0; y < 16; ++y) {
    for (int x = 40; x < 56; ++x) {
      const Color32 c = plain.At(x, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << ", " << y;
    }
  }
  // Lies exactly over the first image and is added after `plain` was taken, so the two frames
  // differ only by this layer.
  UIImage* add = MakeImage({0, 0}, {16, 16}, s);
  add->set_addtive(true);
  add->set_color(engine::Color(0.25f, 0.25f, 0.25f, 1));
  const engine::RenderTarget brighter = Frame();
  int raised = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Color32 a = plain.At(x, y), b = brighter.At(x, y);
      EXPECT_TRUE(b.r >= a.r && b.g >= a.g && b.b >= a.b);
      // Counts a pixel once, however many of its channels rose. 256 is 16 * 16, so the layer
      // brightened the whole square and, by the check above, darkened nothing.
      raised += b.r > a.r || b.g > a.g || b.b > a.b;
    }
  }
  EXPECT_EQ(raised, 256);
  ExpectFrameMatchesPng(brighter, Fixture("image_grey_additive.png"));
  (void)base;
}

}  // namespace
}  // namespace orlith::test
