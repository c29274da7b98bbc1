/*
 * Draws coloured boxes under rectangular masks and checks both what their renderers hold (clip
 * rectangle, softness, cull flag) and the pixels that come out. The fixture gives each test its
 * own canvas; a test hangs masks and boxes under it and calls Frame() after a change, before clip
 * state or pixels are read back. Positions are offsets from the parent's own corner, so a child at
 * (-8, -4) of the default mask starts at the corner of the screen. The last tests send screen
 * points through the raycaster and run a throwing clipper beside a mask.
 */
#include "platform/canvas/rect_mask.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "drawing_fixture.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/engine/camera.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/log.h"

namespace canvas {
namespace {

using testing::Box;

using engine::Color;
using engine::Rect;
using engine::Vector2;

class RectMaskTest : public testing::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    canvas_ = MakeCanvas();
  }

  // A rect mask over x 8..32, y 4..20 of the screen.
  RectMask2D* MakeRectMask(engine::Transform* parent, Vector2 at = {8, 4}, Vector2 size = {24, 16}) {
    RectTransform* rt = Place(MakeRect("rect mask", parent), at, size);
    return rt->gameObject()->AddComponent<RectMask2D>().Get();
  }

  // Set in SetUp. googletest builds a new fixture object for each test, so no canvas is carried
  // from one test to the next.
  Canvas* canvas_ = nullptr;
};

