// The frame around the rasteriser: drawing order, the Player's Render stage, and
// frames written as PNG.
#include "platform/engine/render/render_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/engine/assets/detail/png_encode.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/draw_order.h"
#include "platform/engine/render/png_frames.h"
#include "platform/engine/render/rasterizer.h"
#include "platform/engine/screen.h"
#include "tests/platform/engine/render/render_fixtures.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

using test::Coverage;
using test::Quad;

// Each test gets a fresh Player and an 8 by 4 screen, small enough to write whole frames out as
// text. The size is set on Screen itself, not held by the fixture, so TearDown must reset it or it
// would carry over into later tests.
class RenderFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(8, 4); }
  void TearDown() override { Screen::Reset(); }
  Ref<Camera> MakeCamera(float depth) {
    Ref<Camera> cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->set_depth(depth);
    return cam;
  }
  Player player;
};

TEST_F(RenderFrameTest, OrderIsCameraDepthThenSortingOrderQueueAndSubmission) {
  Ref<Camera> front = MakeCamera(1), back = MakeCamera(-1), gone = MakeCamera(0), off = MakeCamera(2);
  off->set_enabled(false);
  auto item = [](Ref<Camera> cam, int32_t sorting, int32_t queue) {
    DrawItem d;
    d.camera = std::move(cam);
    d.sortingOrder = sorting;
    d.renderQueue = queue;
    return d;
  };
  std::vector<DrawItem> items = {
      item({}, 0, -1),        // 0 overlay; no material: queue 3000
      item(front, 0, 3000),   // 1
      item(back, 5, 3000),    // 2
      item(front, -1, 3000),  // 3
      item(front, 0, 2000),   // 4
      item({}, -2, 3000),     // 5 overlay
      item(front, 0, 3000),   // 6 ties with 1: submission order
      item(gone, 0, 3000),    // 7 its camera is destroyed
      item(off, 0, 3000),     // 8 its camera is disabled
      item({}, 0, 2999),      // 9 overlay
  };
  // Destroyed only after item 7 has taken its reference, so DrawOrder meets a camera that died
  // between submission and drawing.
  DestroyImmediate(gone->gameObject());
  // Item 2 leads because its camera has depth -1. The depth 1 camera follows with 3 (sorting -1),
  // 4 (queue 2000), then 1 and 6 as submitted. Overlays come after the cameras: 5 (sorting -2), 9
  // (queue 2999), 0. Items 7 and 8 are left out.
  EXPECT_EQ(DrawOrder(items), (std::vector<size_t>{2, 3, 4, 1, 6, 5, 9, 0}));

  // The material's queue counts when the item has none of its own.
  DrawItem a = item({}, 0, -1), b = item({}, 0, -1);
  // If both fell back to 3000, the tie would keep a first; 3001 against 2000 puts b in front,
  // which shows that the materials were asked.
  a.material = Material::Create(Shader::Find(Shader::kUIDefaultName));
  a.material->set_renderQueue(3001);
  b.material = Material::Create();  // 2000
  EXPECT_EQ(DrawOrder(std::vector<DrawItem>{a, b}), (std::vector<size_t>{1, 0}));
}

TEST_F(RenderFrameTest, CameraItemsStayInsideTheCameraRect) {
  Ref<Camera> left = MakeCamera(0);
  // Half of the 8 pixel width is columns 0 to 3, so the red quad stops there although it spans the
  // whole screen. The overlay has no camera and keeps columns 6 and 7, which lie outside that
  // rect.
  left->set_rect(Rect(0, 0, 0.5f, 1));
  DrawItem wide = Quad(0, 0, 8, 4, Color32(255, 0, 0, 255));
  wide.camera = left;
  DrawItem overlay = Quad(6, 0, 8, 1, Color32(0, 255, 0, 255));
  RenderTarget target(8, 4);
  DrawFrame(std::vector<DrawItem>{overlay, wide}, target);
  EXPECT_EQ(Coverage(target),
            "####....\n"
            "####....\n"
            "####....\n"
            "####..##\n");
}

// Submits one item in OnPostRender and one in OnDrawGui.
class Painter : public ScriptBehaviour {
  ENGINE_SCRIPT(Painter, ScriptBehaviour)

