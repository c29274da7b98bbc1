/*
 * Tests texture decoding, encoding, pixel access, atlas packing and the built-in textures. PNG
 * bytes come from the support helpers or from EncodeToPNG, go through LoadImage, and are compared
 * pixel by pixel with row 0 at the bottom. Refused operations are judged by both the logged error
 * count and the untouched state. Packing results go through CheckPacking, which turns the returned
 * 0..1 rects back into pixels and tests them against the inputs.
 */
#include "platform/engine/assets/texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "tests/platform/engine/assets/asset_test_support.h"

namespace engine {
namespace {

using testing_assets::MakePng;
using testing_assets::SolidPng;

const Color32 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 128), kClear(0, 0, 0, 0);

TEST(Texture2DImage, DecodesRowsBottomUpAndKeepsAlphaKind) {
  // Top row red, bottom row green (as the file stores them: top first).
  std::vector<Color32> px = {kRed, kRed, kRed, kGreen, kGreen, kGreen};
  Ref<Texture2D> t = Texture2D::Create(1, 1);
  // The texture starts at 1 x 1, so a successful load has to take its size from the image.
  ASSERT_TRUE(t->LoadImage(MakePng(3, 2, px)));
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_EQ(t->format(), TextureFormat::RGBA32);
  EXPECT_EQ(t->GetPixel32(0, 0), kGreen);  // y = 0 is the bottom row
  EXPECT_EQ(t->GetPixel32(2, 1), kRed);

  // The pixels are as opaque as before; the missing alpha channel in the file is what makes this
  // RGB24.
  ASSERT_TRUE(t->LoadImage(MakePng(2, 2, std::vector<Color32>(4, kRed), /*alpha=*/false)));
  EXPECT_EQ(t->format(), TextureFormat::RGB24);
}

TEST(Texture2DImage, EncodeThenDecodeGivesThePixelsBack) {
  Ref<Texture2D> t = Texture2D::Create(5, 3);
  for (int y = 0; y < 3; ++y) {
    // Every pixel differs, so swapped rows or columns would show. The largest values, 4 * 50 = 200
    // and 2 * 80 = 160, still fit a byte, and alpha 200 would reveal a lost alpha channel.
    for (int x = 0; x < 5; ++x) t->SetPixel(x, y, Color32(static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 80), 7, 200));
  }
  std::vector<uint8_t> png = t->EncodeToPNG();
  ASSERT_FALSE(png.empty());
  Ref<Texture2D> back = Texture2D::Create(1, 1);
  ASSERT_TRUE(back->LoadImage(png));
  EXPECT_EQ(back->GetPixels32(), t->GetPixels32());

  // RGB24 writes no alpha and reads back as RGB24.
  Ref<Texture2D> rgb = Texture2D::Create(2, 2, TextureFormat::RGB24, false);
  // The alpha of 0.2 has nowhere to go in RGB24, so the pixel comes back as opaque green.
  rgb->SetPixels(Color(0, 1, 0, 0.2f));
  ASSERT_TRUE(back->LoadImage(rgb->EncodeToPNG()));
  EXPECT_EQ(back->format(), TextureFormat::RGB24);
  EXPECT_EQ(back->GetPixel32(1, 1), kGreen);
}

TEST(Texture2DImage, BadBytesAreRefusedAndLeaveTheTextureAsItWas) {
  std::vector<uint8_t> good = SolidPng(4, 4, kRed);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> corrupt = good;
  // A PNG ends with the image chunk's 4-byte CRC and the 12-byte IEND chunk, so the 20th byte from
  // the end still lies before that CRC.
  corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the image data: its CRC fails
  // A header that claims 100000 x 1 pixels.
  std::vector<uint8_t> wide = good;
  // Bytes 16 to 19 hold the width, high byte first: 0x000186A0 is 100000.
  wide[16] = 0;
  wide[17] = 1;
  wide[18] = 0x86;
  wide[19] = 0xA0;
  // The CRC covers the 4 type bytes and 13 data bytes from offset 12, and is stored at 29. It is
  // computed again so that the header is not refused merely for a bad checksum.
  uint32_t crc = static_cast<uint32_t>(crc32(0, wide.data() + 12, 17));  // IHDR type and data
  for (int i = 0; i < 4; ++i) wide[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated", truncated},
      {"corrupt", corrupt},
      {"too wide", wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture and a fresh blue texture for each case keep one refusal from counting
    // towards the next.
    LogCapture log;
    Ref<Texture2D> t = Texture2D::Create(2, 2);
    t->SetPixels(Color::blue);
    EXPECT_FALSE(t->LoadImage(c.bytes));
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->GetPixel(1, 1), Color::blue);
  }
}

