// A graphic that populates one rectangle quad and has no mesh modifier writes it
// straight into its renderer's mesh; everything else goes through the vertex list
// and the hand-over. Both must leave the same mesh behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/image.h"
#include "platform/canvas/mask.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_mask.h"
#include "platform/engine/reflection.h"

namespace canvas {
namespace {

using engine::Color;
using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// A modifier that changes nothing: its object's graphic takes the general rebuild.
class Passthrough : public engine::Behaviour, public IMeshModifier {
  // Being an IMeshModifier on the graphic's object is enough to rule out the direct quad, even
  // though the vertices come out untouched.
  ENGINE_OBJECT(Passthrough, engine::Behaviour)

 public:
  Passthrough() = default;
  void ModifyMesh(VertexHelper&) override {}
};
ENGINE_DEFINE_TYPE(Passthrough, "Tests.RectQuad.Passthrough", "Tests")

// Moves every vertex right by 1.
class NudgeRight : public engine::Behaviour, public IMeshModifier {
  ENGINE_OBJECT(NudgeRight, engine::Behaviour)

 public:
  NudgeRight() = default;
  void ModifyMesh(VertexHelper& vh) override {
    // v is a local copy: the shift reaches the mesh only because SetUIVertex puts it back at the
    // same index.
    for (int i = 0; i < vh.currentVertCount(); ++i) {
      UIVertex v;
      vh.PopulateUIVertex(v, i);
      v.position.x += 1;
      vh.SetUIVertex(v, i);
    }
  }
};
ENGINE_DEFINE_TYPE(NudgeRight, "Tests.RectQuad.NudgeRight", "Tests")

// An image that populates its own way: a quad of half the rectangle's width.
class HalfImage : public Image {
  ENGINE_OBJECT(HalfImage, Image)

 public:
  HalfImage() = default;

 protected:
  // Clears first, so the four vertices of this quad are all that is left. For the 10 x 6
  // rectangles used below the quad is 5 wide.
  void OnPopulateMesh(VertexHelper& vh) override {
    Rect r = GetPixelAdjustedRect();
    vh.Clear();
    vh.AddRectQuad(Rect(r.x, r.y, r.width / 2, r.height), Rect(0, 0, 1, 1), color32());
  }
};
ENGINE_DEFINE_TYPE(HalfImage, "Tests.RectQuad.HalfImage", "Tests")

// The same for a raw image: its uv rect upside down.
class FlippedRawImage : public RawImage {
  ENGINE_OBJECT(FlippedRawImage, RawImage)

 public:
  FlippedRawImage() = default;

