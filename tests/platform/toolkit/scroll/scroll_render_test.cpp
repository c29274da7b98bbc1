// A clipped scroll view drawn through the rasteriser: moving the content slides it
// under a clip that stays on screen. Frames are also written as PNG (to
// $ORLITH_PNG_DIR when set, else a temporary folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/assets/texture.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "scroll_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_frame.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;

class ScrollRenderTest : public testing::ScrollFixture {
 protected:
  void Save(const engine::RenderTarget& frame, const std::string& name) {
    orlith::test::SaveFramePng(frame, name, temp.Path(""));
  }
  orlith::test::TempDir temp{"scroll-png"};
};

TEST_F(ScrollRenderTest, MovedContentSlidesUnderAClipThatStaysPut) {
  MakeView(30, 20);  // red: screen x 12..42
  content->set_color(Color::red);
  testing::QuadWidget* blue = MakeWidget(panel->transform(), {10, -10}, 50, 20, 0, "blue");  // 42..92
  blue->set_color(Color::blue);
  // The clip spans screen x 12..52, y 6..26.
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "scroll-start.png");
  EXPECT_EQ(frame->At(20, 16), Color32(255, 0, 0, 255));
  EXPECT_EQ(frame->At(50, 16), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(56, 16), Color32(0, 0, 0, 255));  // content there, clipped

  view->MoveRelative({-60, 0, 0});
  frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "scroll-moved.png");
  EXPECT_EQ(frame->At(20, 16), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(13, 16), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(5, 16), Color32(0, 0, 0, 255));   // blue is there too, clipped
  EXPECT_EQ(frame->At(40, 16), Color32(0, 0, 0, 255));  // past the content's end
  EXPECT_EQ(frame->At(20, 3), Color32(0, 0, 0, 255));
}

TEST_F(ScrollRenderTest, ScrollbarThumbSitsAtItsValue) {
  Panel* p = MakePanel("bars");
  testing::QuadWidget* bg = MakeWidget(p->transform(), {8, 12}, 48, 8, 0, "bg");
  bg->set_color(Color::blue);
  testing::QuadWidget* fg = MakeWidget(p->transform(), {8, 12}, 48, 8, 1, "thumb");
  fg->set_color(Color::red);
  Scrollbar* bar = bg->gameObject()->AddComponent<Scrollbar>().Get();
  bar->backgroundWidget = engine::Ref<Widget>(bg);
  bar->foregroundWidget = engine::Ref<Widget>(fg);
  bar->set_barSize(0.25f);  // a thumb of 12 over a travel of 36
  bar->set_value(0.5f);     // from x 26 to 38
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  Save(*frame, "scrollbar.png");
  EXPECT_EQ(frame->At(20, 16), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(27, 16), Color32(255, 0, 0, 255));
  EXPECT_EQ(frame->At(37, 16), Color32(255, 0, 0, 255));
  EXPECT_EQ(frame->At(40, 16), Color32(0, 0, 255, 255));
}

}  // namespace
}  // namespace toolkit
