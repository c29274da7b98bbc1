#include "platform/canvas/image.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "canvas_fixture.h"
#include "platform/canvas/raw_image.h"
#include "platform/engine/render/render_frame.h"

namespace canvas {
namespace {

using engine::Color32;
using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

class ImageTest : public testing::CanvasFixture {
 protected:
  void SetUp() override {
    CanvasFixture::SetUp();
    canvas_ = MakeCanvas();
    // An 8 x 4 texture: the left half red, the right half blue; a 2-pixel
    // border sprite over all of it.
    texture_ = engine::Texture2D::Create(8, 4);
    std::vector<Color32> px(32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) px[y * 8 + x] = x < 4 ? Color32(255, 0, 0, 255) : Color32(0, 0, 255, 255);
    texture_->SetPixels32(px);
    texture_->set_filterMode(engine::FilterMode::Point);
    texture_->Apply();
    sprite_ = engine::Sprite::Create(texture_, Rect(0, 0, 8, 4), {0.5f, 0.5f}, 100, {2, 1, 2, 1});
    plain_ = engine::Sprite::Create(texture_, Rect(4, 0, 4, 4));
  }

  Image* MakeImage(Vector2 at, Vector2 size, Ref<engine::Sprite> sprite, Image::Type type) {
    RectTransform* rt = Place(MakeRect("image", canvas_->transform()), at, size);
    Image* image = rt->gameObject()->AddComponent<Image>().Get();
    image->set_sprite(std::move(sprite));
    image->set_type(type);
    return image;
  }

  // Positions and uv0.xy of the image's mesh after a forced update.
  struct Mesh {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    size_t triangles = 0;
  };
  static Mesh MeshOf(Image& image) {
    Canvas::ForceUpdateCanvases();
    Mesh m;
    const engine::Mesh* mesh = image.canvasRenderer()->mesh();
    if (!mesh) return m;
    m.positions = mesh->vertices();
    for (const Vector4& uv : mesh->GetUVs(0)) m.uvs.emplace_back(uv.x, uv.y);
    m.triangles = mesh->triangles().size() / 3;
    return m;
  }

