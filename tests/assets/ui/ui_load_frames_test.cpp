// Frames drawn by the rasteriser: a raw image cross-fading from red to green while
// the spinner runs over it. Every frame is written as PNG into the test folder (and
// into ORLITH_TEST_PNG_DIR when that is set, for a person to look at); the pixels
// at the picture's centre and at the leading dot are checked frame by frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "assets/ui/ui_graphic_loader.h"
#include "platform/canvas/raw_image.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/render/render_target.h"
#include "platform/engine/time.h"
#include "tests/assets/ui/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace orlith::test {
namespace {

using engine::Color32;
using engine::Ref;

class UiLoadFramesTest : public UiAssetTest {
 protected:
  engine::RenderTarget Frame() {
    std::optional<engine::RenderTarget> got;
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    Frames(1);
    EXPECT_TRUE(got.has_value());
    engine::RenderTarget frame = got.value_or(engine::RenderTarget());
    Save(frame);
    return frame;
  }
  void Save(const engine::RenderTarget& frame) {
    Ref<engine::Texture2D> picture = engine::Texture2D::Create(frame.width, frame.height);
    ASSERT_TRUE(picture->SetPixels32(frame.color));
    std::vector<uint8_t> png = picture->EncodeToPNG();
    picture->DestroyImmediate();
    char name[32];
    std::snprintf(name, sizeof name, "load-%03d.png", engine::Time::frameCount());
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    std::vector<std::filesystem::path> dirs{root_ / "frames"};
    if (const char* dir = std::getenv("ORLITH_TEST_PNG_DIR"); dir && *dir) dirs.emplace_back(dir);
    for (const std::filesystem::path& dir : dirs) {
      std::filesystem::create_directories(dir);
      WriteFile(dir / name, bytes);
    }
  }
};

// The screen pixel under the centre of ring dot i, the ring at scale s about (cx, cy).
struct Pixel {
  int x, y;
};
Pixel DotPixel(int i, float s, float cx, float cy) {
  const float theta = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 8.0f;
  return {static_cast<int>(std::floor(cx - 18.0f * std::cos(theta) * s)),
          static_cast<int>(std::floor(cy + 18.0f * std::sin(theta) * s))};
}

TEST_F(UiLoadFramesTest, RawImageCrossFadesUnderTheSpinner) {
  auto* raw = Make<canvas::RawImage>("picture", {64, 64});
  raw->gameObject()->AddComponent<UIGraphicSetting>();  // empty pictures draw black
  UIGraphicLoader* loader = raw->gameObject()->AddComponent<UIGraphicLoader>().Get();
  loader->smoothly = true;
  loader->showLoading = true;
  loader->Load("tex_red");
  Frame();
  const int cx = 64, cy = 48;  // the picture's centre: the screen's
  EXPECT_EQ(Frame().At(cx, cy), Color32(255, 0, 0, 255));

  loader->async = true;
  loader->Load("slow");
  // Red fades out at 5 per second over black: the byte is the faded alpha.
  for (int i = 1; i <= 8; ++i) {
    engine::RenderTarget f = Frame();
    SCOPED_TRACE(i);
    const float fade = 1.0f - 5.0f / 32.0f * static_cast<float>(i);
    const int red = fade > 0 ? static_cast<int>(255 * fade) : 0;
    EXPECT_NEAR(f.At(cx, cy).r, red, 1);
    EXPECT_EQ(f.At(cx, cy).g, 0);
  }
  // Nothing shown until the spinner comes at 0.5 s.
  for (int i = 9; i < 16; ++i) EXPECT_EQ(Frame().At(cx, cy), Color32(0, 0, 0, 255));
  const float s = 0.64f;  // 64 x 64: the ring at 0.64
  int brightest = 0;
  for (int i = 16; i < 30; ++i) {
    engine::RenderTarget f = Frame();
    SCOPED_TRACE(i);
    EXPECT_EQ(f.At(cx, cy), Color32(0, 0, 0, 255)) << "the ring leaves its centre empty";
    if (!raw->transform()->Find("asset_loader_anim")) continue;
    const double phase = std::fmod(engine::Time::realtimeSinceStartup() * 8, 8.0);
    const int lead = static_cast<int>(std::floor(phase));
    const Pixel p = DotPixel(lead, s, cx, cy);
    const Pixel behind = DotPixel((lead + 4) % 8, s, cx, cy);
    EXPECT_GE(f.At(p.x, p.y).r, f.At(behind.x, behind.y).r) << "the leading dot is the brightest";
    brightest = std::max<int>(brightest, f.At(p.x, p.y).r);
  }
  // Full: colorFrom's 0.8 times A = 35/32 (the fade one step past 1) in the vertex,
  // the renderer's alpha clamped to 1 when drawn: 0.875 of white over black.
  EXPECT_NEAR(brightest, 223, 1);

  release_ = true;
  // Green fades in while the spinner fades out and goes.
  int lastGreen = 0;
  bool spinnerGone = false;
  for (int i = 30; i < 50; ++i) {
    engine::RenderTarget f = Frame();
    SCOPED_TRACE(i);
    const Color32 c = f.At(cx, cy);
    EXPECT_EQ(c.r, 0);
    EXPECT_GE(c.g, lastGreen) << "rising";
    lastGreen = c.g;
    spinnerGone = spinnerGone || !raw->transform()->Find("asset_loader_anim");
  }
  EXPECT_TRUE(spinnerGone);
  EXPECT_EQ(lastGreen, 255);
  EXPECT_FALSE(loader->enabled());
  EXPECT_TRUE(loader->isSuccess());
  EXPECT_TRUE(std::filesystem::exists(root_ / "frames" / "load-049.png"));
}

}  // namespace
}  // namespace orlith::test
