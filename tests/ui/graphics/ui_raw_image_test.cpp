// The raw image: its texture and rectangles, native size, and UVs through the
// packing matrix, upright and turned.

#include "ui/graphics/ui_raw_image.h"

#include <cmath>

#include "tests/ui/graphics/graphics_fixture.h"

namespace orlith::test {
namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector4;

using UIRawImageTest = GraphicsFixture;

TEST_F(UIRawImageTest, NativeSizeIsTheShownPartInPixelsHalvesToEven) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {4, 4});
  // Called before any texture is set, to show that the 4 by 4 size from Make is left alone.
  g->SetNativeSize();
  EXPECT_EQ(g->rectTransform()->sizeDelta(), Vector2(4, 4)) << "nothing without a texture";
  // Pulls the anchors apart so that the check in the loop has something to prove: SetNativeSize
  // must bring them together again, since sizeDelta is the real size only when they coincide.
  g->rectTransform()->set_anchorMax({1, 1});
  struct Case {
    int32_t w, h;
    engine::Rect uv;
    Vector2 size;
  };
  const Case cases[] = {
      {256, 128, {0, 0, 0.5f, 0.5f}, {128, 64}},
      {25, 27, {0, 0, 0.5f, 0.5f}, {12, 14}},  // 12.5 down, 13.5 up
  };
  // The size is texture size times the rectangle's share: 256 * 0.5 by 128 * 0.5 gives 128 by 64.
  for (const Case& c : cases) {
    g->set_texture(engine::Texture2D::Create(c.w, c.h));
    g->set_uvRect(c.uv);
    g->SetNativeSize();
    EXPECT_EQ(g->rectTransform()->sizeDelta(), c.size);
    EXPECT_EQ(g->rectTransform()->anchorMax(), g->rectTransform()->anchorMin());
  }
}

TEST_F(UIRawImageTest, WritesThatChangeNothingMarkNothing) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {4, 4});
  Ref<engine::Texture2D> t = Pattern(2, 2);
  g->set_texture(t);
  g->set_uvRect({0, 0, 0.5f, 1});
  // Building the mesh clears the marks left by the first writes; without it the two EXPECT_FALSE
  // checks would see those.
  MeshOf(*g);
  g->set_texture(t);
  g->set_uvRect({0, 0, 0.5f, 1});
  // The full region is already the current value, so this write counts as no change either.
  g->set_uvRegion({0, 0, 1, 1});
  EXPECT_FALSE(g->verticesDirty());
  EXPECT_FALSE(g->materialDirty());
  g->set_uvRegion({0, 0, 1, 0.5f});
  EXPECT_TRUE(g->verticesDirty());
  EXPECT_EQ(g->GetUVRegion(), engine::Rect(0, 0, 1, 0.5f));
}

TEST_F(UIRawImageTest, WithoutATextureTheMeshIsEmpty) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {4, 4});
  EXPECT_TRUE(MeshOf(*g).positions.empty()) << "the white fallback is not drawn";
  // The white texture is still what mainTexture reports, so emptiness has to be decided from the
  // image's own texture.
  EXPECT_EQ(g->mainTexture(), canvas::Graphic::defaultWhiteTexture());
}

TEST_F(UIRawImageTest, UvsGoThroughThePackingMatrix) {
  UIRawImage* g = Make<UIRawImage>({0, 0}, {8, 4});
  Ref<engine::Texture2D> t = Pattern(4, 4);
  g->set_packable(true);
  g->set_texture(t);  // packed, so a first page exists
  ASSERT_TRUE(g->hasPacked());
  // Translation (0.5, 0), scale 0.5: (0, 0, 1, 1) maps to (0.5, 0, 0.5, 0.5).
  g->OnPackTexture(0, Matrix2D::TS(0.5f, 0, 0.5f, 0.5f));
  MeshData m = MeshOf(*g);
  ASSERT_EQ(m.uv0.size(), 4u);
  EXPECT_EQ(Vector2(m.uv0[0].x, m.uv0[0].y), Vector2(0.5f, 0));
  // Vertex 2 is the corner opposite vertex 0: (1, 1) maps to (0.5 + 0.5 * 1, 0 + 0.5 * 1).
  EXPECT_EQ(Vector2(m.uv0[2].x, m.uv0[2].y), Vector2(1, 0.5f));

  // A turned entry: each corner is mapped, so the picture turns with the page.
  const Matrix2D turned = Matrix2D::TRS(0.75f, 0.25f, 0.5f, 0.25f, 90.0f);
  g->OnPackTexture(0, turned);
  g->set_uvRect({0, 0, 0.5f, 1});
  m = MeshOf(*g);
  // Corners of the new uvRect in the mesh's vertex order: bottom left, top left, top right, bottom
  // right. Entry i must describe vertex i.
  const Vector2 corners[4] = {{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}};
  ASSERT_EQ(m.uv0.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Vector2 want = turned.MultiplyPoint2x3(corners[i]);
    EXPECT_EQ(Vector2(m.uv0[i].x, m.uv0[i].y), want) << "corner " << i;
  }
  // Only the UVs turn. Vertex 1 stays at the top left of the 8 by 4 rectangle.
  EXPECT_EQ(m.positions[1], engine::Vector3(0, 4, 0));
}

}  // namespace
}  // namespace orlith::test