 protected:
  // The two quads do not overlap: red fills the left half, blue the lower two rows of the right
  // half. If one callback did not run, its own area would stay empty in the coverage.
  void OnPostRender() override { RenderFrame::Submit(Quad(0, 0, 4, 4, Color32(255, 0, 0, 255))); }
  void OnDrawGui() override { RenderFrame::Submit(Quad(4, 0, 8, 2, Color32(0, 0, 255, 255))); }
};
ENGINE_DEFINE_TYPE(Painter, "Test.Render.Painter", "Test.RenderModule")

TEST_F(RenderFrameTest, RenderStageDrawsPostRenderAndGuiItemsOnlyWhenAFrameIsDue) {
  GameObject::Create("painter")->AddComponent<Painter>();
  int frames = 0;
  std::string seen;
  auto capture = [&](const RenderTarget& t) {
    ++frames;
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.height, 4);
    seen = Coverage(t);
  };
  player.Step(0.02f);  // nobody asked: nothing drawn, items dropped
  EXPECT_EQ(RenderFrame::pendingCount(), 0u);
  RenderFrame::RequestCapture(capture);
  EXPECT_TRUE(RenderFrame::captureRequested());
  player.Step(0.02f);
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(RenderFrame::captureRequested());
  EXPECT_EQ(seen,
            "####....\n"
            "####....\n"
            "########\n"
            "########\n");
  // A Render-stage hook may ask for the frame it runs in; items submitted after the
  // stage wait for the next frame's.
  int hook = player.AddStageHook(Player::Stage::Render, [&] { RenderFrame::RequestCapture(capture); });
  // This quad fills only the top row, where Painter leaves the right half empty. It arrives after
  // the Render stage of its step, so it stays pending and turns the third frame's top row from
  // "####...." into "########".
  int late = player.AddStageHook(Player::Stage::EndOfFrame, [] { RenderFrame::Submit(Quad(0, 3, 8, 4)); });
  player.Step(0.02f);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(RenderFrame::pendingCount(), 1u);
  player.RemoveStageHook(late);
  player.Step(0.02f);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(seen.substr(0, 9), "########\n");
  player.RemoveStageHook(hook);
  // A handler that throws is logged; the frame goes on.
  RenderFrame::RequestCapture([](const RenderTarget&) { throw std::runtime_error("boom"); });
  player.Step(0.02f);
  // The queue is emptied even when the handler throws, so nothing from this frame is left over for
  // the next one.
  EXPECT_EQ(RenderFrame::pendingCount(), 0u);
}

TEST_F(RenderFrameTest, DeferredItemsAreBuiltOnlyForADrawnFrameInTheirPlace) {
  int builds = 0;
  auto submitAll = [&] {
    RenderFrame::Submit(Quad(0, 0, 8, 4, Color32(255, 0, 0, 255)));
    // Built late, but drawn between the two plain items, as submitted.
    RenderFrame::SubmitDeferred([&](std::vector<DrawItem>& out) {
      ++builds;
      out.push_back(Quad(0, 0, 4, 4, Color32(0, 255, 0, 255)));
    });
    RenderFrame::Submit(Quad(0, 0, 2, 4, Color32(0, 0, 255, 255)));
  };
  int hook = player.AddStageHook(Player::Stage::PreRender, submitAll);
  player.Step(0.02f);
  EXPECT_EQ(builds, 0);  // nobody asked for the frame
  std::optional<RenderTarget> frame;
  // The handler gets the target by reference, so the frame is copied to be looked at after the
  // step.
  RenderFrame::RequestCapture([&](const RenderTarget& t) { frame = t; });
  player.Step(0.02f);
  EXPECT_EQ(builds, 1);
  ASSERT_TRUE(frame);
  // Column 0 lies under all three quads, column 3 under red and green, column 6 under red alone.
  // Were the deferred green drawn last, column 0 would be green; were it drawn first, column 3
  // would be red.
  EXPECT_EQ(frame->At(0, 0), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(3, 0), Color32(0, 255, 0, 255));
  EXPECT_EQ(frame->At(6, 0), Color32(255, 0, 0, 255));
  player.RemoveStageHook(hook);
  // A builder that throws is logged; the rest of the frame is drawn.
  RenderFrame::SubmitDeferred([](std::vector<DrawItem>&) { throw std::runtime_error("boom"); });
  RenderFrame::Submit(Quad(0, 0, 8, 4, Color32(255, 0, 0, 255)));
  RenderFrame::RequestCapture([&](const RenderTarget& t) { frame = t; });
  LogCapture log;
  player.Step(0.02f);
  EXPECT_EQ(frame->At(6, 0), Color32(255, 0, 0, 255));
  EXPECT_TRUE(log.Contains(LogType::Exception, "boom"));
}

