// Frames of hit words and tips, pixel for pixel against stored fixtures: a hit word
// after its pop (red to yellow gradient, black outline, on white) and three tips stacked
// after their rise, each older one pushed above the newer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/core/asset_manager.h"
#include "game/effects/hit_words.h"
#include "platform/engine/font.h"
#include "tests/support/png_frame.h"
#include "tests/widgets/effects/effects_fixture.h"
#include "widgets/layout/mouse_event_forward.h"

namespace orlith::testing {
namespace {

using engine::Ref;

// Renders hit words and stacked tips on the effects fixture's panel and compares one captured
// frame per test with a stored image. Each test builds its objects, steps plain frames until the
// motion reaches the wanted stage, then captures the next frame. The tip stack's newest link and
// the main font are global state, so the fixture clears them around the tests.
const std::filesystem::path kFixtures(ORLITH_GAME_TEST_DATA);

class HitWordsRender : public EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    engine::EnsureRegistered<HitWordEffect, PopItemTip, MouseEventForward>();
    font = engine::Font::GetBuiltin("Arial.ttf");
    ASSERT_TRUE(font);
    PopItemTip::_Last = {};
  }
  // Both values outlive the test. A leftover newest tip would become the neighbour of the first
  // tip in the next test and change its stack.
  void TearDown() override {
    PopItemTip::_Last = {};
    AssetManager::set_mainFont({});
    EffectsFixture::TearDown();
  }
  Ref<engine::Font> font;
};

TEST_F(HitWordsRender, AHitWordAfterItsPop) {
  AssetManager::set_mainFont(font);
  MakeSprite<toolkit::Sprite>({0, 0}, 64, 64, "white");  // shows the outline
  Ref<engine::GameObject> unit = engine::GameObject::Create("unit");
  unit->transform()->SetParent(panel->transform(), false);
  // The word starts 70 plus one empty line's height above the unit, so y = -60 puts it at 10 plus
  // that height.
  unit->transform()->set_localPosition({32, -60, 0});
  ASSERT_TRUE(HitWordEffect::Begin(unit->transform(), "-25", engine::Color(1, 0, 0, 1), engine::Color(1, 1, 0, 1),
                                   5, 20));
  for (int i = 0; i < 4; ++i) Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "hit_word.png");
}

TEST_F(HitWordsRender, ThreeTipsStacked) {
  Ref<engine::GameObject> stack = engine::GameObject::Create("stack");
  stack->transform()->SetParent(panel->transform(), false);
  stack->transform()->set_localPosition({32, 14, 0});
  // Tips work in large units: the rise from -300 becomes 45 panel units at this scale, and the 224
  // of extra background width about 34.
  stack->transform()->set_localScale({0.15f, 0.15f, 1});
  for (const char* text : {"one", "two", "three"}) {
    Ref<engine::GameObject> go = engine::GameObject::Create("tip");
    // The object stays inactive until its background and label are assigned, because activation is
    // what links the tip into the stack.
    go->SetActive(false);
    go->transform()->SetParent(stack->transform(), false);
    toolkit::Sprite* bg = MakeWidget<toolkit::Sprite>(go->transform(), {0, 0}, 10, 10, 1, "bg");
    bg->set_pivot(toolkit::Pivot::Center);
    bg->transform()->set_localPosition({0, 0, 0});
    bg->set_atlas(atlas);
    // Among the three texts the second letter is a w in "two" alone, so the middle tip gets a
    // different background and the order can be seen in the image.
    bg->set_spriteName(text[1] == 'w' ? "white" : "left");
    bg->gameObject()->AddComponent<MouseEventForward>();
    toolkit::Label* lbl = MakeWidget<toolkit::Label>(go->transform(), {0, 0}, 10, 10, 2, "lbl");
    lbl->set_pivot(toolkit::Pivot::Center);
    lbl->transform()->set_localPosition({0, 0, 0});
    lbl->set_trueTypeFont(font);
    lbl->set_fontSize(40);
    lbl->set_overflowMethod(toolkit::Label::Overflow::ResizeFreely);
    lbl->set_color(engine::Color(0, 0, 0, 1));
    lbl->set_text(text);
    Ref<PopItemTip> tip = go->AddComponent<PopItemTip>();
    tip->mBg = Ref<toolkit::Sprite>(bg);
    tip->mLbl = Ref<toolkit::Label>(lbl);
    go->SetActive(true);
  }
  for (int i = 0; i < 10; ++i) Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, kFixtures / "pop_tips.png");
}

}  // namespace
}  // namespace orlith::testing