  Canvas* canvas_ = nullptr;
  Ref<engine::Texture2D> texture_;
  Ref<engine::Sprite> sprite_, plain_;
};

TEST_F(ImageTest, SimpleShowsTheSpritesUvsAndKeepsItsAspectAboutThePivot) {
  Image* image = MakeImage({0, 0}, {20, 10}, plain_, Image::Type::Simple);
  Mesh m = MeshOf(*image);
  EXPECT_EQ(m.positions, (std::vector<Vector3>{{0, 0, 0}, {0, 10, 0}, {20, 10, 0}, {20, 0, 0}}));
  EXPECT_EQ(m.uvs, (std::vector<Vector2>{{0.5f, 0}, {0.5f, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(image->mainTexture(), Ref<engine::Texture>(texture_));
  image->set_preserveAspect(true);  // a square sprite in a 20 x 10 rect, pivot at the left
  m = MeshOf(*image);
  EXPECT_EQ(m.positions, (std::vector<Vector3>{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}));
  image->set_sprite({});
  EXPECT_EQ(image->mainTexture(), Ref<engine::Texture>(engine::Texture2D::whiteTexture()));
}

TEST_F(ImageTest, SlicedKeepsBordersAndTiledRepeatsTheCentre) {
  struct Case {
    const char* name;
    Image::Type type;
    bool fillCenter;
    Vector2 size;
    size_t quads;
  };
  // Borders 2, 1, 2, 1 pixels: a 3 x 3 grid; the tiled centre is 4 x 2 pixels.
  const Case cases[] = {
      {"sliced", Image::Type::Sliced, true, {20, 10}, 9},
      {"sliced without centre", Image::Type::Sliced, false, {20, 10}, 8},
      {"tiled", Image::Type::Tiled, true, {14, 6}, 5 * 4},  // centre 10 x 4: 3 x 2 tiles, with borders
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* image = MakeImage({0, 0}, c.size, sprite_, c.type);
    image->set_fillCenter(c.fillCenter);
    Mesh m = MeshOf(*image);
    EXPECT_EQ(m.triangles, c.quads * 2);
    // The bottom-left corner cell keeps its border size and texels.
    ASSERT_GE(m.positions.size(), 4u);
    EXPECT_EQ(m.positions[2], Vector3(2, 1, 0));
    EXPECT_EQ(m.uvs[2], Vector2(0.25f, 0.25f));
    image->gameObject()->DestroyImmediate();
  }
  // The last tile of a row is cut, and its texture coordinates with it: the
  // centre's 10 units hold tiles 4, 4 and 2 wide.
  Image* tiled = MakeImage({0, 0}, {14, 6}, sprite_, Image::Type::Tiled);
  Mesh m = MeshOf(*tiled);
  // Row 1 (the first centre row) holds quads 5..9: border, three tiles, border.
  const size_t lastTile = 5 + 3;
  EXPECT_EQ(m.positions[lastTile * 4 + 2], Vector3(12, 3, 0));
  EXPECT_EQ(m.uvs[lastTile * 4 + 2], Vector2(0.5f, 0.75f));
  EXPECT_EQ(m.uvs[lastTile * 4 + 0], Vector2(0.25f, 0.25f));
  // Without borders, Sliced draws as Simple.
  Image* plain = MakeImage({0, 0}, {14, 6}, plain_, Image::Type::Sliced);
  EXPECT_EQ(MeshOf(*plain).triangles, 2u);
}

TEST_F(ImageTest, FilledKeepsItsPartFromTheOrigin) {
  struct Case {
    const char* name;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Vector3> positions;  // in a 10 x 10 rect at the origin
  };
  const Case cases[] = {
      {"horizontal from the left", Image::FillMethod::Horizontal, 0, true, 0.25f,
       {{0, 0, 0}, {0, 10, 0}, {2.5f, 10, 0}, {2.5f, 0, 0}}},
      {"horizontal from the right", Image::FillMethod::Horizontal, 1, true, 0.25f,
       {{7.5f, 0, 0}, {7.5f, 10, 0}, {10, 10, 0}, {10, 0, 0}}},
      {"vertical from the top", Image::FillMethod::Vertical, 1, true, 0.5f,
       {{0, 5, 0}, {0, 10, 0}, {10, 10, 0}, {10, 5, 0}}},
      // About the bottom-left corner, clockwise from straight up to the diagonal.
      {"radial 90 half", Image::FillMethod::Radial90, 0, true, 0.5f, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}},
      // About the centre, clockwise from straight down: the bottom-left quarter.
      {"radial 360 quarter", Image::FillMethod::Radial360, 0, true, 0.25f,
       {{5, 5, 0}, {5, 0, 0}, {0, 0, 0}, {0, 5, 0}}},
      // About the bottom edge's middle, counter-clockwise from the right: the right half.
      {"radial 180 half", Image::FillMethod::Radial180, 0, false, 0.5f,
       {{5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}}},
      {"nothing", Image::FillMethod::Radial360, 0, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* image = MakeImage({0, 0}, {10, 10}, plain_, Image::Type::Filled);
    image->set_fillMethod(c.method);
    image->set_fillOrigin(c.origin);
    image->set_fillClockwise(c.clockwise);
    image->set_fillAmount(c.amount);
    Mesh m = MeshOf(*image);
    ASSERT_EQ(m.positions.size(), c.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
      EXPECT_NEAR(m.positions[i].x, c.positions[i].x, 1e-4f) << i;
      EXPECT_NEAR(m.positions[i].y, c.positions[i].y, 1e-4f) << i;
      // Texture coordinates follow the positions over the sprite's half of the texture.
      EXPECT_NEAR(m.uvs[i].x, 0.5f + c.positions[i].x / 20, 1e-4f) << i;
    }
    image->gameObject()->DestroyImmediate();
  }
}

TEST_F(ImageTest, AFrameShowsTheImagesTexels) {
  // The border sprite sliced over 32 x 16 pixels and a raw image of the red half.
  MakeImage({0, 0}, {32, 16}, sprite_, Image::Type::Sliced);
  RectTransform* rt = Place(MakeRect("raw", canvas_->transform()), {40, 4}, {16, 8});
  RawImage* raw = rt->gameObject()->AddComponent<RawImage>().Get();
  raw->set_texture(texture_);
  raw->set_uvRect(Rect(0, 0, 0.5f, 1));
  std::optional<engine::RenderTarget> frame;
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { frame = t; });
  player.Step(0.1f);
  ASSERT_TRUE(frame);
  const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255), black(0, 0, 0, 255);
  EXPECT_EQ(frame->At(1, 0), red);
  EXPECT_EQ(frame->At(15, 8), red);   // the centre stretches texels 2..5: red up to its middle
  EXPECT_EQ(frame->At(16, 8), blue);
  EXPECT_EQ(frame->At(31, 15), blue);
  EXPECT_EQ(frame->At(35, 8), black);
  EXPECT_EQ(frame->At(55, 11), red);
  EXPECT_EQ(frame->At(57, 8), black);
}

}  // namespace
}  // namespace canvas
