// Panels drawn through the rasteriser: depth order across panels and the soft
// clip edge. Each frame is also written as PNG (to $ORLITH_PNG_DIR when set, so
// the pictures can be looked at, else a temporary folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/assets/texture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_frame.h"
#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using testing::QuadWidget;

class ToolkitRenderTest : public testing::ToolkitFixture {
 protected:
  void Save(const engine::RenderTarget& frame, const std::string& name) {
    orlith::test::SaveFramePng(frame, name, temp.Path(""));
  }

  orlith::test::TempDir temp{"toolkit-png"};
};

TEST_F(ToolkitRenderTest, DeeperPanelDrawsAboveWhateverTheOrderMade) {
  Panel* top = MakePanel("top");  // made first, drawn last
  top->set_depth(2);
  Panel* bottom = MakePanel("bottom");
  bottom->set_depth(1);
  QuadWidget* blue = MakeWidget(top->transform(), {24, 8}, 24, 16);
  blue->set_color(Color::blue);
  QuadWidget* red = MakeWidget(bottom->transform(), {8, 4}, 24, 16, 99);  // a high widget depth does not lift it
  red->set_color(Color::red);
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "panel-order.png");
  EXPECT_EQ(frame->At(10, 6), Color32(255, 0, 0, 255));   // red alone
  EXPECT_EQ(frame->At(28, 12), Color32(0, 0, 255, 255));  // overlap: blue above
  EXPECT_EQ(frame->At(44, 20), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(2, 2), Color32(0, 0, 0, 255));

  bottom->set_depth(3);
  frame = Frame(true);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->At(28, 12), Color32(255, 0, 0, 255));
}

TEST_F(ToolkitRenderTest, SoftClipFadesInsideTheRegionEdge) {
  Panel* panel = MakePanel();
  panel->transform()->set_localPosition({32, 16, 0});
  panel->set_clipping(Clipping::SoftClip);
  panel->set_baseClipRegion({0, 0, 40, 20});
  panel->set_clipSoftness({8, 4});
  QuadWidget* white = MakeWidget(panel->transform(), {-32, -16}, 64, 32);  // the whole screen
  white->set_color(Color::white);
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "soft-clip.png");
  // The region spans x 12..52, y 6..26; softness 8 across, 4 up.
  EXPECT_EQ(frame->At(32, 16), Color32(255, 255, 255, 255));
  EXPECT_EQ(frame->At(5, 16), Color32(0, 0, 0, 255));    // outside: nothing
  EXPECT_EQ(frame->At(32, 2), Color32(0, 0, 0, 255));
  const int edge = frame->At(12, 16).r;  // half a pixel in: nearly gone
  const int mid = frame->At(16, 16).r;   // halfway through the fade
  const int inner = frame->At(20, 16).r; // the fade is over
  EXPECT_LT(edge, 40);
  EXPECT_GT(mid, 80);
  EXPECT_LT(mid, 180);
  EXPECT_EQ(inner, 255);
  EXPECT_LT(frame->At(32, 6).r, 80);  // the vertical fade is shorter
  EXPECT_EQ(frame->At(32, 10).r, 255);
}

}  // namespace
}  // namespace toolkit