TEST(Texture2DPixels, FormatsWrapModesAndReadability) {
  Ref<Texture2D> rgb = Texture2D::Create(2, 2, TextureFormat::RGB24);
  EXPECT_EQ(rgb->GetPixel32(0, 0), Color32(0, 0, 0, 255));  // RGB24 has no alpha to clear
  Ref<Texture2D> alpha = Texture2D::Create(2, 2, TextureFormat::Alpha8);
  alpha->SetPixel(0, 0, Color(0.2f, 0.3f, 0.4f, 0.5f));
  // Alpha8 stores only the alpha and reads back as white; 0.5 * 255 = 127.5 rounds up to 128.
  EXPECT_EQ(alpha->GetPixel32(0, 0), Color32(255, 255, 255, 128));

  Ref<Texture2D> t = Texture2D::Create(4, 4, TextureFormat::RGBA32, true);
  // The mip chain is 4, 2, 1.
  EXPECT_EQ(t->mipmapCount(), 3);
  t->SetPixel(3, 0, Color::red);
  t->set_wrapMode(TextureWrapMode::Repeat);
  // Repeat wraps -1 to 3 and 4 to 0; Clamp below pulls 9 back to 3 and -3 up to 0. Both reach the
  // red pixel at (3, 0).
  EXPECT_EQ(t->GetPixel(-1, 4), Color::red);
  t->set_wrapMode(TextureWrapMode::Clamp);
  EXPECT_EQ(t->GetPixel(9, -3), Color::red);

  LogCapture log;
  // The second argument gives up script access to the pixels. The read, the write and the encode
  // that follow each log one error, which makes the three counted below.
  t->Apply(false, true);
  EXPECT_FALSE(t->isReadable());
  EXPECT_EQ(t->GetPixel(3, 0), Color(0, 0, 0, 0));
  t->SetPixel(0, 0, Color::red);
  EXPECT_TRUE(t->EncodeToPNG().empty());
  EXPECT_EQ(log.Count(LogType::Error), 3);
  // Index 3 is x = 3 in the bottom row, the pixel set red before Apply.
  EXPECT_EQ(t->rawPixels()[3], Color32(255, 0, 0, 255));  // kept for drawing
}

// Every rect must lie inside 0..1, keep the input's size (or one shared scale),
// and stay `padding` pixels away from every other rect.
void CheckPacking(const Texture2D& atlas, const std::vector<Ref<Texture2D>>& inputs, const std::vector<Rect>& rects,
                  int padding, bool scaled) {
  // A fatal failure here returns before the loops index both lists with the same i.
  ASSERT_EQ(rects.size(), inputs.size());
  const float W = static_cast<float>(atlas.width()), H = static_cast<float>(atlas.height());
  std::vector<Rect> px;
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    EXPECT_GE(r.x, 0.0f);
    EXPECT_GE(r.y, 0.0f);
    EXPECT_LE(r.xMax(), 1.0f);
    EXPECT_LE(r.yMax(), 1.0f);
    // Scaling by the atlas size and rounding restores whole pixels: a width of 0.25 in a 64-wide
    // atlas is 16.
    Rect p(std::round(r.x * W), std::round(r.y * H), std::round(r.width * W), std::round(r.height * H));
    if (!scaled) {
      EXPECT_EQ(p.width, static_cast<float>(inputs[i]->width()));
      EXPECT_EQ(p.height, static_cast<float>(inputs[i]->height()));
    }
    // The middle of each place shows its input's colour.
    Color32 mid = atlas.rawPixels()[static_cast<size_t>(p.y + p.height / 2) * atlas.width() +
                                    static_cast<size_t>(p.x + p.width / 2)];
    // The inputs are filled with one colour each, so their first pixel stands for the whole image.
    EXPECT_EQ(mid, inputs[i]->rawPixels()[0]) << "input " << i;
    px.push_back(p);
  }
  for (size_t i = 0; i < px.size(); ++i) {
    for (size_t j = i + 1; j < px.size(); ++j) {
      // Growing one rect of a pair by the full padding on each side is enough; growing both would
      // demand twice the gap.
      Rect grown(px[i].x - static_cast<float>(padding), px[i].y - static_cast<float>(padding),
                 px[i].width + 2.0f * static_cast<float>(padding), px[i].height + 2.0f * static_cast<float>(padding));
      EXPECT_FALSE(grown.Overlaps(px[j])) << i << " and " << j << " closer than " << padding;
    }
  }
}

