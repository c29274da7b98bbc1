#include "platform/engine/render/immediate.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "tests/platform/engine/render/render_fixtures.h"

namespace engine {
namespace {

class ImmediateTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(8, 4); }
  void TearDown() override { Screen::Reset(); }

  // One ortho quad over (x0, y0)..(x1, y1) of the target, in `color`.
  static void OrthoQuad(float x0, float y0, float x1, float y1, Color32 color) {
    Immediate::PushMatrix();
    Immediate::LoadOrtho();
    Immediate::Begin();
    Immediate::Color(color);
    Immediate::Vertex3(x0, y1, 0);
    Immediate::Vertex3(x1, y1, 0);
    Immediate::Vertex3(x1, y0, 0);
    Immediate::Vertex3(x0, y0, 0);
    Immediate::End();
    Immediate::PopMatrix();
  }
  std::optional<RenderTarget> Capture() {
    std::optional<RenderTarget> frame;
    RenderFrame::RequestCapture([&](const RenderTarget& t) { frame = t; });
    player.Step(0.02f);
    return frame;
  }
  Player player;
};

TEST_F(ImmediateTest, OrthoQuadsFillTheCamerasRectAfterItsOwnItemsAndBeforeTheOverlay) {
  Ref<Camera> cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->set_rect(Rect(0.5f, 0, 0.5f, 1));  // the right half: pixels 4..7
  // The camera's own item, sorted high, still goes beneath the quads.
  DrawItem own = test::Quad(0, 0, 8, 4, Color32(0, 0, 255, 255));
  own.camera = cam;
  own.sortingOrder = 1000;
  RenderFrame::Submit(own);
  DrawItem overlay = test::Quad(7, 0, 8, 4, Color32(0, 255, 0, 255));
  RenderFrame::Submit(overlay);
  Immediate::SetCamera(cam);
  OrthoQuad(0, 0, 0.5f, 1, Color32(255, 0, 0, 255));  // the left half of the camera's rect
  Immediate::SetCamera(nullptr);
  std::optional<RenderTarget> frame = Capture();
  ASSERT_TRUE(frame);
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    Color32 want = x < 4 ? Color32(0, 0, 0, 255)
                   : x < 6 ? Color32(255, 0, 0, 255)
                   : x < 7 ? Color32(0, 0, 255, 255)
                           : Color32(0, 255, 0, 255);
    EXPECT_EQ(frame->At(x, 1), want);
  }
  EXPECT_EQ(Immediate::recordedVertexCount(), 0u);  // dropped with the frame
}

TEST_F(ImmediateTest, UndrawnFramesDropTheirQuadsAndBrokenSequencesAreLogged) {
  OrthoQuad(0, 0, 1, 1, Color32(255, 0, 0, 255));
  EXPECT_EQ(Immediate::recordedVertexCount(), 4u);
  player.Step(0.02f);  // nobody asked for the picture
  EXPECT_EQ(Immediate::recordedVertexCount(), 0u);

  LogCapture log;
  Immediate::PopMatrix();
  Immediate::End();
  Immediate::Begin();
  Immediate::Vertex3(0, 0, 0);
  Immediate::Vertex3(1, 0, 0);
  Immediate::Vertex3(1, 1, 0);  // an incomplete quad is dropped at End
  Immediate::End();
  EXPECT_EQ(Immediate::recordedVertexCount(), 0u);
  EXPECT_EQ(log.Count(LogType::Error), 2);
  // Pixels (the identity projection) and many corners at once.
  Immediate::Begin();
  const Vector4 corners[] = {{0, 1, 0, 4}, {1, 1, 2, 4}, {1, 0, 2, 0}, {0, 0, 0, 0}};
  Immediate::Color(Color32(255, 255, 0, 255));
  Immediate::Vertices(corners);
  Immediate::End();
  std::optional<RenderTarget> frame = Capture();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->At(1, 2), Color32(255, 255, 0, 255));
  EXPECT_EQ(frame->At(3, 2), Color32(0, 0, 0, 255));
}

}  // namespace
}  // namespace engine