TEST_F(RectMaskTest, ChildrenAreClippedToTheRectangleAndThoseWhollyOutsideAreCulled) {
  RectMask2D* mask = MakeRectMask(canvas_->transform());
  // Covers x 0..20, y 0..24 of the screen, so it sticks out of the mask and only x 8..20, y 4..20
  // may show.
  Box* across = MakeBox("across", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  // Starts at x 8 + 30 = 38, past the mask's edge at 32, so no part of it can show.
  Box* outside = MakeBox("outside", mask->transform(), {30, 0}, {4, 4}, Color(0, 1, 0, 1));
  Box* free = MakeBox("free", canvas_->transform(), {40, 20}, {8, 8}, Color(0, 0, 1, 1));

  engine::RenderTarget frame = Frame();
  EXPECT_EQ(across->canvasRenderer()->clipRect(), Rect(8, 4, 24, 16));
  EXPECT_FALSE(across->canvasRenderer()->cull());
  EXPECT_TRUE(outside->canvasRenderer()->cull());
  EXPECT_FALSE(free->canvasRenderer()->hasRectClipping());
  EXPECT_EQ(outside->depth(), -1);  // culled: not drawn
  EXPECT_EQ(frame.At(14, 12), kRed);
  // (4, 12) and (14, 22) lie in the box but outside the mask; (8, 4) is the first pixel inside
  // both.
  EXPECT_EQ(frame.At(4, 12), kBlack);
  EXPECT_EQ(frame.At(14, 22), kBlack);
  EXPECT_EQ(frame.At(8, 4), kRed);
  EXPECT_EQ(frame.At(39, 5), kBlack);  // where the culled box would be
  EXPECT_EQ(frame.At(42, 22), kBlue);

  // Moved out from under the mask: drawn whole again, no longer culled.
  outside->transform()->SetParent(canvas_->transform(), true);
  // Passing true keeps the world position, so the boxes stay over the same pixels and only the
  // clipping can change the picture.
  across->transform()->SetParent(canvas_->transform(), true);
  frame = Frame();
  EXPECT_FALSE(outside->canvasRenderer()->cull());
  EXPECT_FALSE(across->canvasRenderer()->hasRectClipping());
  EXPECT_EQ(frame.At(39, 5), kGreen);
  EXPECT_EQ(frame.At(4, 12), kRed);

  // A disabled mask clips nothing.
  across->transform()->SetParent(mask->transform(), true);
  mask->set_enabled(false);
  frame = Frame();
  EXPECT_EQ(frame.At(4, 12), kRed);
}

TEST_F(RectMaskTest, ACameraCanvasClipsWhereItsCameraPutsTheMask) {
  for (bool orthographic : {true, false}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
    // Away from the origin, so the clip rectangle comes out right only if the camera's position is
    // taken into account.
    camGo->transform()->set_position({3, 4, -50});
    auto cam = camGo->AddComponent<engine::Camera>();
    cam->set_orthographic(orthographic);
    Canvas* seen = MakeCanvas("camera canvas");
    seen->set_renderMode(RenderMode::ScreenSpaceCamera);
    seen->set_worldCamera(cam);
    RectMask2D* mask = MakeRectMask(seen->transform());
    Box* child = MakeBox("child", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
    engine::RenderTarget frame = Frame();
    Rect clip = child->canvasRenderer()->clipRect();
    EXPECT_NEAR(clip.xMin(), 8, 1e-3f);
    EXPECT_NEAR(clip.yMin(), 4, 1e-3f);
    EXPECT_NEAR(clip.xMax(), 32, 1e-3f);
    EXPECT_NEAR(clip.yMax(), 20, 1e-3f);
    EXPECT_EQ(frame.At(14, 12), kRed);
    EXPECT_EQ(frame.At(4, 12), kBlack);
    EXPECT_EQ(frame.At(14, 22), kBlack);
    // Both go before the next pass, so the perspective canvas is not drawn together with the
    // orthographic one.
    seen->gameObject()->DestroyImmediate();
    camGo->DestroyImmediate();
  }
}

TEST_F(RectMaskTest, NestedRectMasksClipToTheirIntersection) {
  RectMask2D* outer = MakeRectMask(canvas_->transform());
  // This box and the deep one each span the whole 64 x 32 screen, so every edge seen in the
  // picture is a mask's edge.
  Box* beside = MakeBox("beside", outer->transform(), {-8, -4}, {64, 32}, Color(0, 1, 0, 1));
  RectMask2D* inner = MakeRectMask(outer->transform(), {12, 8}, {24, 16});  // x 20..44, y 12..28
  Box* deep = MakeBox("deep", inner->transform(), {-20, -12}, {64, 32}, Color(1, 0, 0, 1));
  engine::RenderTarget frame = Frame();
  SavePicture(frame, "nested_rect_masks");
  // The masks share x 20..32 and y 12..20, hence a width of 12 and a height of 8.
  EXPECT_EQ(deep->canvasRenderer()->clipRect(), Rect(20, 12, 12, 8));
  EXPECT_EQ(beside->canvasRenderer()->clipRect(), Rect(8, 4, 24, 16));
  EXPECT_EQ(frame.At(24, 16), kRed);
  EXPECT_EQ(frame.At(14, 16), kGreen);
  // Within the inner mask (x 20..44) but past the outer one's edge at 32: a nested mask can narrow
  // its parent's area, not widen it.
  EXPECT_EQ(frame.At(38, 16), kBlack);
  EXPECT_EQ(frame.At(40, 24), kBlack);

  // An empty intersection culls everything below the inner mask.
  Place(static_cast<RectTransform*>(inner->transform()), {30, 0}, {10, 10});
  // The inner mask now starts at x 38, beyond 32. Only the clipping that the frame runs is wanted
  // here, not the picture.
  Frame();
  EXPECT_TRUE(deep->canvasRenderer()->cull());
}

TEST_F(RectMaskTest, SoftnessFadesTheEdgesInAtTheDrawnScale) {
  canvas_->set_scaleFactor(2);  // the canvas is 32 x 16 units over the 64 x 32 screen
  RectMask2D* mask = MakeRectMask(canvas_->transform(), {4, 2}, {24, 12});  // x 8..56, y 4..28 on screen
  mask->set_softness({4, 0});                                               // 8 pixels across
  Box* child = MakeBox("child", mask->transform(), {-4, -2}, {32, 16}, Color(1, 1, 1, 1));
  engine::RenderTarget frame = Frame();
  SavePicture(frame, "soft_rect_clip");
  // Held in screen pixels: 4 canvas units times the scale factor of 2.
  EXPECT_EQ(child->canvasRenderer()->clippingSoftness(), Vector2(8, 0));
  // Pixel centre x + 0.5 lies x - 7.5 pixels in from the left edge at 8: alpha (x - 7.5) / 8.
  struct Case {
    int x;
    uint8_t grey;
  };
  // White over black makes the grey equal to the alpha: at x = 11 it is 3.5 / 8 * 255 = 111.6, so
  // 112. At x = 16 the ramp is past 1 and stays at 255. The right edge at 56 mirrors the left, so
  // 55 gives 16 like 8.
  const Case cases[] = {{7, 0}, {8, 16}, {11, 112}, {15, 239}, {16, 255}, {32, 255}, {55, 16}, {56, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(frame.At(c.x, 16), engine::Color32(c.grey, c.grey, c.grey, 255));
  }
  EXPECT_EQ(frame.At(32, 4), engine::Color32(255, 255, 255, 255));  // no softness up and down
  EXPECT_EQ(frame.At(32, 3), kBlack);
}

TEST_F(RectMaskTest, NegativeOrNonFiniteSoftnessCountsAsNone) {
  RectMask2D* mask = MakeRectMask(canvas_->transform());
  const Vector2 cases[] = {{-3, 2}, {NAN, INFINITY}};
  for (Vector2 s : cases) {
    mask->set_softness(s);
    // Only x is compared, because the first pair's y of 2 is a valid softness.
    EXPECT_EQ(mask->softness().x, 0);
  }
  mask->set_softness({-1, NAN});
  EXPECT_EQ(mask->softness(), Vector2(0, 0));
}

TEST_F(RectMaskTest, RaycastsOutsideTheRectangleMissWhatIsBelow) {
  canvas_->gameObject()->AddComponent<GraphicRaycaster>();
  RectMask2D* mask = MakeRectMask(canvas_->transform());
  Box* child = MakeBox("child", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  // Clipping and depths are worked out while drawing, so the frame comes before the raycasts.
  Frame();
  EXPECT_EQ(GraphicRaycaster::RaycastAll({14, 12}).size(), 1u);
  EXPECT_TRUE(GraphicRaycaster::RaycastAll({4, 12}).empty());
  EXPECT_TRUE(GraphicRaycaster::RaycastAll({14, 22}).empty());
  // A depth of 0, not -1, shows the box was drawn, so the two misses above come from the mask and
  // not from culling.
  EXPECT_EQ(child->depth(), 0);
}

// A clipper that throws: logged, and the other clippers still run.
struct Failing : IClipper {
  void PerformClipping() override { throw std::runtime_error("clipper failed"); }
};

TEST_F(RectMaskTest, AThrowingClipperIsLoggedAndTheOthersStillClip) {
  engine::LogCapture log;
  Failing failing;
  // Registered before the mask exists, and by reference, so the object has to outlive its
  // registration.
  ClipperRegistry::Register(failing);
  RectMask2D* mask = MakeRectMask(canvas_->transform());
  Box* child = MakeBox("child", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  Frame();
  // Has to happen before the local clipper goes out of scope, or the registry would be left with a
  // dead object.
  ClipperRegistry::Unregister(failing);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "clipper failed"));
  EXPECT_TRUE(child->canvasRenderer()->hasRectClipping());
}

}  // namespace
}  // namespace canvas