 protected:
  // Starts at yMax and runs down by a negative height, so with a uv rect of 0..1 the lower
  // vertices get v = 1 and the upper ones v = 0.
  void OnPopulateMesh(VertexHelper& vh) override {
    Rect uv = uvRect();
    vh.Clear();
    vh.AddRectQuad(GetPixelAdjustedRect(), Rect(uv.x, uv.yMax(), uv.width, -uv.height), color32());
  }
};
ENGINE_DEFINE_TYPE(FlippedRawImage, "Tests.RectQuad.FlippedRawImage", "Tests")

// A stored field written in place past its setter, as a scene file fills it.
template <class T, class C>
void FillField(C& object, const char* name, T value) {
  // The field is looked up on the type the argument is declared with, so callers cast to Image or
  // RawImage first for fields of those classes. T must be the field's exact type, since the write
  // goes through an unchecked cast.
  const engine::FieldInfo* f = engine::FindField(C::StaticType(), name, engine::kAllInstance);
  ASSERT_NE(f, nullptr) << name;
  *static_cast<T*>(f->AddressIn(engine::detail::SelfOf(object))) = value;
}

// Bit for bit: the vectors' == is approximate.
template <class T>
void ExpectSameBytes(const std::vector<T>& a, const std::vector<T>& b, const std::string& what) {
  // Must be an ASSERT: it leaves the helper on a mismatch, so memcmp cannot read past the end of
  // the shorter list.
  ASSERT_EQ(a.size(), b.size()) << what;
  // An empty vector's data() may be null, which memcmp must not be given, so empty lists count as
  // equal without the call. Comparing bytes also tells -0 from 0, which == on floats does not.
  EXPECT_EQ(0, a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size() * sizeof(T))) << what;
}

// Every channel a mesh reads back, side by side.
void ExpectSameMesh(const engine::Mesh& a, const engine::Mesh& b) {
  ExpectSameBytes(a.vertices(), b.vertices(), "vertices");
  ExpectSameBytes(a.colors32(), b.colors32(), "colours");
  // All four channels are compared, so leftovers in a channel the quad has no use for show up too.
  for (int c = 0; c < 4; ++c) ExpectSameBytes(a.GetUVs(c), b.GetUVs(c), "uv " + std::to_string(c));
  ExpectSameBytes(a.uv(), b.uv(), "uv as 2-vectors");
  ExpectSameBytes(a.triangles(), b.triangles(), "triangles");
  ExpectSameBytes(a.normals(), b.normals(), "normals");
  // Wrapped as lists of one element to reuse the byte comparison.
  ExpectSameBytes(std::vector<engine::Bounds>{a.bounds()}, std::vector<engine::Bounds>{b.bounds()}, "bounds");
}

// Sets up one canvas and the two shared sprites that the cases choose between. The shared ones
// must stay as they are for the whole test; a case that resizes or destroys something works on
// own_ and ownTexture_ instead.
class RectQuadRebuildTest : public testing::CanvasFixture {
 protected:
  void SetUp() override {
    CanvasFixture::SetUp();
    canvas_ = MakeCanvas();
    texture_ = engine::Texture2D::Create(8, 4);
    // Takes the whole 8 x 4 texture and has a border, which the sliced and tiled cases rely on.
    bordered_ = engine::Sprite::Create(texture_, Rect(0, 0, 8, 4), {0.5f, 0.5f}, 100, {2, 1, 2, 1});
    // The right half of the texture, x 4..8, made without a border. Its uvs differ from those of
    // the whole texture, so a wrong sprite shows.
    part_ = engine::Sprite::Create(texture_, Rect(4, 0, 4, 4));
  }

  // A graphic of `kind` at `at`, under `parent` (the canvas if none).
  Graphic* Make(const std::string& kind, Vector2 at, engine::Transform* parent = nullptr) {
    // Every graphic is 10 x 6. Any kind other than "raw" gives an Image, and callers cast the
    // result back on the strength of that.
    RectTransform* rt = Place(MakeRect(kind, parent ? parent : canvas_->transform()), at, {10, 6});
    engine::GameObject& go = *rt->gameObject();
    if (kind == "raw") return go.AddComponent<RawImage>().Get();
    return go.AddComponent<Image>().Get();
  }

