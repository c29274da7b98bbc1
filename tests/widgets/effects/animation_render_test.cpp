// The animation components' frames drawn through the rasteriser, compared pixel
// for pixel with stored 64 x 64 fixtures: a cooldown half run down over its
// sprite, and a sprite and a texture flip-book on their second frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "effects_fixture.h"
#include "tests/support/png_frame.h"
#include "widgets/effects/frame_animations.h"
#include "widgets/effects/sprite_timer.h"

namespace orlith {
namespace {

using testing::Record;

const std::filesystem::path kFixtures = std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects";

class AnimationRender : public testing::EffectsFixture {};

// A 32 x 32 sprite under its overlay at fill 0.5: the halved copy still covers
// the right half (the sweep runs clockwise from the top).
TEST_F(AnimationRender, ACooldownHalfRunDown) {
  auto* s = MakeSprite<toolkit::Sprite>({16, 16}, 32, 32, "all");
  NUISpriteTimer::Begin(s, 10, 4.8f);
  Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  EXPECT_NEAR(s->GetComponent<NUISpriteTimer>()->timer->fillAmount(), 0.5f, 1e-4);
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "sprite_timer_half.png");
}

// Left: the sprite flip-book on its second frame, the white quadrant, made
// pixel-perfect (4 x 4); right: the texture flip-book on its solid magenta 8 x 8
// texture.
TEST_F(AnimationRender, FlipBooksOnTheirSecondFrames) {
  atlas->set_spriteList({Record("f_1", 0, 0, 4, 4), Record("f_2", 4, 0, 4, 4), Record("f_3", 0, 4, 4, 4)});
  auto* sprite = MakeSprite<toolkit::Sprite>({8, 28}, 8, 8, "f_1");
  FrameAnimation* a = sprite->gameObject()->AddComponent<FrameAnimation>().Get();
  a->prefix = "f_";
  a->FPS = 10;
  a->style = FrameAnimation::Style::Loop;
  a->atlas = {atlas};
  a->Play();

  std::vector<engine::Ref<engine::Texture2D>> texs;
  for (engine::Color32 c : {engine::Color32(255, 255, 0, 255), engine::Color32(255, 0, 255, 255)}) {
    engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(8, 8, engine::TextureFormat::RGBA32, false);
    t->SetPixels32(std::vector<engine::Color32>(64, c));
    t->Apply();
    texs.push_back(t);
  }
  auto* tex = MakeWidget<toolkit::TextureWidget>(panel->transform(), {40, 28}, 8, 8);
  TextureAnimation* flip = tex->gameObject()->AddComponent<TextureAnimation>().Get();
  flip->Play(10, TextureAnimation::Style::Repeat, texs);

  Frame();
  Frame();
  auto frame = Frame(true);  // the third 0.1 s frame: both on their second pictures
  ASSERT_TRUE(frame);
  EXPECT_EQ(sprite->spriteName(), "f_2");
  EXPECT_EQ(tex->texture().Get(), texs[1].Get());
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "flip_books.png");
}

}  // namespace
}  // namespace orlith
