// A steady canvas update allocates nothing: once the registry's queues, the
// clipping pass's lists and the renderers' meshes have grown, frames that recolour
// and move the same graphics reuse them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "drawing_fixture.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_mask.h"
#include "tests/support/alloc_counter.h"

namespace canvas {
namespace {

class SteadyUpdateTest : public testing::DrawingFixture {
 protected:
  // Frames of `step` allocate nothing once three have let the lists grow.
  static void ExpectSteady(const std::function<void(int)>& step) {
    int frame = 0;
    for (; frame < 3; ++frame) step(frame);
    const int64_t before = orlith::test::Allocations();
    for (; frame < 8; ++frame) step(frame);
    EXPECT_EQ(orlith::test::Allocations() - before, 0);
  }
};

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
  ExpectSteady(step);
  EXPECT_TRUE(boxes[0]->canvasRenderer()->hasRectClipping());
}

// Images and raw images write their quads into their renderers' meshes in place.
TEST_F(SteadyUpdateTest, ImagesRewrittenEveryFrameAllocateNothing) {
  Canvas* canvas = MakeCanvas();
  auto texture = engine::Texture2D::Create(4, 4);
  auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 4, 2));
  std::vector<Graphic*> graphics;
  for (int i = 0; i < 8; ++i) {
    RectTransform* rt = Place(MakeRect("image", canvas->transform()), {static_cast<float>(i * 4), 0}, {3, 3});
    if (i % 2) {
      graphics.push_back(rt->gameObject()->AddComponent<RawImage>().Get());
    } else {
      Image* image = rt->gameObject()->AddComponent<Image>().Get();
      if (i % 4) image->set_sprite(sprite);
      graphics.push_back(image);
    }
  }
  ExpectSteady([&](int frame) {
    for (Graphic* g : graphics) g->set_color(engine::Color(0, 1, 0, frame % 2 ? 0.5f : 1.0f));
    graphics[0]->rectTransform()->set_anchoredPosition({static_cast<float>(frame % 3), 0});
    CanvasUpdateRegistry::PerformUpdate();
  });
}

// A script resizing a widget every frame: the children laid out against it are
// collected into a kept list, and their images rebuilt in place.
TEST_F(SteadyUpdateTest, AWidgetResizedEveryFrameAllocatesNothing) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = Place(MakeRect("panel", canvas->transform()), {0, 0}, {20, 10});
  std::vector<Image*> images;
  for (int i = 0; i < 4; ++i) {
    RectTransform* rt = Place(MakeRect("image", panel), {static_cast<float>(i * 4), 0}, {3, 3});
    // Stretched along the panel's width, so its rectangle follows the panel.
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({1, 0});
    images.push_back(rt->gameObject()->AddComponent<Image>().Get());
  }
  ExpectSteady([&](int frame) {
    panel->set_sizeDelta({20 + static_cast<float>(frame % 3), 10});
    for (Image* image : images) image->SetVerticesDirty();
    CanvasUpdateRegistry::PerformUpdate();
  });
  EXPECT_EQ(panel->rect().width, 21);  // the last frame's size took
}

}  // namespace
}  // namespace canvas
