/*
 * Checks how canvases size themselves to the screen, how nested ones inherit or override sorting,
 * and what finally reaches the picture. Layout tests read rects and projected corners after a
 * step, while drawing tests capture a frame and compare single pixels. The screen is the 64 by 32
 * one set by the base fixture, and quads are placed so that each probed pixel belongs to a known
 * quad, an overlap or the background. A capture must be requested before the step that is to
 * produce it.
 */
#include "platform/canvas/canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "canvas_fixture.h"
#include "platform/canvas/canvas_frame.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/camera.h"
#include "platform/engine/render/render_frame.h"

namespace canvas {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;

class Quad : public Graphic {
  ENGINE_OBJECT(Quad, Graphic)

 public:
  Quad() = default;
};
ENGINE_DEFINE_TYPE(Quad, "Tests.CanvasQuad", "Tests")

class CanvasTest : public testing::CanvasFixture {
 protected:
  Quad* MakeQuad(engine::Transform* parent, Vector2 at, Vector2 size, Color color) {
    RectTransform* rt = Place(MakeRect("quad", parent), at, size);
    Quad* q = rt->gameObject()->AddComponent<Quad>().Get();
    q->set_color(color);
    return q;
  }

  // Steps one frame and returns its picture.
  engine::RenderTarget Frame() {
    // Filled by the callback, which holds it by reference, so the capture has to be delivered
    // within the step below.
    std::optional<engine::RenderTarget> got;
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    player.Step(0.1f);
    EXPECT_TRUE(got.has_value());
    // An empty result has already failed the expectation above; the fallback target lets the test
    // go on without reading an empty optional.
    return got.value_or(engine::RenderTarget());
  }

  // The root's rect corners as the canvas's camera (or the overlay) sees them.
  static void ExpectCoversScreen(Canvas& c, engine::Camera* cam) {
    // Corner 0 is the bottom left and corner 2 the top right. With no camera the world coordinates
    // are compared directly as pixels. The cast relies on the canvas object having a
    // RectTransform, which MakeCanvas adds.
    auto corners = static_cast<RectTransform*>(c.transform())->GetWorldCorners();
    Vector3 bl = cam ? cam->WorldToScreenPoint(corners[0]) : corners[0];
    Vector3 tr = cam ? cam->WorldToScreenPoint(corners[2]) : corners[2];
    EXPECT_NEAR(bl.x, 0, 1e-3f);
    EXPECT_NEAR(bl.y, 0, 1e-3f);
    EXPECT_NEAR(tr.x, 64, 1e-3f);
    EXPECT_NEAR(tr.y, 32, 1e-3f);
  }