  Canvas* canvas_ = nullptr;
  Ref<engine::Texture2D> texture_;
  Ref<engine::Sprite> bordered_, part_;
  // Made afresh for each case, which may resize or destroy them.
  Ref<engine::Texture2D> ownTexture_;
  // Cut from ownTexture_, so the two are always remade together, texture first.
  Ref<engine::Sprite> own_;
};

// Makes two equal graphics for each case and place, one of them with a Passthrough so that it
// takes the general rebuild, and puts both through the same steps. The general one serves as the
// reference: no expected vertices are written down here. The meshes are compared after the first
// rebuild, after a second with nothing altered, and after the case's change.
TEST_F(RectQuadRebuildTest, BothRebuildsLeaveTheSameMesh) {
  // Both functions run twice in a round, once for each graphic of the pair, so whatever they do to
  // an object the pair shares happens twice.
  struct Case {
    const char* name;
    const char* kind;  // "image" or "raw"
    std::function<void(Graphic&)> set;     // before the first rebuild
    std::function<void(Graphic&)> change;  // between the first and the second
  };
  // An unchecked cast, right only for cases of kind "image"; the raw cases cast to RawImage
  // themselves.
  auto image = [](Graphic& g) -> Image& { return static_cast<Image&>(g); };
  const auto none = [](Graphic&) {};
  const std::vector<Case> cases = {
      {"plain without sprite", "image", none, none},
      {"simple sprite", "image", [&](Graphic& g) { image(g).set_sprite(part_); }, none},
      {"simple, kept aspect", "image",
       [&](Graphic& g) {
         image(g).set_sprite(bordered_);
         // The sprite is 2:1 and the rectangle 10:6, so keeping the aspect really does alter the
         // quad.
         image(g).set_preserveAspect(true);
       },
       none},
      {"sliced", "image",
       [&](Graphic& g) {
         image(g).set_sprite(bordered_);
         // With a border the sliced image is no longer one quad, so both graphics should go
         // through the vertex list here.
         image(g).set_type(Image::Type::Sliced);
       },
       none},
      {"tiled", "image",
       [&](Graphic& g) {
         image(g).set_sprite(bordered_);
         image(g).set_type(Image::Type::Tiled);
       },
       none},
      {"sliced without border", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         image(g).set_type(Image::Type::Sliced);
         image(g).set_preserveAspect(true);  // Sliced draws the whole rect all the same
       },
       none},
      {"sliced without border, then bordered", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         // Begins without a border and is given one by the change, so a graphic that started on
         // the single quad has to leave it.
         image(g).set_type(Image::Type::Sliced);
       },
       [&](Graphic& g) { image(g).set_sprite(bordered_); }},
      {"filled in full, each method", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         image(g).set_type(Image::Type::Filled);
       },
       [&](Graphic& g) { image(g).set_fillMethod(Image::FillMethod::Horizontal); }},
      {"filled vertically in full", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         image(g).set_type(Image::Type::Filled);
         image(g).set_fillMethod(Image::FillMethod::Vertical);
       },
       [&](Graphic& g) { image(g).set_fillMethod(Image::FillMethod::Radial90); }},
      {"filled in full from the end", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         image(g).set_type(Image::Type::Filled);
         image(g).set_fillMethod(Image::FillMethod::Horizontal);
         image(g).set_fillOrigin(1);
         // A size and pivot where the end less the width is not the start.
         g.rectTransform()->set_pivot({0.3f, 0.3f});
         // With pivot 0.3 and width 6.7 the rectangle runs from -2.01 to 4.69. In floats 4.69 -
         // 6.7 need not give -2.01 back, and the comparison is bit for bit, so both rebuilds have
         // to reach the edge by the same arithmetic.
         g.rectTransform()->set_sizeDelta({6.7f, 9.9f});
       },
       [&](Graphic& g) {
         image(g).set_fillMethod(Image::FillMethod::Vertical);
         image(g).set_fillOrigin(1);
       }},
      {"filled in full, then partly", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         image(g).set_type(Image::Type::Filled);
         // The amount is left alone at first, so the fill is full; at 0.6 a radial fill no longer
         // covers the rectangle and one quad cannot show it.
         image(g).set_fillMethod(Image::FillMethod::Radial180);
       },
       [&](Graphic& g) { image(g).set_fillAmount(0.6f); }},
      {"filled in full, kept aspect", "image",
       [&](Graphic& g) {
         image(g).set_sprite(bordered_);
         image(g).set_type(Image::Type::Filled);
         image(g).set_preserveAspect(true);
       },
       [&](Graphic& g) { image(g).set_preserveAspect(false); }},
      {"filled radial", "image",
       [&](Graphic& g) {
         image(g).set_sprite(part_);
         image(g).set_type(Image::Type::Filled);
         image(g).set_fillMethod(Image::FillMethod::Radial360);
         // Partly filled from the very first rebuild, so there is no earlier full quad to fall
         // back on.
         image(g).set_fillAmount(0.3f);
       },
       none},
      {"recoloured", "image", [&](Graphic& g) { image(g).set_sprite(part_); },
       [](Graphic& g) { g.set_color(Color(0.25f, 0.5f, 1, 0.5f)); }},
      {"moved and resized", "image", [&](Graphic& g) { image(g).set_sprite(part_); },
       [](Graphic& g) {
         g.rectTransform()->set_anchoredPosition({3, 2});
         // Vertices are local to the rect transform, so it is this resize, more than the move,
         // that has to reach the mesh.
         g.rectTransform()->set_sizeDelta({7, 9});
       }},
      {"zero width", "image", none, [](Graphic& g) { g.rectTransform()->set_sizeDelta({0, 4}); }},
      {"negative size", "image", none, [](Graphic& g) { g.rectTransform()->set_sizeDelta({-2, 4}); }},
      {"simple, then sliced", "image", [&](Graphic& g) { image(g).set_sprite(bordered_); },
       [&](Graphic& g) { image(g).set_type(Image::Type::Sliced); }},
      {"tiled, then simple", "image",
       [&](Graphic& g) {
         // The way back: the mesh first holds the tiles and must then shrink to four vertices with
         // nothing left over.
         image(g).set_sprite(bordered_);
         image(g).set_type(Image::Type::Tiled);
       },
       [&](Graphic& g) { image(g).set_type(Image::Type::Simple); }},
      {"with a modifier", "image", [](Graphic& g) { g.gameObject()->AddComponent<NudgeRight>(); }, none},
      // A rebuild after one that took the direct quad reads what it kept only
      // while nothing it rests on changed.
      {"sprite's texture resized", "image", [&](Graphic& g) { image(g).set_sprite(own_); },
       [&](Graphic& g) {
         // The pair shares this texture and the change runs for each of them, so the width check
         // lets only the first call resize it, from 8 x 4 to 16 x 2.
         if (ownTexture_->width() == 8) ownTexture_->Reinitialize(16, 2, ownTexture_->format(), false);
         // The change was made to the texture, not through the graphic, so the graphic is marked
         // for rebuilding by hand. The cases below that bypass a setter do the same.
         g.SetVerticesDirty();
       }},
      {"sprite's texture destroyed", "image", [&](Graphic& g) { image(g).set_sprite(own_); },
       [&](Graphic& g) {
         // On the second graphic's turn the texture is already destroyed, so the call has to put
         // up with that.
         ownTexture_->DestroyImmediate();
         g.SetVerticesDirty();
       }},
      {"sprite destroyed", "image", [&](Graphic& g) { image(g).set_sprite(own_); },
       [&](Graphic& g) {
         // The image still refers to the sprite, so the next rebuild meets a destroyed one rather
         // than none at all.
         own_->DestroyImmediate();
         g.SetVerticesDirty();
       }},
      {"sprite taken away", "image", [&](Graphic& g) { image(g).set_sprite(own_); },
       [&](Graphic& g) { image(g).set_sprite({}); }},
      {"another sprite", "image", [&](Graphic& g) { image(g).set_sprite(own_); },
       [&](Graphic& g) { image(g).set_sprite(part_); }},
      {"type written past its setter", "image", [&](Graphic& g) { image(g).set_sprite(bordered_); },
       [&](Graphic& g) {
         // No setter runs, so nothing tells the image that what it kept from the simple quad is
         // out of date; the rebuild has to notice by itself.
         FillField(image(g), "m_Type", Image::Type::Sliced);
         g.SetVerticesDirty();
       }},
      {"kept aspect written past its setter", "image", [&](Graphic& g) { image(g).set_sprite(bordered_); },
       [&](Graphic& g) {
         FillField(image(g), "m_PreserveAspect", true);
         g.SetVerticesDirty();
       }},
      {"type changed while inactive", "image", [&](Graphic& g) { image(g).set_sprite(bordered_); },
       [&](Graphic& g) {
         // There is no SetVerticesDirty here: coming back to life must be enough to bring the new
         // type into the mesh.
         g.gameObject()->SetActive(false);
         image(g).set_type(Image::Type::Tiled);
         g.gameObject()->SetActive(true);
       }},
      {"a modifier added later", "image", none,
       [](Graphic& g) {
         // The graphic has already been rebuilt without a modifier, so the choice of rebuild must
         // be made again and not remembered.
         g.gameObject()->AddComponent<NudgeRight>();
         g.SetVerticesDirty();
       }},
      {"renderer's mesh refilled elsewhere", "image", none,
       [](Graphic& g) {
         auto other = engine::Mesh::Create();
         other->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
         // Four vertices and six indices, the same counts as a quad but in another order, so
         // counts alone do not give away that the mesh was replaced.
         other->set_triangles({3, 2, 1, 0, 1, 2});
         g.canvasRenderer()->SetMesh(other.Get());
         g.SetVerticesDirty();
       }},
      // The direct quad writes x, y and u, v over the zeros its mesh keeps.
      {"renderer's mesh written off the plane in place", "image", none,
       [](Graphic& g) {
         engine::Mesh& mesh = g.canvasRenderer()->meshToFill();
         // The z of 7, and the 3 and 4 in the uvs below, would survive a rebuild that writes only
         // x, y and u, v.
         mesh.set_vertices(std::vector<Vector3>(4, Vector3(1, 2, 7)));
         mesh.SetUVs(0, std::vector<Vector4>(4, Vector4(1, 2, 3, 4)));
         g.SetVerticesDirty();
       }},
      {"renderer's mesh destroyed", "image", none,
       [](Graphic& g) {
         // The renderer hands out its mesh as const, and destroying it needs a mutable pointer.
         const_cast<engine::Mesh*>(g.canvasRenderer()->mesh())->DestroyImmediate();
         g.SetVerticesDirty();
       }},
      {"colour written past its setter", "image", none,
       [](Graphic& g) {
         // g is a Graphic&, and the colour field is found on that class, so no cast is needed.
         FillField(g, "m_Color", Color(0.5f, 0.25f, 1, 0.75f));
         g.SetVerticesDirty();
       }},
      {"raw image", "raw", none, none},
      {"raw image, uv rect written past its setter", "raw", none,
       [](Graphic& g) {
         FillField(static_cast<RawImage&>(g), "m_UVRect", Rect(0.5f, 0.25f, 0.5f, 0.5f));
         g.SetVerticesDirty();
       }},
      {"raw image, uv rect set", "raw", none,
       [](Graphic& g) { static_cast<RawImage&>(g).set_uvRect(Rect(0, 0.5f, 2, 0.5f)); }},
      {"raw image, uv rect", "raw", [](Graphic& g) { static_cast<RawImage&>(g).set_uvRect(Rect(0.25f, 0, 0.5f, 2)); },
       [](Graphic& g) { g.set_color(Color(1, 0, 0, 1)); }},
  };
  // Where the pair stands: under the canvas, a mask, or a rect mask that culls it.
  struct Where {
    // parent is called once for every case, so each pair gets a mask of its own; null stands for
    // the canvas.
    const char* name;
    std::function<engine::Transform*()> parent;
  };
  const std::vector<Where> places = {
      {"canvas", []() -> engine::Transform* { return nullptr; }},
      {"masked",
       [this]() -> engine::Transform* {
         // The mask covers 8 x 8 while the pair starts at (1, 1) and is 10 wide, so it crosses the
         // mask's edge.
         RectTransform* rt = Place(MakeRect("mask", canvas_->transform()), {0, 0}, {8, 8});
         rt->gameObject()->AddComponent<Image>();
         rt->gameObject()->AddComponent<Mask>();
         return rt;
       }},
      {"culled",
       [this]() -> engine::Transform* {
         // Far off the canvas, at -100..-96 both ways. Meshes are compared here as well, so being
         // culled must not leave either rebuild with an old one.
         RectTransform* rt = Place(MakeRect("clip", canvas_->transform()), {-100, -100}, {4, 4});
         rt->gameObject()->AddComponent<RectMask2D>();
         return rt;
       }},
  };
  for (const Where& place : places) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(place.name) + ": " + c.name);
      // Made again in every round, because an earlier change may have resized or destroyed them.
      ownTexture_ = engine::Texture2D::Create(8, 4);
      // Keeps clear of the texture's edges, x 2..6 of 8 and y 1..3 of 4, so its uvs depend on the
      // texture's size.
      own_ = engine::Sprite::Create(ownTexture_, Rect(2, 1, 4, 2));
      engine::Transform* parent = place.parent();
      Graphic* direct = Make(c.kind, {1, 1}, parent);
      Graphic* general = Make(c.kind, {1, 1}, parent);
      // Added before the first update, so this graphic never takes the direct quad at any step.
      general->gameObject()->AddComponent<Passthrough>();
      c.set(*direct);
      c.set(*general);
      // Runs the pending rebuilds at once; before it the meshes do not yet show what was set.
      Canvas::ForceUpdateCanvases();
      ExpectSameMesh(*direct->canvasRenderer()->mesh(), *general->canvasRenderer()->mesh());
      // Again with nothing changed: what the direct quad keeps is in place.
      direct->SetVerticesDirty();
      general->SetVerticesDirty();
      Canvas::ForceUpdateCanvases();
      ExpectSameMesh(*direct->canvasRenderer()->mesh(), *general->canvasRenderer()->mesh());
      c.change(*direct);
      c.change(*general);
      Canvas::ForceUpdateCanvases();
      ExpectSameMesh(*direct->canvasRenderer()->mesh(), *general->canvasRenderer()->mesh());
      // The pair stays in the scene until the test ends, but inactive, so later rounds do not
      // rebuild graphics whose sprites are gone.
      direct->gameObject()->SetActive(false);
      general->gameObject()->SetActive(false);
    }
  }
}

