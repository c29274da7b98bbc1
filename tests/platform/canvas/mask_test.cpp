#include "platform/canvas/mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "platform/canvas/canvas_frame.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/log.h"

namespace canvas {
namespace {

using testing::Box;

using engine::Color;
using engine::Color32;
using engine::Vector2;

struct Pixel {
  int x, y;
  Color32 expected;
};

class MaskTest : public testing::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    canvas_ = MakeCanvas();
  }

  // A blue mask over x 8..32, y 4..20 of the screen.
  Mask* MakeMask(engine::Transform* parent, Vector2 at = {8, 4}, Vector2 size = {24, 16}) {
    Box* shape = MakeBox("mask", parent, at, size, Color(0, 0, 1, 1));
    return shape->gameObject()->AddComponent<Mask>().Get();
  }

  static void ExpectPixels(const engine::RenderTarget& frame, const std::vector<Pixel>& pixels) {
    for (const Pixel& p : pixels) {
      EXPECT_EQ(frame.At(p.x, p.y), p.expected) << "at " << p.x << ", " << p.y;
    }
  }

  Canvas* canvas_ = nullptr;
};

TEST_F(MaskTest, ChildrenDrawOnlyInsideTheMaskGraphicAndLaterSiblingsDrawWhole) {
  Mask* mask = MakeMask(canvas_->transform());
  // The child covers x 0..20 and y 0..24: inside the mask only x 8..20, y 4..20 shows.
  MakeBox("child", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  // Drawn after the mask: not masked, also where it overlaps the mask.
  MakeBox("after", canvas_->transform(), {28, 10}, {20, 16}, Color(0, 1, 0, 1));

  engine::RenderTarget frame = Frame();
  SavePicture(frame, "stencil_mask");
  ExpectPixels(frame, {
                          {14, 12, kRed},    // child inside the mask
                          {4, 12, kBlack},   // child left of the mask
                          {14, 22, kBlack},  // child above the mask
                          {24, 12, kBlue},   // the mask graphic shown where the child is not
                          {30, 12, kGreen},  // the later sibling over the mask
                          {44, 22, kGreen},  // and outside it
                          {8, 4, kRed},      // the mask's corners belong to it
                          {31, 5, kBlue},
                          {32, 5, kBlack},
                      });
  // The stencil was given back: nothing is left marked after the frame.
  for (uint8_t s : frame.stencil) ASSERT_EQ(s, 0);

  mask->set_showMaskGraphic(false);
  frame = Frame();
  ExpectPixels(frame, {{14, 12, kRed}, {24, 12, kBlack}, {4, 12, kBlack}});

  // A disabled mask masks nothing.
  mask->set_enabled(false);
  frame = Frame();
  ExpectPixels(frame, {{4, 12, kRed}, {14, 22, kRed}, {24, 12, kBlue}});
}

TEST_F(MaskTest, NestedMasksIntersectAndTheLevelReturnsAfterEach) {
  Mask* outer = MakeMask(canvas_->transform());  // x 8..32, y 4..20
  outer->set_showMaskGraphic(false);
  // Inner mask: x 20..44, y 12..28 on screen.
  Mask* inner = MakeMask(outer->transform(), {12, 8}, {24, 16});
  inner->set_showMaskGraphic(false);
  MakeBox("deep", inner->transform(), {-20, -12}, {64, 32}, Color(1, 0, 0, 1));
  // A second child of the outer mask after the inner one: back to the outer shape.
  MakeBox("second", outer->transform(), {-8, -4}, {12, 32}, Color(0, 1, 0, 1));

  engine::RenderTarget frame = Frame();
  SavePicture(frame, "nested_masks");
  ExpectPixels(frame, {
                          {24, 16, kRed},    // both masks
                          {14, 16, kBlack},  // outer only
                          {38, 16, kBlack},  // inner only
                          {24, 24, kBlack},  // inner only, above the outer
                          {2, 10, kBlack},   // second child outside the outer mask
                          {10, 10, kGreen},  // second child inside it
                      });
  for (uint8_t s : frame.stencil) ASSERT_EQ(s, 0);
}

TEST_F(MaskTest, AMaskThatDrawsNothingHidesItsChildren) {
  Mask* mask = MakeMask(canvas_->transform());
  mask->graphic()->set_color(Color(0, 0, 1, 0));  // a shape of alpha 0 writes no stencil
  MakeBox("child", mask->transform(), {0, 0}, {24, 16}, Color(1, 0, 0, 1));
  ExpectPixels(Frame(), {{14, 12, kBlack}, {4, 12, kBlack}});
}

TEST_F(MaskTest, AGraphicThatIsNotMaskableDrawsOverTheMask) {
  Mask* mask = MakeMask(canvas_->transform());
  Box* child = MakeBox("child", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  child->set_maskable(false);
  ExpectPixels(Frame(), {{4, 12, kRed}, {14, 22, kRed}, {14, 12, kRed}});
}

TEST_F(MaskTest, DeeperMasksThanTheStencilHoldAreWarnedOnceAndDrawInsideTheOuterOnes) {
  engine::LogCapture log;
  engine::Transform* parent = canvas_->transform();
  for (int i = 0; i < 257; ++i) parent = MakeMask(parent, {0, 0}, {24, 16})->transform();
  static_cast<RectTransform*>(canvas_->transform()->children()[0])->set_anchoredPosition({8, 4});
  MakeBox("child", parent, {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  engine::RenderTarget frame = Frame();
  ExpectPixels(frame, {{14, 12, kRed}, {4, 12, kBlack}});
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  for (uint8_t s : frame.stencil) ASSERT_EQ(s, 0);
}

TEST_F(MaskTest, RaycastsOutsideTheMaskMissItsChildren) {
  canvas_->gameObject()->AddComponent<GraphicRaycaster>();
  Mask* mask = MakeMask(canvas_->transform());
  mask->graphic()->set_raycastTarget(false);
  Box* child = MakeBox("child", mask->transform(), {-8, -4}, {20, 24}, Color(1, 0, 0, 1));
  Frame();
  struct Case {
    Vector2 point;
    bool hit;
  };
  const Case cases[] = {{{14, 12}, true}, {{4, 12}, false}, {{14, 22}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.point.x << ", " << c.point.y);
    std::vector<RaycastResult> hits = GraphicRaycaster::RaycastAll(c.point);
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    if (c.hit) {
      EXPECT_EQ(hits[0].gameObject.Get(), child->gameObject());
    }
  }
}

}  // namespace
}  // namespace canvas