  static constexpr Color32 kBlack{0, 0, 0, 255};
  static constexpr Color32 kRed{255, 0, 0, 255};
  static constexpr Color32 kBlue{0, 0, 255, 255};
};

TEST_F(CanvasTest, ARootScreenCanvasTakesTheScreenSizeOverItsScaleFactor) {
  Canvas* overlay = MakeCanvas();
  overlay->set_scaleFactor(2);
  player.Step(0.1f);
  auto* rt = static_cast<RectTransform*>(overlay->transform());
  // 64 by 32 divided by the factor 2. The corners must still span the whole screen afterwards, so
  // the root's scale makes up for the smaller rect.
  EXPECT_EQ(rt->rect().size(), Vector2(32, 16));
  ExpectCoversScreen(*overlay, nullptr);

  for (bool orthographic : {true, false}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
    // Away from the origin, so the canvas passes only if it is placed relative to its camera.
    camGo->transform()->set_position({3, 4, -50});
    auto cam = camGo->AddComponent<engine::Camera>();
    cam->set_orthographic(orthographic);
    Canvas* c = MakeCanvas("camera canvas");
    c->set_renderMode(RenderMode::ScreenSpaceCamera);
    c->set_worldCamera(cam);
    c->set_planeDistance(20);
    player.Step(0.1f);
    EXPECT_EQ(c->EffectiveCamera(), cam.Get());
    ExpectCoversScreen(*c, cam.Get());
    // Both objects go before the next pass, which brings its own camera and canvas.
    c->gameObject()->DestroyImmediate();
    camGo->DestroyImmediate();
  }
}

TEST_F(CanvasTest, NestedCanvasesSortWithTheirRootUnlessTheyOverride) {
  Canvas* root = MakeCanvas("root");
  root->set_sortingOrder(5);
  root->set_additionalShaderChannels(static_cast<int32_t>(AdditionalCanvasShaderChannels::TexCoord1));
  Canvas* inner = MakeCanvas("inner", root->transform());
  inner->set_sortingOrder(9);
  EXPECT_TRUE(root->isRootCanvas());
  EXPECT_FALSE(inner->isRootCanvas());
  EXPECT_EQ(inner->rootCanvas(), root);
  // The inner canvas was given 9 but reports its root's 5. Its own value is kept and shows up as
  // soon as it overrides sorting.
  EXPECT_EQ(inner->sortingOrder(), 5);
  inner->set_overrideSorting(true);
  EXPECT_EQ(inner->sortingOrder(), 9);
  EXPECT_TRUE(root->HasShaderChannel(AdditionalCanvasShaderChannels::TexCoord1));
  EXPECT_FALSE(root->HasShaderChannel(AdditionalCanvasShaderChannels::Normal));
  // A disabled canvas no longer counts as a parent canvas, so the inner one becomes its own root.
  root->set_enabled(false);
  EXPECT_TRUE(inner->isRootCanvas());
  EXPECT_EQ(inner->rootCanvas(), inner);
  EXPECT_FLOAT_EQ(root->referencePixelsPerUnit(), 100);
  // A factor of zero, which the screen size could not be divided by, reads back as 1.
  root->set_scaleFactor(0);
  EXPECT_FLOAT_EQ(root->scaleFactor(), 1);
}

TEST_F(CanvasTest, GraphicsAreDrawnInHierarchyOrderWithinTheirCanvasesSortingOrder) {
  Canvas* c = MakeCanvas();
  // Red covers 2 to 22 on both axes and blue x 12 to 32, y 12 to 22. So (5, 5) is red alone, (15,
  // 15) is the overlap and (25, 15) is blue alone.
  Quad* red = MakeQuad(c->transform(), {2, 2}, {20, 20}, Color::red);
  Quad* blue = MakeQuad(c->transform(), {12, 12}, {20, 10}, Color::blue);
  engine::RenderTarget f = Frame();
  EXPECT_EQ(f.At(5, 5), kRed);
  EXPECT_EQ(f.At(15, 15), kBlue);  // the later sibling on top
  EXPECT_EQ(f.At(40, 5), kBlack);
  EXPECT_EQ(red->depth(), 0);
  EXPECT_EQ(blue->depth(), 1);

  // The blue quad in a nested canvas sorting below its root.
  Canvas* inner = blue->gameObject()->AddComponent<Canvas>().Get();
  inner->set_overrideSorting(true);
  inner->set_sortingOrder(-1);
  f = Frame();
  // The overlap turns red because blue's canvas now sorts below the root, although blue is still
  // the later sibling.
  EXPECT_EQ(f.At(15, 15), kRed);
  EXPECT_EQ(f.At(25, 15), kBlue);

  // Half alpha on the renderer, an inactive object not drawn at all.
  inner->set_enabled(false);
  // With its own canvas disabled, blue is drawn by the root again. Half alpha over black turns 255
  // into 128.
  blue->canvasRenderer()->SetAlpha(0.5f);
  red->gameObject()->SetActive(false);
  f = Frame();
  EXPECT_EQ(f.At(5, 5), kBlack);
  EXPECT_EQ(f.At(25, 15), Color32(0, 0, 128, 255));
}

TEST_F(CanvasTest, ACameraCanvasIsDrawnThroughItsCamera) {
  engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
  camGo->transform()->set_position({0, 0, -10});
  auto cam = camGo->AddComponent<engine::Camera>();
  Canvas* c = MakeCanvas();
  c->set_renderMode(RenderMode::ScreenSpaceCamera);
  c->set_worldCamera(cam);
  // Sized 8 by 4 in canvas units, which must come out as as many pixels: (7, 3) is still inside
  // and (9, 5) is just outside.
  MakeQuad(c->transform(), {0, 0}, {8, 4}, Color::red);
  engine::RenderTarget f = Frame();
  EXPECT_EQ(f.At(1, 1), kRed);
  EXPECT_EQ(f.At(7, 3), kRed);
  EXPECT_EQ(f.At(9, 5), kBlack);
  // Its camera off: a world canvas has nothing to be seen through.
  c->set_renderMode(RenderMode::WorldSpace);
  cam->set_enabled(false);
  f = Frame();
  EXPECT_EQ(f.At(1, 1), kBlack);
}

}  // namespace
}  // namespace canvas