// The test above only shows that the two rebuilds agree; this one pins the quad to written-down
// values, so both cannot drift together.
TEST_F(RectQuadRebuildTest, ASimpleQuadStillMatchesTheVertexListsQuad) {
  Image* image = static_cast<Image*>(Make("image", {2, 3}));
  image->set_sprite(part_);
  image->set_color(Color(1, 0.5f, 0, 1));
  Canvas::ForceUpdateCanvases();
  const engine::Mesh& mesh = *image->canvasRenderer()->mesh();
  // The sprite is the right half of the texture, so u runs 0.5..1 and v 0..1.
  const Rect uv = part_->uvRect();
  // Local to the rect transform, whose pivot is its bottom-left corner.
  EXPECT_EQ(mesh.vertices(), (std::vector<Vector3>{{0, 0, 0}, {0, 6, 0}, {10, 6, 0}, {10, 0, 0}}));
  // Same corner order as the vertices: bottom-left, top-left, top-right, bottom-right. The last
  // two components stay zero.
  EXPECT_EQ(mesh.GetUVs(0), (std::vector<Vector4>{{uv.xMin(), uv.yMin(), 0, 0},
                                                  {uv.xMin(), uv.yMax(), 0, 0},
                                                  {uv.xMax(), uv.yMax(), 0, 0},
                                                  {uv.xMax(), uv.yMin(), 0, 0}}));
  // 0.5 * 255 = 127.5 is rounded up to 128.
  EXPECT_EQ(mesh.colors32(), std::vector<engine::Color32>(4, engine::Color32(255, 128, 0, 255)));
  // Two triangles that share the diagonal from vertex 0 to vertex 2.
  EXPECT_EQ(mesh.triangles(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  // A channel the quad does not use still reads as four default vectors, not as an empty list.
  EXPECT_EQ(mesh.GetUVs(3), std::vector<Vector4>(4));
}

// A modifier added, enabled or disabled after a graphic was rebuilt is heeded at
// its next rebuild, whichever rebuild it took before.
TEST_F(RectQuadRebuildTest, ModifiersAddedOrToggledLaterAreHeeded) {
  Image* image = static_cast<Image*>(Make("image", {0, 0}));
  Canvas::ForceUpdateCanvases();
  // Fetches the mesh anew on each call, so it keeps working if a rebuild puts another mesh in the
  // renderer.
  auto x0 = [&] { return image->canvasRenderer()->mesh()->vertices()[0].x; };
  EXPECT_EQ(x0(), 0);
  NudgeRight* nudge = image->gameObject()->AddComponent<NudgeRight>().Get();
  image->SetVerticesDirty();
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(x0(), 1);
  // The component stays on the object, so being disabled must count the same as being absent.
  nudge->set_enabled(false);
  image->SetVerticesDirty();
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(x0(), 0);
  // The edge was already at 0; this checks that a graphic whose modifier has gone can still be
  // rebuilt.
  nudge->DestroyImmediate();
  image->SetVerticesDirty();
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(x0(), 0);
  // A new modifier after the old one was destroyed must be found as well.
  image->gameObject()->AddComponent<NudgeRight>();
  image->SetVerticesDirty();
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(x0(), 1);
}

// A subclass that populates its own way gets its own vertices, not its base's quad.
TEST_F(RectQuadRebuildTest, SubclassesPopulateTheirOwnWay) {
  RectTransform* a = Place(MakeRect("half", canvas_->transform()), {0, 0}, {10, 6});
  HalfImage* half = a->gameObject()->AddComponent<HalfImage>().Get();
  RectTransform* b = Place(MakeRect("flipped", canvas_->transform()), {0, 0}, {10, 6});
  FlippedRawImage* flipped = b->gameObject()->AddComponent<FlippedRawImage>().Get();
  Canvas::ForceUpdateCanvases();
  // Vertex 2 is the top-right corner: half of 10 across, the full 6 up.
  EXPECT_EQ(half->canvasRenderer()->mesh()->vertices()[2], Vector3(5, 6, 0));
  // The bottom-left vertex carries v = 1, so the subclass's flipped quad was used.
  EXPECT_EQ(flipped->canvasRenderer()->mesh()->GetUVs(0)[0], Vector4(0, 1, 0, 0));
}

}  // namespace
}  // namespace canvas
