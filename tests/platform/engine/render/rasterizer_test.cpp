#include "platform/engine/render/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <string_view>

#include "platform/engine/player.h"
#include "platform/engine/render/rich_encoding.h"
#include "platform/engine/render/texture_sampling.h"
#include "tests/platform/engine/render/render_fixtures.h"

namespace engine {
namespace {

using test::AdditiveMaterial;
using test::Channel;
using test::Coverage;
using test::Quad;
using test::RowTexture;

const Color32 kBlack(0, 0, 0, 255);
const Color32 kWhite(255, 255, 255, 255);
const Color32 kRed(255, 0, 0, 255);

class RasterizerTest : public ::testing::Test {
 protected:
  Player player;
};

TEST(RoundToByte, ClampsThenRoundsHalvesToEven) {
  const std::pair<float, int> cases[] = {{0.5f, 0},   {1.5f, 2},     {2.5f, 2},   {127.5f, 128}, {254.5f, 254},
                                         {254.51f, 255}, {-3.0f, 0}, {300.0f, 255}, {0.49f, 0}, {63.75f, 64}};
  for (auto [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(detail::RoundToByte(in), out);
  }
  EXPECT_EQ(detail::RoundToByte(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(detail::RoundToByte(std::numeric_limits<float>::infinity()), 255);
}

// Edges through pixel centres: a centre on a left or top edge belongs to the
// triangle, on a right or bottom edge it does not, so neighbours never both draw it.
TEST_F(RasterizerTest, TopLeftRuleOwnsCentresOnEdgesOnce) {
  RenderTarget target(4, 4);
  Rasterize(Quad(0.5f, 0.5f, 2.5f, 2.5f, kWhite), target);
  EXPECT_EQ(Coverage(target),
            "....\n"
            "##..\n"
            "##..\n"
            "....\n");

  // Additive quads that tile the target along centre lines, each cut on its own
  // diagonal (through centres too): every pixel is drawn exactly once.
  struct Case {
    const char* name;
    std::vector<Rect> quads;
  };
  const Case cases[] = {
      {"two halves", {Rect::MinMaxRect(-1, -1, 1.5f, 5), Rect::MinMaxRect(1.5f, -1, 5, 5)}},
      {"four quarters",
       {Rect::MinMaxRect(-0.5f, -0.5f, 1.5f, 1.5f), Rect::MinMaxRect(1.5f, -0.5f, 4.5f, 1.5f),
        Rect::MinMaxRect(-0.5f, 1.5f, 1.5f, 4.5f), Rect::MinMaxRect(1.5f, 1.5f, 4.5f, 4.5f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderTarget t(4, 4);
    for (const Rect& r : c.quads) {
      DrawItem q = Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), Color32(10, 20, 30, 255));
      q.material = AdditiveMaterial();
      Rasterize(q, t);
    }
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(x, y), Color32(10, 20, 30, 255)) << x << "," << y;
    }
  }
}

// Rows are walked by stepping each edge's quotient and remainder; the pixels drawn
// must be exactly the centres inside all three edges, tested afresh per pixel with
// the top-left rule, for small, thin and far-reaching triangles of either winding.
TEST_F(RasterizerTest, RowWalkCoversExactlyTheCentresInside) {
  std::mt19937 rng(7);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  constexpr int kW = 41, kH = 37;
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    // Corners near the target, or some of them far off (big steps per row).
    const float reach = n % 3 == 0 ? 400000.0f : (n % 3 == 1 ? 200.0f : 30.0f);
    Vector3 v[3];
    for (Vector3& c : v) c = Vector3(uniform(-reach, kW + reach), uniform(-reach, kH + reach), 0);
    if (n % 5 == 0) v[2] = Vector3(v[0].x + uniform(-0.3f, 0.3f), v[0].y + uniform(-60, 60), 0);  // a sliver
    // On a grid of halves, edges pass exactly through centres and remainders come
    // out whole.
    if (n % 4 == 1) {
      for (Vector3& c : v) c = Vector3(std::round(c.x * 2) / 2, std::round(c.y * 2) / 2, 0);
    }
    DrawItem d;
    d.vertices = {v[0], v[1], v[2]};
    d.indices = {0, 1, 2};
    RenderTarget target(kW, kH);
    Rasterize(d, target);

    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
      X[k] = static_cast<int64_t>(std::nearbyint(static_cast<double>(v[k].x) * 256));
      Y[k] = static_cast<int64_t>(std::nearbyint(static_cast<double>(v[k].y) * 256));
    }
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
    std::string want;
    for (int y = kH - 1; y >= 0; --y) {
      for (int x = 0; x < kW; ++x) {
        bool inside = area != 0;
        for (int k = 0; k < 3 && inside; ++k) {
          const int i = (k + 1) % 3, j = (k + 2) % 3;
          const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
          const int64_t e = dx * (y * 256 + 128 - Y[i]) - dy * (x * 256 + 128 - X[i]);
          inside = e + (dy < 0 || (dy == 0 && dx < 0) ? 0 : -1) >= 0;
        }
        want += inside ? '#' : '.';
      }
      want += '\n';
    }
    ASSERT_EQ(Coverage(target), want);
  }
}

TEST_F(RasterizerTest, AlphaBlendsOverlapsInSubmissionOrder) {
  RenderTarget target(4, 1);
  Rasterize(Quad(0, 0, 3, 1, kRed), target);
  DrawItem half = Quad(2, 0, 4, 1, Color32(0, 0, 255, 128));
  Rasterize(half, target);
  EXPECT_EQ(target.At(0, 0), kRed);
  EXPECT_EQ(target.At(2, 0), Color32(127, 0, 128, 255));  // 255 - 255 * 128/255, 255 * 128/255
  EXPECT_EQ(target.At(3, 0), Color32(0, 0, 128, 255));

  // The item's alpha scales the vertex alpha: half of full red over black.
  DrawItem faded = Quad(0, 0, 1, 1, kRed);
  faded.alpha = 0.5f;
  Rasterize(faded, target);
  EXPECT_EQ(target.At(0, 0), kRed);  // red over red stays red
  RenderTarget black(1, 1);
  Rasterize(faded, black);
  EXPECT_EQ(black.At(0, 0), Color32(128, 0, 0, 255));  // 127.5 rounds to even
  faded.alpha = 7.0f;                                  // drawing clamps
  Rasterize(faded, black);
  EXPECT_EQ(black.At(0, 0), kRed);
}

TEST_F(RasterizerTest, AdditiveBlendAddsAndSaturates) {
  RenderTarget target(2, 1, Color32(100, 100, 100, 255));
  DrawItem item = Quad(0, 0, 2, 1, Color32(100, 200, 0, 255));
  item.material = AdditiveMaterial();
  Rasterize(item, target);
  EXPECT_EQ(target.At(0, 0), Color32(200, 255, 100, 255));
  item.colors.assign(4, Color32(100, 100, 100, 51));  // a fifth of it
  Rasterize(item, target);
  EXPECT_EQ(target.At(1, 0), Color32(220, 255, 120, 255));
}

// An alpha-split texture's red channel is the colour texture's alpha, texel for
// texel: a white colour texture over black, alpha halved on the right.
TEST_F(RasterizerTest, AnAlphaTextureMultipliesAlphaByItsRed) {
  RenderTarget target(2, 1, Color32(0, 0, 0, 255));
  DrawItem item = Quad(0, 0, 2, 1);
  item.texture = RowTexture({Color32(255, 255, 255, 255), Color32(255, 255, 255, 255)}, FilterMode::Point);
  item.alphaTexture = RowTexture({Color32(255, 0, 0, 0), Color32(128, 255, 255, 255)}, FilterMode::Point);
  Rasterize(item, target);
  EXPECT_EQ(target.At(0, 0), Color32(255, 255, 255, 255)) << "red 255: opaque, whatever its own alpha";
  EXPECT_EQ(target.At(1, 0), Color32(128, 128, 128, 255));
}

// Colours that carry their alpha already count once: out = src + dst * (1 - a). An
// item's alpha fades the colour with the alpha, or a faded quad would glow.
TEST_F(RasterizerTest, PremultipliedBlendCountsTheSourceOnce) {
  struct Case {
    const char* name;
    std::string_view shader;
    float alpha;
    Color32 out;
  };
  const Case cases[] = {
      {"premultiplied", Shader::kToolkitPremultipliedName, 1.0f, Color32(114, 82, 50, 255)},
      {"premultiplied, half faded", Shader::kToolkitPremultipliedName, 0.5f, Color32(107, 91, 75, 255)},
      {"the same colour blended by alpha", Shader::kToolkitName, 1.0f, Color32(82, 66, 50, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderTarget target(1, 1, Color32(100, 100, 100, 255));
    DrawItem item = Quad(0, 0, 1, 1, Color32(64, 32, 0, 128));
    item.material = Material::Create(Shader::Find(c.shader));
    item.alpha = c.alpha;
    Rasterize(item, target);
    EXPECT_EQ(target.At(0, 0), c.out);
  }
  // A soft clip fades an opaque premultiplied quad exactly as it fades one blended
  // by alpha; were only its alpha faded, the edges would stay at full white.
  DrawItem edge = Quad(0, 0, 8, 1, kWhite);
  edge.material = Material::Create(Shader::Find(Shader::kToolkitPremultipliedName));
  edge.clip = true;
  edge.clipRect = Rect::MinMaxRect(0, 0, 8, 1);
  edge.clipSoftness = Vector2(4, 0);
  RenderTarget soft(8, 1);
  Rasterize(edge, soft);
  EXPECT_EQ(Channel(soft, 0, 0), (std::vector<int>{32, 96, 159, 223, 223, 159, 96, 32}));
}

TEST_F(RasterizerTest, PointAndBilinearFilteringPerWrapMode) {
  const std::vector<Color32> texels = {kBlack, kWhite};
  struct Case {
    FilterMode filter;
    TextureWrapMode wrap;
    std::vector<int> red;  // four pixels across the 2-texel texture
  };
  const Case cases[] = {
      {FilterMode::Point, TextureWrapMode::Clamp, {0, 0, 255, 255}},
      {FilterMode::Bilinear, TextureWrapMode::Clamp, {0, 64, 191, 255}},
      {FilterMode::Bilinear, TextureWrapMode::Repeat, {64, 64, 191, 191}},
      {FilterMode::Bilinear, TextureWrapMode::Mirror, {0, 64, 191, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.filter) * 10 + static_cast<int>(c.wrap));
    RenderTarget target(4, 1);
    DrawItem item = Quad(0, 0, 4, 1);
    item.texture = RowTexture(texels, c.filter, c.wrap);
    Rasterize(item, target);
    EXPECT_EQ(Channel(target, 0, 0), c.red);
  }
}

TEST_F(RasterizerTest, WrapModesAddressTexelsOutsideTheTexture) {
  struct Case {
    TextureWrapMode mode;
    std::vector<int> texels;  // for indices -4..6 of a 3-texel row
  };
  const Case cases[] = {
      {TextureWrapMode::Repeat, {2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
      {TextureWrapMode::Clamp, {0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2}},
      {TextureWrapMode::Mirror, {2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0}},
      {TextureWrapMode::MirrorOnce, {2, 2, 1, 0, 0, 1, 2, 2, 2, 2, 2}},
  };
  Ref<Texture2D> tex = RowTexture({Color32(0, 0, 0, 255), Color32(1, 0, 0, 255), Color32(2, 0, 0, 255)},
                                  FilterMode::Point);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    tex->set_wrapMode(c.mode);
    std::vector<int> got, viaPixel;
    for (int i = -4; i <= 6; ++i) {
      got.push_back(detail::WrapTexel(i, 3, c.mode));
      viaPixel.push_back(tex->GetPixel32(i, 0).r);
    }
    EXPECT_EQ(got, c.texels);
    EXPECT_EQ(viaPixel, c.texels);
  }
  // Extreme indices stay inside.
  for (auto mode : {TextureWrapMode::Repeat, TextureWrapMode::Mirror, TextureWrapMode::MirrorOnce}) {
    for (int32_t i : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
      int32_t w = detail::WrapTexel(i, 3, mode);
      EXPECT_TRUE(w >= 0 && w < 3) << i;
    }
  }
}

TEST_F(RasterizerTest, TextureSettlesSlotZeroAndNoneIsWhite) {
  Ref<Texture2D> green = RowTexture({Color32(0, 255, 0, 255)}, FilterMode::Point);
  Ref<Texture2D> blue = RowTexture({Color32(0, 0, 255, 255)}, FilterMode::Point);
  Ref<Material> m = Material::Create(Shader::Find(Shader::kUIDefaultName));
  m->set_mainTexture(blue);
  DrawItem item = Quad(0, 0, 1, 1, Color32(255, 255, 255, 255));
  auto draw = [&item] {
    RenderTarget t(1, 1);
    Rasterize(item, t);
    return t.At(0, 0);
  };
  EXPECT_EQ(draw(), kWhite);  // no texture anywhere
  item.material = m;
  EXPECT_EQ(draw(), Color32(0, 0, 255, 255));  // the material's
  item.texture = green;
  EXPECT_EQ(draw(), Color32(0, 255, 0, 255));  // the item's wins
  m->set_color(Color(1, 0.2f, 1, 1));          // the material colour tints
  EXPECT_EQ(draw(), Color32(0, 51, 0, 255));
}

TEST_F(RasterizerTest, StencilMasksNest) {
  RenderTarget target(4, 1);
  auto mask = [](float x0, float x1, StencilMode mode, uint8_t level, bool visible) {
    DrawItem m = Quad(x0, 0, x1, 1, Color32(0, 255, 0, 255));
    m.stencil = mode;
    m.stencilLevel = level;
    m.colorWrite = visible;
    return m;
  };
  auto content = [](uint8_t level) {
    DrawItem c = Quad(0, 0, 4, 1, kRed);
    c.stencil = StencilMode::Test;
    c.stencilLevel = level;
    return c;
  };
  Rasterize(mask(0, 3, StencilMode::Write, 1, false), target);  // hidden outer mask over 0..2
  Rasterize(mask(1, 4, StencilMode::Write, 2, true), target);   // visible inner one, only inside the outer
  EXPECT_EQ(target.stencil, (std::vector<uint8_t>{1, 2, 2, 0}));
  EXPECT_EQ(Channel(target, 0, 1), (std::vector<int>{0, 255, 255, 0}));
  Rasterize(content(2), target);
  EXPECT_EQ(Channel(target, 0, 0), (std::vector<int>{0, 255, 255, 0}));
  // Taking the inner mask away leaves the outer one.
  Rasterize(mask(1, 4, StencilMode::Erase, 2, false), target);
  EXPECT_EQ(target.stencil, (std::vector<uint8_t>{1, 1, 1, 0}));
  RenderTarget fresh(4, 1);
  fresh.stencil = target.stencil;
  Rasterize(content(1), fresh);
  EXPECT_EQ(Channel(fresh, 0, 0), (std::vector<int>{255, 255, 255, 0}));
  // A transparent texel does not shape the mask.
  RenderTarget cut(2, 1);
  DrawItem holed = mask(0, 2, StencilMode::Write, 1, false);
  holed.texture = RowTexture({Color32(0, 0, 0, 0), kWhite}, FilterMode::Point);
  Rasterize(holed, cut);
  EXPECT_EQ(cut.stencil, (std::vector<uint8_t>{0, 1}));
}

TEST_F(RasterizerTest, ClipRectangleHardAndSoft) {
  DrawItem item = Quad(0, 0, 8, 1, kWhite);
  item.clip = true;
  item.clipRect = Rect::MinMaxRect(1.5f, 0, 7, 1);  // centres 1.5 in, 7.5 out
  RenderTarget hard(8, 1);
  Rasterize(item, hard);
  EXPECT_EQ(Channel(hard, 0, 0), (std::vector<int>{0, 255, 255, 255, 255, 255, 255, 0}));

  item.clipRect = Rect::MinMaxRect(0, 0, 8, 1);
  item.clipSoftness = Vector2(4, 0);  // fades in over 4 pixels from each side
  RenderTarget soft(8, 1);
  Rasterize(item, soft);
  EXPECT_EQ(Channel(soft, 0, 0), (std::vector<int>{32, 96, 159, 223, 223, 159, 96, 32}));
}

TEST_F(RasterizerTest, NonFiniteAndHugeInputIsSkippedOrClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RenderTarget target(4, 4);
  DrawItem bad;
  bad.vertices = {{nan, 0, 0}, {4, 0, 0}, {0, 4, 0}, {inf, 0, 0}, {1e30f, 1e30f, 0}, {-1e30f, 0, 0},
                  {0, 0, 0},   {4, 4, 0}, {4, 4, 0}};
  bad.indices = {0, 1, 2, 3, 1, 2, 4, 5, 2, 6, 7, 8, 1, 2, 99, -1, 0, 1};  // NaN, inf, 1e30, no area, bad index
  bad.colors.assign(bad.vertices.size(), kWhite);
  Rasterize(bad, target);
  EXPECT_EQ(Coverage(target), "....\n....\n....\n....\n");

  // Far larger than the target but representable: filled, clamped to the target.
  DrawItem big;
  big.vertices = {{-1e6f, -1e6f, 0}, {1e6f, -1e6f, 0}, {0, 1e6f, 0}};
  big.indices = {0, 1, 2};
  Rasterize(big, target);
  EXPECT_EQ(Coverage(target), "####\n####\n####\n####\n");

  // Clip rectangles and non-finite uvs and alpha do not escape either.
  DrawItem odd = Quad(0, 0, 4, 4, kRed, Rect(nan, 0, inf, 1));
  odd.texture = RowTexture({kWhite, kBlack}, FilterMode::Bilinear, TextureWrapMode::Mirror);
  odd.alpha = nan;
  RenderTarget t2(4, 4);
  Rasterize(odd, t2);
  EXPECT_EQ(Coverage(t2), "....\n....\n....\n....\n");
  odd.alpha = 1;
  odd.clip = true;
  odd.clipRect = Rect(nan, 0, 4, 4);
  Rasterize(odd, t2);
  EXPECT_EQ(Coverage(t2), "....\n....\n....\n....\n");
}

// The rich shader reads slot, wrap, grey and rounding from the vertices.
class RichTest : public RasterizerTest {
 protected:
  void SetUp() override { material_ = Material::Create(Shader::Find(Shader::kUIRichName)); }
  DrawItem RichQuad(float w, float h, float sliceAndGray, float round = -1, Vector4 region = {0, 0, 1, 1},
                    Color32 color = kWhite) {
    DrawItem q = Quad(0, 0, w, h, color);
    for (Vector4& uv : q.uv0) {
      uv.z = sliceAndGray;
      uv.w = round;
    }
    q.uv1.assign(4, region);
    q.material = material_;
    return q;
  }
  Ref<Material> material_;
};

TEST_F(RichTest, SlotsPickTheItemPackPagesOrFontTexture) {
  Ref<Texture2D> own = RowTexture({Color32(1, 0, 0, 255)}, FilterMode::Point);
  material_->set_mainTexture(own);
  for (int i = 1; i <= 4; ++i) {
    material_->SetTexture("_PackTex" + std::to_string(i), RowTexture({Color32(0, static_cast<uint8_t>(i * 10), 0, 255)},
                                                                      FilterMode::Point));
  }
  Ref<Texture2D> font = Texture2D::Create(1, 1, TextureFormat::Alpha8, false);
  font->SetPixels32(std::vector<Color32>{Color32(0, 0, 0, 102)});
  font->Apply();
  material_->SetTexture("_FontTex", font);
  struct Case {
    int slot;
    Color32 want;
  };
  const Case cases[] = {{0, Color32(1, 0, 0, 255)},  {1, Color32(0, 10, 0, 255)}, {2, Color32(0, 20, 0, 255)},
                        {4, Color32(0, 40, 0, 255)}, {9, Color32(102, 102, 102, 255)},  // white at 40 %
                        {6, kWhite}};                                                    // nothing bound
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    RenderTarget t(1, 1);
    Rasterize(RichQuad(1, 1, rich::SliceAndGray(c.slot, 0)), t);
    EXPECT_EQ(t.At(0, 0), c.want);
  }
}

TEST_F(RichTest, GreyMixesTowardsLuminance) {
  const std::pair<float, Color32> cases[] = {
      {0.0f, Color32(255, 0, 0, 255)},
      {1.0f, Color32(76, 76, 76, 255)},     // 0.299 * 255
      {0.5f, Color32(166, 38, 38, 255)},    // halfway
  };
  for (auto [gray, want] : cases) {
    SCOPED_TRACE(gray);
    RenderTarget t(1, 1);
    Rasterize(RichQuad(1, 1, rich::SliceAndGray(0, gray), -1, {0, 0, 1, 1}, kRed), t);
    EXPECT_EQ(t.At(0, 0), want);
  }
}

TEST_F(RichTest, WrapModesRepeatInsideTheRegion) {
  // Four texels 0, 85, 170, 255; the region is the left half (texels 0 and 85),
  // drawn over eight pixels with uv 0..2 across the region's width.
  material_->set_mainTexture(RowTexture({Color32(0, 0, 0, 255), Color32(85, 0, 0, 255), Color32(170, 0, 0, 255),
                                         Color32(255, 0, 0, 255)},
                                        FilterMode::Point));
  struct Case {
    rich::UVWrap mode;
    std::vector<int> red;
  };
  const Case cases[] = {
      {rich::UVWrap::None, {0, 0, 85, 85, 170, 170, 255, 255}},
      {rich::UVWrap::Repeat, {0, 0, 85, 85, 0, 0, 85, 85}},
      {rich::UVWrap::Clamp, {0, 0, 85, 85, 85, 85, 85, 85}},
      {rich::UVWrap::Mirror, {0, 0, 85, 85, 85, 85, 0, 0}},
      {rich::UVWrap::MirrorOnce, {0, 0, 85, 85, 85, 85, 85, 85}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    RenderTarget t(8, 1);
    DrawItem q = RichQuad(8, 1, rich::SliceAndGray(0, 0, static_cast<int>(c.mode)), -1, {0, 0, 0.5f, 1});
    Rasterize(q, t);
    EXPECT_EQ(Channel(t, 0, 0), c.red);
  }
}

TEST_F(RichTest, RoundingCutsTheCorners) {
  RenderTarget t(8, 8);
  Rasterize(RichQuad(8, 8, rich::SliceAndGray(0, 0, 0), 4.0f), t);
  EXPECT_EQ(Coverage(t),
            ".######.\n"
            "########\n"
            "########\n"
            "########\n"
            "########\n"
            "########\n"
            "########\n"
            ".######.\n");
  // Pixels on the arc fade rather than cut: 0.2 of (1, 0) lies inside.
  EXPECT_EQ(t.At(1, 0).r, 51);
  EXPECT_EQ(t.At(4, 4).r, 255);
  // The short form's -1 means none.
  RenderTarget square(8, 8);
  Rasterize(RichQuad(8, 8, rich::SliceAndGray(0, 0), -1), square);
  EXPECT_EQ(square.At(0, 0), kWhite);
}

TEST_F(RasterizerTest, SameInputSameBits) {
  // Rotated, bilinear, blended, rich: two runs agree bit for bit.
  Ref<Texture2D> tex = Texture2D::Create(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) tex->SetPixel(x, y, Color(x / 7.0f, y / 7.0f, 0.3f, 0.2f + x * 0.1f));
  }
  tex->Apply();
  auto draw = [&] {
    RenderTarget t(16, 16);
    DrawItem item;
    item.vertices = {{1.3f, 2.7f, 0}, {14.1f, 0.2f, 0}, {15.9f, 13.3f, 0}, {0.4f, 15.5f, 0}};
    item.uv0 = {{-0.2f, 0, 0, 0}, {1.3f, 0.1f, 0, 0}, {1, 1.4f, 0, 0}, {0, 1, 0, 0}};
    item.colors = {kWhite, Color32(255, 0, 0, 200), Color32(0, 255, 0, 128), Color32(0, 0, 255, 255)};
    item.indices = {0, 1, 2, 2, 3, 0};
    item.texture = tex;
    Rasterize(item, t);
    return t.color;
  };
  std::vector<Color32> a = draw(), b = draw();
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// On the per-pixel path, large point-sampled triangles of one colour take a
// table-driven loop; the same items with a stencil test that every pixel passes
// take the general one. Both must give the same bytes, for plain and sheared
// mappings, every wrap mode and the three blends.
TEST(RasterizerPaths, TableDrivenPathMatchesTheGeneralOne) {
  Player player;
  const test::UsePath perPixel(detail::SpanPath::PerPixel);
  ASSERT_TRUE(perPixel.ok);
  Ref<Texture2D> tex = Texture2D::Create(16, 8, TextureFormat::RGBA32, false);
  std::vector<Color32> px(16 * 8);
  for (int i = 0; i < 16 * 8; ++i) {
    px[static_cast<size_t>(i)] = Color32(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11),
                                         static_cast<uint8_t>(255 - i), static_cast<uint8_t>((i * 53) % 256));
  }
  tex->SetPixels32(px);
  tex->Apply();
  tex->set_filterMode(FilterMode::Point);
  enum class Blend { Alpha, Additive, Premultiplied };
  struct Case {
    TextureWrapMode wrap;
    bool sheared;
    Blend blend;
    Color32 color;
  };
  const Case cases[] = {
      {TextureWrapMode::Repeat, false, Blend::Alpha, Color32(255, 255, 255, 255)},
      {TextureWrapMode::Repeat, true, Blend::Alpha, Color32(200, 90, 30, 180)},
      {TextureWrapMode::Clamp, true, Blend::Additive, Color32(255, 255, 255, 128)},
      {TextureWrapMode::Mirror, true, Blend::Alpha, Color32(10, 250, 128, 255)},
      {TextureWrapMode::MirrorOnce, false, Blend::Additive, Color32(255, 0, 255, 77)},
      // The table loop once blended every material that was not additive by alpha.
      {TextureWrapMode::Repeat, true, Blend::Premultiplied, Color32(200, 90, 30, 180)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.wrap));
    tex->set_wrapMode(c.wrap);
    DrawItem d = test::Quad(3.3f, 2.6f, 117.7f, 71.2f, c.color, Rect(-1.3f, -0.7f, 3.1f, 2.9f));
    if (c.sheared) d.vertices[1].x += 17.25f;  // u and v both change along rows
    d.texture = tex;
    if (c.blend == Blend::Additive) d.material = test::AdditiveMaterial();
    if (c.blend == Blend::Premultiplied) d.material = Material::Create(Shader::Find(Shader::kToolkitPremultipliedName));
    RenderTarget fast(128, 80, Color32(40, 80, 120, 200)), general = fast;
    Rasterize(d, fast);
    d.stencil = StencilMode::Test;
    d.stencilLevel = 0;
    Rasterize(d, general);
    ASSERT_EQ(fast.color.size(), general.color.size());
    int differ = 0;
    for (size_t i = 0; i < fast.color.size(); ++i) differ += fast.color[i] == general.color[i] ? 0 : 1;
    EXPECT_EQ(differ, 0);
    EXPECT_NE(fast.color[40 * 128 + 60], Color32(40, 80, 120, 200));  // it drew
  }
}

}  // namespace
}  // namespace engine