TEST_F(RenderFrameTest, PngRoundTripThroughLoadImage) {
  RenderTarget target(5, 3, Color32(10, 20, 30, 255));
  DrawItem q = Quad(1, 1, 4, 3, Color32(200, 100, 50, 128));
  Rasterize(q, target);
  std::string why;
  std::vector<uint8_t> png = detail::EncodePng(target.color, target.width, target.height, true, &why);
  ASSERT_FALSE(png.empty()) << why;
  Ref<Texture2D> back = Texture2D::Create(1, 1);
  ASSERT_TRUE(back->LoadImage(png));
  EXPECT_EQ(back->width(), 5);
  EXPECT_EQ(back->height(), 3);
  EXPECT_EQ(back->GetPixels32(), target.color);  // rows from the bottom both ways
  // A size of 4 by 3 asks for 12 pixels while the buffer holds 15; the mismatch gives an empty
  // result.
  EXPECT_TRUE(detail::EncodePng(target.color, 4, 3, true, &why).empty());
}

TEST_F(RenderFrameTest, PngFramesEveryNthFrameAndStopOnceUnwritable) {
  orlith::test::TempDir temp{"png-frames"};
  GameObject::Create("painter")->AddComponent<Painter>();
  {
    PngFrameWriter writer(temp.root() / "frames", 2);
    writer.Start(player);
    for (int i = 0; i < 5; ++i) player.Step(0.02f);
    // With an interval of 2, the five steps write frames 2 and 4; file names carry the frame's
    // number, not a running count of files.
    EXPECT_EQ(writer.framesWritten(), 2);
    EXPECT_TRUE(std::filesystem::exists(writer.PathOf(2)));
    EXPECT_TRUE(std::filesystem::exists(writer.PathOf(4)));
    EXPECT_FALSE(std::filesystem::exists(writer.PathOf(3)));
    EXPECT_EQ(writer.PathOf(4).filename(), "frame-000004.png");
    std::string bytes = orlith::test::ReadFile(writer.PathOf(4));
    Ref<Texture2D> frame = Texture2D::Create(1, 1);
    ASSERT_TRUE(frame->LoadImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    EXPECT_EQ(frame->GetPixel32(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(frame->GetPixel32(7, 0), Color32(0, 0, 255, 255));
    // Row 0 is the bottom and blue reaches only rows 0 and 1, so the top right corner is
    // background. A frame stored upside down would swap the colours of these last two checks.
    EXPECT_EQ(frame->GetPixel32(7, 3), Color32(0, 0, 0, 255));
  }
  // A file where the folder should be: one logged error, then no more tries.
  orlith::test::WriteFile(temp.root() / "blocked", "x");
  int errors = 0;
  int handler = Log::AddMainThreadHandler([&](std::string_view message, std::string_view, LogType type) {
    if (type == LogType::Error && message.find("PNG frames") != std::string_view::npos) ++errors;
  });
  PngFrameWriter blocked(temp.root() / "blocked", 1);
  blocked.Start(player);
  for (int i = 0; i < 4; ++i) player.Step(0.02f);
  // The handler holds the local errors by reference, so it has to go before that variable does.
  Log::RemoveHandler(handler);
  // At an interval of 1 all four steps were due, yet only the first failure is reported: the
  // writer turns inactive and the other three do not try again.
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(blocked.active());
  EXPECT_EQ(blocked.framesWritten(), 0);
}

}  // namespace
}  // namespace engine
