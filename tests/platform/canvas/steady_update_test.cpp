// A steady canvas update allocates nothing: once the registry's queues and the
// clipping pass's lists have grown, frames that recolour and move the same graphics
// under a rect mask reuse them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing_fixture.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/rect_mask.h"
#include "tests/support/alloc_counter.h"

namespace canvas {
namespace {

class SteadyUpdateTest : public testing::DrawingFixture {};

TEST_F(SteadyUpdateTest, ClippedGraphicsRebuiltEveryFrameAllocateNothing) {
  Canvas* canvas = MakeCanvas();
  RectTransform* maskRect = Place(MakeRect("mask", canvas->transform()), {8, 4}, {24, 16});
  maskRect->gameObject()->AddComponent<RectMask2D>();
  std::vector<testing::Box*> boxes;
  for (int i = 0; i < 12; ++i) {
    // Some across the mask's edge, some wholly outside it (culled).
    const engine::Vector2 at(static_cast<float>(i % 4) * 10 - 6, static_cast<float>(i / 4) * 8 - 4);
    boxes.push_back(MakeBox("box", maskRect, at, {9, 7}, engine::Color(1, 0, 0, 1)));
  }
  auto step = [&](int frame) {
    for (testing::Box* b : boxes) b->set_color(engine::Color(1, 0, 0, frame % 2 ? 0.5f : 1.0f));
    boxes[0]->rectTransform()->set_anchoredPosition({static_cast<float>(frame % 3) - 6, -4});
    CanvasUpdateRegistry::PerformUpdate();
  };
  int frame = 0;
  for (; frame < 3; ++frame) step(frame);  // the lists grow
  ASSERT_TRUE(boxes[0]->canvasRenderer()->hasRectClipping());
  const int64_t before = orlith::test::Allocations();
  for (; frame < 8; ++frame) step(frame);
  EXPECT_EQ(orlith::test::Allocations() - before, 0);
}

}  // namespace
}  // namespace canvas
