/*
 * Checks how a progress bar and its scrollbar variant turn a set value or a touch into a stored
 * value, callbacks and foreground geometry. Each test builds its bar through MakeBar, then either
 * sets the value or moves the shared touch and calls the press and drag handlers by hand. The
 * inherited camera maps pixels one to one onto world units, so touch positions and widget edges
 * compare directly.
 */
#include "platform/toolkit/scroll/progress_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/engine/log.h"
#include "platform/toolkit/sprites.h"
#include "scroll_fixture.h"

namespace toolkit {
namespace {

using engine::Vector3;
using testing::QuadWidget;

class ProgressBarTest : public testing::ScrollFixture {
 protected:
  // A bar 40 x 10 whose background's bottom-left is at world (12, 10).
  template <class Bar = ProgressBar>
  Bar* MakeBar() {
    Panel* p = MakePanel("bars");
    background = MakeWidget(p->transform(), {12, 10}, 40, 10, 0, "bg");
    foreground = MakeWidget(p->transform(), {12, 10}, 40, 10, 1, "fg");
    // The bar sits on the background's own game object, and both widgets start with the same rect,
    // so a full bar spans x 12 to 52.
    Bar* bar = background->gameObject()->template AddComponent<Bar>().Get();
    bar->backgroundWidget = engine::Ref<Widget>(background);
    bar->foregroundWidget = engine::Ref<Widget>(foreground);
    return bar;
  }
  // Both stay null until MakeBar runs, and a second call would overwrite them.
  QuadWidget* background = nullptr;
  QuadWidget* foreground = nullptr;
};

TEST_F(ProgressBarTest, ValueIsClampedSteppedAndReportedOnlyOnChange) {
  ProgressBar* bar = MakeBar();
  std::vector<float> seen;
  bar->AddOnChange([&] {
    EXPECT_EQ(ProgressBar::current, bar);
    seen.push_back(bar->value());
  });
  struct Case {
    int steps;
    float set;
    float value;
  };
  // With n steps the value snaps to the nearest of n evenly spaced stops from 0 to 1: for 5 steps,
  // 0.3 * 4 = 1.2 rounds to 1, giving 0.25, while 0.4 * 4 = 1.6 rounds to 2, giving 0.5.
  // Neighbouring results differ, so each case adds one entry to seen.
  const Case cases[] = {{0, 0.3f, 0.3f}, {0, 2.0f, 1.0f}, {0, -1.0f, 0.0f}, {5, 0.3f, 0.25f}, {5, 0.4f, 0.5f}, {3, 0.2f, 0.0f}};
  for (const Case& c : cases) {
    bar->numberOfSteps = c.steps;
    bar->set_value(c.set);
    EXPECT_FLOAT_EQ(bar->value(), c.value) << c.steps << " steps, set " << c.set;
  }
  EXPECT_EQ(seen, (std::vector<float>{0.3f, 1.0f, 0.0f, 0.25f, 0.5f, 0.0f}));
  // NaN must leave the value alone and call nobody, or the count below would pass 6.
  bar->set_value(std::nanf(""));
  bar->set_value(0.1f);  // with 3 steps still 0: no change, no call
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(ProgressBar::current, nullptr);
}

TEST_F(ProgressBarTest, ChangeListRunsInOrderSurvivesThrowsAndRemovals) {
  engine::LogCapture log;
  ProgressBar* bar = MakeBar();
  std::vector<int> calls;
  int third = 0;
  bar->AddOnChange([&] { calls.push_back(1); });
  bar->AddOnChange([&] {
    calls.push_back(2);
    // third is captured by reference because its id is only assigned further down. Removing it
    // mid-run must skip callback 3, and the throw must not stop callback 4.
    bar->RemoveOnChange(third);
    throw std::runtime_error("change broke");
  });
  third = bar->AddOnChange([&] { calls.push_back(3); });
  bar->AddOnChange([&] { calls.push_back(4); });
  bar->set_value(0.5f);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "change broke"));
}

TEST_F(ProgressBarTest, ForegroundShowsTheValueAsFillOrSpan) {
  ProgressBar* bar = MakeBar();
  bar->set_value(0.25f);
  EXPECT_EQ(foreground->width(), 10);
  EXPECT_EQ(foreground->transform()->localPosition().x, 12);
  bar->fillDirection = ProgressBar::FillDirection::RightToLeft;
  // The value stays 0.25, so the new direction is applied by an explicit update: the right edge
  // holds at 52 and the left moves to 52 - 10 = 42.
  bar->ForceUpdate();
  EXPECT_EQ(foreground->width(), 10);
  EXPECT_FLOAT_EQ(foreground->localCorners()[0].x + foreground->transform()->localPosition().x, 42);

  // A filled sprite keeps its size and fills.
  auto* filled = foreground->gameObject()->AddComponent<TextureWidget>().Get();
  filled->set_type(BasicSprite::Type::Filled);
  bar->foregroundWidget = engine::Ref<Widget>(filled);
  bar->set_value(0.75f);
  EXPECT_FLOAT_EQ(filled->fillAmount(), 0.75f);
}

TEST_F(ProgressBarTest, ScrollbarPlacesItsThumbAlongTheRest) {
  Scrollbar* bar = MakeBar<Scrollbar>();
  bar->set_barSize(0.25f);  // thumb 10 of 40
  struct Case {
    float value;
    float left;
  };
  // The thumb travels 40 - 10 = 30, so 0.5 puts its left edge at 12 + 15 = 27.
  for (const Case c : {Case{0, 12}, Case{0.5f, 27}, Case{1, 42}}) {
    bar->set_value(c.value);
    EXPECT_EQ(foreground->width(), 10) << c.value;
    EXPECT_FLOAT_EQ(foreground->transform()->localPosition().x + foreground->localCorners()[0].x, c.left) << c.value;
  }
}

TEST_F(ProgressBarTest, PressAndDragSetTheValueUnderTheTouch) {
  ProgressBar* bar = MakeBar();
  auto thumbGo = engine::GameObject::Create("thumb");
  bar->thumb = engine::Ref<engine::Transform>(thumbGo->transform());
  int finished = 0;
  bar->onDragFinished = [&] { ++finished; };
  touch.pos = {22, 15};  // a quarter along the background
  bar->OnPress(true);
  EXPECT_FLOAT_EQ(bar->value(), 0.25f);
  EXPECT_NEAR(thumbGo->transform()->position().x, 22, 1e-4);
  touch.pos = {42, 15};
  bar->OnDrag({20, 0});
  EXPECT_FLOAT_EQ(bar->value(), 0.75f);
  // (100 - 12) / 40 = 2.2, clamped to 1.
  touch.pos = {100, 15};
  bar->OnDrag({58, 0});
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  bar->OnPress(false);
  EXPECT_EQ(finished, 1);
}

TEST_F(ProgressBarTest, ScrollbarThumbKeepsTheGrabPointUnderTheTouch) {
  Scrollbar* bar = MakeBar<Scrollbar>();
  bar->set_barSize(0.5f);  // thumb 20 of 40, travel 20
  bar->set_value(0);       // thumb over x 12..32
  touch.pos = {17, 15};    // grabbed 5 left of its centre
  bar->OnPress(true);
  EXPECT_FLOAT_EQ(bar->value(), 0);
  // The touch moves 10 of the 20 travel, hence 0.5; the thumb now covers x 22 to 42.
  touch.pos = {27, 15};
  bar->OnDrag({10, 0});
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  bar->OnPress(false);
  touch.pos = {50, 15};  // beside the thumb: it centres there (clamped)
  bar->OnPress(true);
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

}  // namespace
}  // namespace toolkit
