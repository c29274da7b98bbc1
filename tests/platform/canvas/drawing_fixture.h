// tests/platform/canvas/drawing_fixture.h
#pragma once
// Canvas tests that look at frames: a plain maskable box graphic, a stepped frame's
// picture, and pictures saved for a person to look at (as PNG under the folder
// named by ORLITH_TEST_PNG_DIR, when it is set).

#include <string>

#include "canvas_fixture.h"
#include "platform/canvas/mask.h"
#include "platform/engine/render/render_target.h"

namespace canvas::testing {

// A quad of its rectangle in its colour.
class Box : public MaskableGraphic {
  ENGINE_OBJECT(Box, MaskableGraphic)

 public:
  Box() = default;
};

class DrawingFixture : public CanvasFixture {
 protected:
  void SetUp() override;

  // A box of `size` with its bottom-left corner `at` in the parent's bottom-left space.
  Box* MakeBox(const std::string& name, engine::Transform* parent, engine::Vector2 at, engine::Vector2 size,
               engine::Color color);
  // Steps one frame and returns its picture.
  engine::RenderTarget Frame();
  static void SavePicture(const engine::RenderTarget& frame, const std::string& name);

  static constexpr engine::Color32 kBlack{0, 0, 0, 255};
  static constexpr engine::Color32 kRed{255, 0, 0, 255};
  static constexpr engine::Color32 kGreen{0, 255, 0, 255};
  static constexpr engine::Color32 kBlue{0, 0, 255, 255};
};

}  // namespace canvas::testing