TEST(Texture2DPack, PlacesDoNotOverlapAndKeepPaddingAndMaxSize) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
    int padding;
    int maxSize;
    bool scaled;
  };
  // In the last case two 40-pixel squares with a gap of 2 need 82 pixels, which fits 90 but not
  // 64, so the atlas must be able to exceed the power of two below its limit.
  const Case cases[] = {
      {"one", {{16, 16}}, 2, 64, false},
      {"mixed", {{30, 10}, {8, 40}, {16, 16}, {5, 5}, {64, 3}}, 2, 256, false},
      {"many equal", std::vector<std::pair<int, int>>(20, {12, 12}), 1, 128, false},
      {"no padding", {{10, 10}, {10, 10}, {10, 10}}, 0, 32, false},
      {"larger than max", {{100, 100}, {100, 50}, {60, 60}}, 4, 64, true},
      {"max not a power of two", {{40, 40}, {40, 40}}, 2, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ref<Texture2D>> inputs;
    std::vector<Texture2D*> raw;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      inputs.push_back(Texture2D::Create(c.sizes[i].first, c.sizes[i].second));
      // Each input gets its own colour, so a rect pointing at the wrong image is noticed. With 20
      // inputs the bytes stay in range: at most 10 + 19 * 11 = 219 and at least 200 - 19 * 7 = 67.
      inputs.back()->SetPixels(Color32(static_cast<uint8_t>(10 + i * 11), static_cast<uint8_t>(200 - i * 7), 99, 255));
      // Only raw pointers go to the packer; the Refs in inputs keep the textures alive until the
      // checks are done.
      raw.push_back(inputs.back().Get());
    }
    Ref<Texture2D> atlas = Texture2D::Create(1, 1);
    std::vector<Rect> rects = atlas->PackTextures(raw, c.padding, c.maxSize);
    EXPECT_LE(atlas->width(), c.maxSize);
    EXPECT_LE(atlas->height(), c.maxSize);
    CheckPacking(*atlas, inputs, rects, c.padding, c.scaled);
    if (c.scaled) {
      // One factor for all: the 100 x 50 input stays half as tall as it is wide.
      EXPECT_NEAR(rects[1].height * atlas->height() * 2, rects[1].width * atlas->width(), 2.0f);
      // A 100-pixel input cannot keep its size when the limit is 64.
      EXPECT_LT(rects[0].width * atlas->width(), 100.0f);
    }
  }
}

TEST(Texture2DPack, MissingInputsGetZeroRectsAndAnEmptyListChangesNothing) {
  Ref<Texture2D> a = Texture2D::Create(8, 8);
  a->SetPixels(Color::red);
  Ref<Texture2D> gone = Texture2D::Create(8, 8);
  gone->DestroyImmediate();
  Ref<Texture2D> atlas = Texture2D::Create(3, 3);
  std::vector<Texture2D*> inputs = {nullptr, a.Get(), gone.Raw()};
  // Results stay in step with the inputs, so a null or destroyed entry still takes its place in
  // the list. The one real texture fills the whole atlas, with no padding at the outer edge, and
  // the final true makes the atlas unreadable.
  std::vector<Rect> rects = atlas->PackTextures(inputs, 1, 64, true);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], Rect::zero);
  EXPECT_EQ(rects[2], Rect::zero);
  EXPECT_EQ(rects[1], Rect(0, 0, 1, 1));
  EXPECT_FALSE(atlas->isReadable());

  Ref<Texture2D> untouched = Texture2D::Create(3, 3);
  EXPECT_TRUE(untouched->PackTextures({}, 1, 64).empty());
  EXPECT_EQ(untouched->width(), 3);
}

TEST(Texture2DBuiltins, AreMadeAgainAfterBeingDestroyed) {
  Ref<Texture2D> black = Texture2D::blackTexture();
  EXPECT_EQ(black->GetPixel(0, 0), Color::black);
  EXPECT_EQ(Texture2D::whiteTexture()->GetPixel(3, 3), Color::white);
  // Repeated calls share one texture for as long as it lives.
  EXPECT_EQ(Texture2D::blackTexture(), black);
  // The local Ref still points to the destroyed texture, so the next call has to supply another,
  // live one.
  black->DestroyImmediate();
  EXPECT_TRUE(Texture2D::blackTexture().Live());
}

}  // namespace
}  // namespace engine
