// A role frame animation drawn through the rasteriser, compared pixel for pixel
// with a stored 64 x 64 fixture: an 8 x 8 sprite on its second frame, the solid
// white quadrant (records count rows from the top).

#include <gtest/gtest.h>

#include <filesystem>

#include "game/effects/role_frame_animation.h"
#include "tests/support/png_frame.h"
#include "tests/widgets/effects/effects_fixture.h"

namespace orlith::testing {
namespace {

const std::filesystem::path kFixtures(ORLITH_GAME_TEST_DATA);

class RoleFrameRender : public EffectsFixture {};

TEST_F(RoleFrameRender, ASolidFrameOnItsSecondStep) {
  engine::EnsureRegistered<RoleFrameAnimation>();
  atlas->set_spriteList({Record("run_0", 0, 0, 4, 4), Record("run_1", 4, 0, 4, 4), Record("run_2", 4, 4, 4, 4)});
  auto* s = MakeSprite<toolkit::Sprite>({28, 28}, 8, 8, "run_0");
  RoleFrameAnimation* a = s->gameObject()->AddComponent<RoleFrameAnimation>().Get();
  a->pixelPerfect = false;  // keeps the 8 x 8 size over the 4 x 4 records
  a->Play("run_", 0.35f, RoleFrameAnimation::Style::Loop);
  Frame();  // 0.1 s: index 0
  auto frame = Frame(true);  // 0.2 s: 0.2 / 0.35 of three frames, index 1
  ASSERT_TRUE(frame);
  EXPECT_EQ(s->spriteName(), "run_1");
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "role_frame.png");
}

}  // namespace
}  // namespace orlith::testing
