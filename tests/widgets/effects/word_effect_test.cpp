// The word effect: its layouts through a fixed advance (16 at size 32), the labels
// a rebuild makes, the pass over the characters in frames, and what a dispose or
// a replay leaves behind; its layout drawn against a stored fixture.

#include "widgets/effects/word_effect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "tests/support/png_frame.h"

namespace orlith::testing {
namespace {

using engine::Ref;
using engine::Vector2;
using Style = WordEffect::EffectStyle;

const WordLayout::Advance kSixteen = [](char32_t) { return 16; };

void ExpectAt(const std::vector<Vector2>& got, const std::vector<Vector2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "character " << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "character " << i;
  }
}

TEST(WordLayouts, LinesCentreEachCharacterOnItsAdvance) {
  WordLayout layout;  // 24, Center, no limit
  Vector2 size;
  ExpectAt(layout.Horizontal(U"AB\nC", kSixteen, size), {{-6, 12}, {6, 12}, {12, 12}, {0, -12}});
  EXPECT_EQ(size, Vector2(24, 48));
  // A limit of 20 lets one letter of 12 a line: each later one opens a line.
  layout.width = 20;
  ExpectAt(layout.Horizontal(U"ABC", kSixteen, size), {{0, 24}, {0, 0}, {0, -24}});
  EXPECT_EQ(size, Vector2(12, 72));
  // NUL takes no room in a line.
  layout.width = 0;
  ExpectAt(layout.Horizontal(std::u32string(U"A\0B", 3), kSixteen, size), {{-6, 0}, {0, 0}, {6, 0}});
  ExpectAt(layout.Horizontal(U"", kSixteen, size), {{0, 0}});
  EXPECT_EQ(size, Vector2(0, 0));
}

TEST(WordLayouts, ColumnsRunDownFromLeftToRight) {
  WordLayout layout;
  Vector2 size;
  ExpectAt(layout.Vertical(U"AB\nC", size), {{-12, 12}, {-12, -12}, {-12, -24}, {12, 0}});
  EXPECT_EQ(size, Vector2(48, 48));
  layout.lineSpace = 4;
  ExpectAt(layout.Vertical(U"A\nB", size), {{-14, 0}, {-14, -12}, {14, 0}});
  EXPECT_EQ(size, Vector2(52, 24));
}

TEST(WordLayouts, EachPivotPlacesTheBlock) {
  // One letter of 12 x 24: its centre from the origin.
  const struct {
    toolkit::Pivot pivot;
    Vector2 at;
  } cases[] = {
      {toolkit::Pivot::TopLeft, {6, -12}},   {toolkit::Pivot::Top, {0, -12}},   {toolkit::Pivot::TopRight, {-6, -12}},
      {toolkit::Pivot::Left, {6, 0}},        {toolkit::Pivot::Center, {0, 0}},  {toolkit::Pivot::Right, {-6, 0}},
      {toolkit::Pivot::BottomLeft, {6, 12}}, {toolkit::Pivot::Bottom, {0, 12}}, {toolkit::Pivot::BottomRight, {-6, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pivot));
    WordLayout layout;
    layout.pivot = c.pivot;
    Vector2 size;
    ExpectAt(layout.Horizontal(U"A", kSixteen, size), {c.at});
  }
}

class WordEffects : public EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    font = engine::Font::GetBuiltin("Arial.ttf");
    ASSERT_TRUE(font);
  }
  WordEffect* Word(Style effect, const std::string& text) {
    Ref<engine::GameObject> go = engine::GameObject::Create("word");
    go->transform()->SetParent(panel->transform(), false);
    go->transform()->set_localPosition({32, 32, 0});
    WordEffect* w = go->AddComponent<WordEffect>().Get();
    w->font = font;
    w->effect = effect;
    w->text = text;
    w->Change();
    return w;
  }
  static int Live(const WordEffect* w) {
    int n = 0;
    for (const auto& l : w->texts) n += l ? 1 : 0;
    return n;
  }
  Ref<engine::Font> font;
};

TEST_F(WordEffects, NoEffectIsOneLabel) {
  WordEffect* w = Word(Style::None, "Hi there");
  ASSERT_EQ(w->texts.size(), 1u);
  toolkit::Label* l = w->texts[0].Get();
  EXPECT_EQ(l->gameObject()->name(), "text");
  EXPECT_EQ(l->overflowMethod(), toolkit::Label::Overflow::ResizeFreely);
  EXPECT_FALSE(l->supportEncoding());
  EXPECT_EQ(w->size, l->printedSize());
  EXPECT_GT(w->size.x, 0);
  w->set_MaxWidth(40);
  EXPECT_EQ(w->texts[0]->overflowMethod(), toolkit::Label::Overflow::ResizeHeight);
  w->set_Text("");
  EXPECT_TRUE(w->texts.empty());
  EXPECT_EQ(w->text, "");
}

