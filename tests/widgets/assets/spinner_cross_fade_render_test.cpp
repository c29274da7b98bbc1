// A picture fading in under the spinner, drawn by the rasteriser frame by frame
// (1/32 s): the centre of the widget brightens by the loader's fade step under the
// mask, the dots dim behind the leading one; one frame is compared with a stored
// PNG pixel for pixel.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/engine/render/render_frame.h"
#include "platform/engine/render/render_target.h"
#include "platform/engine/transform.h"
#include "tests/support/png_frame.h"
#include "tests/widgets/assets/widget_asset_fixture.h"
#include "widgets/assets/nui_widget_loader.h"

namespace orlith::test {
namespace {

using engine::Ref;

const std::filesystem::path kFixtures(ORLITH_WIDGETS_TEST_DATA);

class SpinnerCrossFadeRender : public WidgetAssetTest {
 protected:
  engine::RenderTarget Drawn() {
    std::optional<engine::RenderTarget> got;
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    Frames(1);
    EXPECT_TRUE(got.has_value());
    return got.value_or(engine::RenderTarget{});
  }
};

TEST_F(SpinnerCrossFadeRender, PictureFadesInUnderTheSpinner) {
  toolkit::TextureWidget* pre = MakeWidget("pre", 4, 4);
  pre->transform()->set_localPosition({-50, -50, 0});  // off the screen: it only loads
  WidgetAssetExtend::LoadSync(pre, "tex_red");
  toolkit::TextureWidget* w = MakeWidget("w", 50, 50);
  w->transform()->set_localPosition({64, 48, 0});  // the screen's centre
  NUIWidgetLoader* loader = WidgetAssetExtend::LoadAsync(w, "tex_red");
  ASSERT_NE(loader, nullptr);
  Ref<NUIAssetLoadAnim> spinner = NUIAssetLoadAnim::Creat(w, work_.Get(), true);
  ASSERT_TRUE(spinner.Live());
  // At 50 x 50 the ring has radius 9 about the centre (64, 48): dot 0 left of it,
  // 2 above, 4 right, 6 below. Until T = 0.25 the leading dot is 0 or 1, so the
  // others dim behind it in the order 6, 4, 2.
  const int dots[][2] = {{55, 48}, {64, 39}, {73, 48}, {64, 57}};
  int lastRed = 0;
  for (int f = 1; f <= 6; ++f) {
    SCOPED_TRACE(f);
    const engine::RenderTarget frame = Drawn();
    ASSERT_EQ(frame.width, 128);
    const engine::Color32 centre = frame.At(64, 48);
    // The picture times the fade, under the mask (black, 0.33 of the spinner's alpha).
    const float want = 255 * loader->mFadeValue * (1 - NUIAssetLoadAnim::colorBg.a * spinner->mAlpha);
    EXPECT_NEAR(centre.r, want, 1.5f);
    EXPECT_GT(centre.r, lastRed);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
    lastRed = centre.r;
    int lastGrey = 256;
    for (const auto& d : dots) {
      const engine::Color32 c = frame.At(d[0], d[1]);
      EXPECT_EQ(c.g, c.b) << "white dots over red";
      EXPECT_LT(c.g, lastGrey) << d[0] << "," << d[1];
      lastGrey = c.g;
    }
    if (f == 6) {
      SaveFramePng(frame, "spinner_cross_fade.png", {});
      ExpectFrameMatchesPng(frame, kFixtures / "spinner_cross_fade.png");
    }
  }
}

}  // namespace
}  // namespace orlith::test
