/*
 * Supplies the shared steps of canvas tests that look at pixels: building a coloured box, stepping
 * the player once and handing back what was drawn. The box type is registered during setup, before
 * a test can add one.
 */
#include "drawing_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/type.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_frame.h"

namespace canvas::testing {

ENGINE_DEFINE_TYPE(Box, "Tests.DrawingBox", "Tests")

void DrawingFixture::SetUp() {
  // The base setup comes first, as it registers the canvas types and sets the screen size.
  CanvasFixture::SetUp();
  engine::EnsureRegistered<Box>();
}

Box* DrawingFixture::MakeBox(const std::string& name, engine::Transform* parent, engine::Vector2 at,
                             engine::Vector2 size, engine::Color color) {
  RectTransform* rt = Place(MakeRect(name, parent), at, size);
  Box* box = rt->gameObject()->AddComponent<Box>().Get();
  box->set_color(color);
  return box;
}

engine::RenderTarget DrawingFixture::Frame() {
  std::optional<engine::RenderTarget> got;
  // Asked for before the step, since the request applies to the frame that step draws. The target
  // is copied out of the callback.
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
  player.Step(0.1f);
  EXPECT_TRUE(got.has_value());
  // A missing picture fails the test but still yields an empty target instead of undefined
  // behaviour.
  return got.value_or(engine::RenderTarget());
}

void DrawingFixture::SavePicture(const engine::RenderTarget& frame, const std::string& name) {
  orlith::test::SaveFramePng(frame, name + ".png", {}, "ORLITH_TEST_PNG_DIR");
}

}  // namespace canvas::testing