TEST_F(WordEffects, EachCharacterIsALabel) {
  WordEffect* w = Word(Style::Upper, "A\xE4\xB8\xADz\nb");  // a three-byte character counts once
  ASSERT_EQ(w->texts.size(), 5u);
  EXPECT_EQ(Live(w), 4);
  EXPECT_FALSE(w->texts[3]);  // the newline
  toolkit::Label* l = w->texts[1].Get();
  EXPECT_EQ(l->gameObject()->name(), "word_1");
  EXPECT_EQ(l->text(), "\xE4\xB8\xAD");
  EXPECT_EQ(l->fontSize(), 32);
  EXPECT_EQ(l->overflowMethod(), toolkit::Label::Overflow::ShrinkContent);
  EXPECT_EQ(l->maxLineCount(), 1);
  EXPECT_EQ(l->width(), 24);
  // The same value rebuilds nothing.
  const Ref<toolkit::Label> first = w->texts[0];
  w->set_Text(w->text);
  w->set_FontSize(24);
  w->set_Effect(Style::Upper);
  EXPECT_EQ(w->texts[0], first);
  w->set_Color({1, 0, 0, 1});
  EXPECT_EQ(first->color(), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(w->texts[0], first);
  w->set_LineSpace(2);
  EXPECT_NE(w->texts[0], first);
}

TEST_F(WordEffects, ADisposeTakesOnlyItsLabels) {
  WordEffect* w = Word(Style::Fade, "abc");
  Ref<engine::GameObject> mine = engine::GameObject::Create("mine");
  mine->transform()->SetParent(w->transform(), false);
  std::vector<Ref<toolkit::Label>> labels = w->texts;
  w->Dispose();
  player.Step(0.1f);
  EXPECT_TRUE(mine.Live());
  EXPECT_EQ(mine->transform()->parent(), w->transform());
  for (auto& l : labels) EXPECT_FALSE(l.Live());
  EXPECT_EQ(w->size, Vector2(0, 0));
}

TEST_F(WordEffects, AReplayKeepsOneLiveTweenerALabel) {
  WordEffect* w = Word(Style::Right, "ab");
  w->rate = 0;
  w->Play();
  w->Play();
  for (auto& l : w->texts) {
    std::vector<Ref<toolkit::Tweener>> tweens;
    l->gameObject()->GetComponents(tweens);
    EXPECT_EQ(tweens.size(), 1u);
  }
  player.Step(0.05f);
  EXPECT_TRUE(w->texts[0]->GetComponent<toolkit::Tweener>()->enabled());  // the live one plays
}

TEST_F(WordEffects, ASleepOfZeroPlaysOnePass) {
  WordEffect* w = Word(Style::Amplification, "abc");
  w->sleep = 0;
  w->Play();
  int frames = 0;
  while (w->isPlay && frames < 100) {
    player.Step(1.0f / 60);
    ++frames;
  }
  EXPECT_FALSE(w->isPlay);
  EXPECT_EQ(w->playIndex, 3);
}

// Sleep 1, rate 0.1, five labels at 60 frames a second: the frames in which each
// label starts, twice round. A wait ends in the frame after the one that reaches
// it, so each 0.1 s step takes 7 frames and the pause 1.1 s takes 68.
TEST_F(WordEffects, ThePassRepeatsAfterItsSleep) {
  WordEffect* w = Word(Style::Fade, "abcde");
  w->Play();
  std::vector<int> starts;
  int index = 0, frame = 0;
  while (starts.size() < 6 && frame < 300) {
    player.Step(1.0f / 60);
    ++frame;
    if (w->playIndex != index) {
      if (w->playIndex > index) starts.push_back(frame);
      index = w->playIndex;
    }
  }
  ASSERT_EQ(starts.size(), 6u);
  EXPECT_EQ(starts, (std::vector<int>{7, 14, 21, 28, 35, 110}));
  EXPECT_EQ(w->texts[1]->color().a, 0);  // the fade restarts from alpha 0
}

TEST_F(WordEffects, TheLayoutDraws) {
  WordEffect* w = Word(Style::Upper, "AB\nC");
  w->set_FontSize(16);
  Frame();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::ExpectFrameMatchesPng(*frame, std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects" /
                                                  "word_layout.png");
}

}  // namespace
}  // namespace orlith::testing
