/*
 * Steps a TypewriterEffect frame by frame and compares the text of its label after each step. The
 * effect shares an object with the label and writes a growing part of the full text into it, at
 * charsPerSecond and independent of the time scale. A frame in these tests lasts 0.1 seconds, so a
 * rate of 10 reveals one character per frame. When the text is complete, onFinished runs once and
 * the effect goes inactive.
 */
#include "platform/toolkit/controls/typewriter_effect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../toolkit_fixture.h"
#include "platform/engine/time.h"
#include "platform/toolkit/label.h"

namespace toolkit {
namespace {

class TypewriterTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    panel = MakePanel();
  }
  void TearDown() override {
    // The time scale is global and one test sets it to 0. Restoring it here also covers a test
    // that stops early on a failed assertion.
    engine::Time::set_timeScale(1);
    ToolkitFixture::TearDown();
  }

  // A label reading `text` with a typewriter of `cps` characters per second.
  TypewriterEffect* MakeTypewriter(const std::string& text, int32_t cps) {
    label = MakeWidget<Label>(panel->transform(), {0, 0}, 200, 30);
    label->set_trueTypeFont(engine::Font::GetBuiltin("Arial.ttf"));
    label->set_text(text);
    auto* t = label->gameObject()->AddComponent<TypewriterEffect>().Get();
    t->charsPerSecond = cps;
    return t;
  }

  Panel* panel = nullptr;
  Label* label = nullptr;
};

TEST_F(TypewriterTest, RevealsCharactersPerFrameAndMarkupComesWhole) {
  TypewriterEffect* t = MakeTypewriter("a[ff0000]bc[-]d", 10);
  std::vector<std::string> shown;
  int finished = 0;
  t->onFinished.Add([&] {
    ++finished;
    EXPECT_EQ(TypewriterEffect::current, t);
  });
  for (int i = 0; i < 6; ++i) {
    Frame();  // 0.1 s: one character
    shown.push_back(label->text());
  }
  // Markup costs no time: the second frame adds "[ff0000]" together with b, and the fourth adds
  // "[-]" together with d. The fourth frame also finishes the text, so the last two entries repeat
  // it.
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "a[ff0000]b", "a[ff0000]bc", "a[ff0000]bc[-]d",
                                             "a[ff0000]bc[-]d", "a[ff0000]bc[-]d"}));
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(t->isActive());
  EXPECT_EQ(TypewriterEffect::current, nullptr);
}

TEST_F(TypewriterTest, RealTimeDrivesItAndRatesAboveTheFrameRateRevealSeveral) {
  engine::Time::set_timeScale(0);
  TypewriterEffect* t = MakeTypewriter("\xe4\xb8\xad\xe6\x96\x87text", 25);  // two CJK, four ASCII
  Frame();  // 2.5 characters due
  // At 25 per second a frame is worth 2.5 characters, and two are shown. The remaining half is
  // carried over: the second frame reaches 5 and the third is capped at the text's 6. Counting is
  // by character, not by byte.
  EXPECT_EQ(label->text(), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(t->shownCount(), 2);
  Frame();
  EXPECT_EQ(label->text(), "\xe4\xb8\xad\xe6\x96\x87tex");
  Frame();
  EXPECT_EQ(label->text(), "\xe4\xb8\xad\xe6\x96\x87text");
  EXPECT_FALSE(t->isActive());
}

TEST_F(TypewriterTest, StartingOverWithANewTextAndFinishingEarly) {
  TypewriterEffect* t = MakeTypewriter("abcdef", 10);
  int finished = 0;
  t->onFinished.Add([&] { ++finished; });
  Frame();
  Frame();
  EXPECT_EQ(label->text(), "ab");
  // Starting over swaps in the new text and blanks the label at once, without waiting for a frame.
  t->ResetToBeginning("xyz");
  EXPECT_EQ(label->text(), "");
  Frame();
  EXPECT_EQ(label->text(), "x");
  t->Finish();
  EXPECT_EQ(label->text(), "xyz");
  EXPECT_EQ(finished, 1);
  t->Finish();  // not revealing any more
  Frame();
  EXPECT_EQ(finished, 1);
}

TEST_F(TypewriterTest, AZeroRateOrAnEmptyTextShowsAllAtOnce) {
  struct Case {
    const char* text;
    int32_t cps;
  };
  // A rate of zero or less shows everything within the first frame. The empty text must also
  // report its end, or a listener waiting for onFinished would hang.
  for (const Case& c : {Case{"hello", 0}, Case{"hello", -5}, Case{"", 10}}) {
    SCOPED_TRACE(c.cps);
    TypewriterEffect* t = MakeTypewriter(c.text, c.cps);
    int finished = 0;
    t->onFinished.Add([&] { ++finished; });
    Frame();
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t->isActive());
    label->gameObject()->DestroyImmediate();
  }
}

}  // namespace
}  // namespace toolkit
