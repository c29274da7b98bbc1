// The canvas layer's part of each frame: draw items are made only for a frame that
// is drawn, also when the frame is asked for late (a Render-stage hook, as the PNG
// frame writer asks), and the depths raycasts read are set every frame.
#include "platform/canvas/canvas_frame.h"

#include <gtest/gtest.h>

#include <optional>

#include "canvas_fixture.h"
#include "platform/canvas/image.h"
#include "platform/engine/render/render_frame.h"

namespace canvas {
namespace {

using engine::Color32;

class CanvasFrameTest : public testing::CanvasFixture {};

TEST_F(CanvasFrameTest, ItemsAreMadeForFramesAskedForEvenLate) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Place(MakeRect("image", canvas->transform()), {8, 4}, {16, 8});
  Image* image = rt->gameObject()->AddComponent<Image>().Get();
  image->set_color(engine::Color(1, 0, 0, 1));

  player.Step(0.1f);  // nobody asked: no picture, but the depth is set
  EXPECT_EQ(image->depth(), 0);

  std::optional<engine::RenderTarget> frame;
  int hook = player.AddStageHook(engine::Player::Stage::Render, [&] {
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { frame = t; });
  });
  player.Step(0.1f);
  player.RemoveStageHook(hook);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->At(10, 6), Color32(255, 0, 0, 255));
  EXPECT_EQ(frame->At(2, 2), Color32(0, 0, 0, 255));

  // Taken away, it is not drawn.
  image->gameObject()->SetActive(false);
  frame.reset();
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { frame = t; });
  player.Step(0.1f);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->At(10, 6), Color32(0, 0, 0, 255));
}

}  // namespace
}  // namespace canvas
