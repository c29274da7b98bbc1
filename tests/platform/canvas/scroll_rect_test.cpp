#include "platform/canvas/scroll_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control_fixture.h"
#include "platform/canvas/scrollbar.h"

namespace canvas {
namespace {

using engine::Ref;
using engine::Vector2;
using Movement = ScrollRect::MovementType;

class ScrollRectTest : public testing::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    engine::Screen::SetSize(400, 400);
  }

  // A 100 x 100 view at the canvas's corner and a content of `size` under it, its
  // top at the view's top.
  ScrollRect* MakeScroll(Vector2 size, Movement movement) {
    RectTransform* view = Place(MakeRect("scroll", canvas->transform()), {0, 0}, {100, 100});
    view->gameObject()->AddComponent<Image>();
    content = Place(MakeRect("content", view), {0, 100 - size.y}, size);
    content->gameObject()->AddComponent<Image>();
    ScrollRect* s = view->gameObject()->AddComponent<ScrollRect>().Get();
    s->set_content(Ref<RectTransform>(content));
    s->set_horizontal(false);
    s->set_movementType(movement);
    s->set_inertia(false);
    s->onValueChanged().AddListener([this](Vector2 p) { reported.push_back(p); });
    Frame();
    return s;
  }
  float ContentY() const { return content->anchoredPosition().y; }

  RectTransform* content = nullptr;
  std::vector<Vector2> reported;
};

TEST_F(ScrollRectTest, DraggingPastTheEndByMovementType) {
  struct Case {
    Movement movement;
    float whileDragged;  // the content's bottom after a 250 px drag up (the end is 200 away)
    float afterRelease;
  };
  const float rubber = 200 + (1 - 1 / (50 * 0.55f / 100 + 1)) * 100;  // 50 past the end, damped
  const Case cases[] = {
      {Movement::Unrestricted, 50, 50},
      {Movement::Elastic, rubber - 200, 0},
      {Movement::Clamped, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.movement));
    ScrollRect* s = MakeScroll({100, 300}, c.movement);
    EXPECT_FLOAT_EQ(ContentY(), -200);
    MoveTo({50, 50});
    Press();
    MoveTo({50, 70});  // past the drag threshold: the drag begins here
    MoveTo({50, 320});
    EXPECT_NEAR(ContentY(), c.whileDragged, 1e-3f);
    Release();
    float last = ContentY();
    for (int i = 0; i < 120; ++i) {
      Frame(1.0f / 60);
      // An elastic return moves one way and never overshoots the end.
      EXPECT_LE(ContentY(), last + 1e-4f);
      EXPECT_GE(ContentY(), c.afterRelease - 1e-4f);
      last = ContentY();
    }
    EXPECT_NEAR(ContentY(), c.afterRelease, 1e-3f);
    EXPECT_EQ(s->velocity(), Vector2());
    s->gameObject()->DestroyImmediate();
    engine::Input::Reset();
  }
}

TEST_F(ScrollRectTest, InertiaDeceleratesByTheRatePerSecondAndStopsBelowOneUnit) {
  ScrollRect* s = MakeScroll({100, 1000}, Movement::Elastic);
  s->set_inertia(true);
  s->set_normalizedPosition({0, 0.5f});
  float start = ContentY();
  EXPECT_FLOAT_EQ(start, -450);
  s->set_velocity({0, 100});
  Frames(10, 0.1f);
  EXPECT_NEAR(s->velocity().y, 13.5f, 1e-3f);
  EXPECT_GT(ContentY(), start + 35);
  Frames(12, 0.1f);  // 2.2 s: still above 1 unit per second (1.22)
  EXPECT_GT(s->velocity().y, 1);
  Frame(0.1f);  // 2.3 s: below it, so it stops
  EXPECT_EQ(s->velocity().y, 0);
  float rest = ContentY();
  Frames(5, 0.1f);
  EXPECT_EQ(ContentY(), rest);

  // Rates outside 0..1 neither run away nor turn the glide into nonsense.
  s->set_decelerationRate(-2);
  s->set_velocity({0, 100});
  Frame(0.1f);
  EXPECT_EQ(s->velocity().y, 0);
  EXPECT_EQ(ContentY(), rest);
  s->set_decelerationRate(0.135f);

  // A drag carries its speed into the glide.
  MoveTo({50, 50});
  Press();
  MoveTo({50, 70});
  for (int i = 0; i < 5; ++i) MoveTo({50, 80.0f + 10 * i});
  Release();
  EXPECT_GT(s->velocity().y, 100);
  float released = ContentY();
  Frame();
  EXPECT_GT(ContentY(), released);
}

TEST_F(ScrollRectTest, TheWheelScrollsBySensitivityAndClampedStaysInBounds) {
  ScrollRect* s = MakeScroll({100, 300}, Movement::Clamped);
  s->set_scrollSensitivity(10);
  MoveTo({50, 50});
  engine::Input::Scroll({0, 5});  // up: already at the top
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), -200);
  engine::Input::Scroll({0, -5});  // down: the content moves up
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), -150);
  EXPECT_FLOAT_EQ(s->verticalNormalizedPosition(), 0.75f);
  for (int i = 0; i < 10; ++i) {
    engine::Input::Scroll({0, -5});
    Frame();
  }
  EXPECT_FLOAT_EQ(ContentY(), 0);
  s->set_scrollSensitivity(0);
  engine::Input::Scroll({0, 5});
  Frame();
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

TEST_F(ScrollRectTest, ScrollbarsFollowTheContentAndMoveIt) {
  ScrollRect* s = MakeScroll({100, 300}, Movement::Elastic);
  RectTransform* barRect = Place(MakeRect("bar", canvas->transform()), {120, 0}, {10, 100});
  Scrollbar* bar = barRect->gameObject()->AddComponent<Scrollbar>().Get();
  RectTransform* handle = MakeRect("handle", barRect);
  handle->set_sizeDelta({0, 0});
  bar->set_handleRect(Ref<RectTransform>(handle));
  bar->set_direction(Scrollbar::Direction::BottomToTop);
  int notified = 0;
  bar->onValueChanged().AddListener([&](float) { ++notified; });
  s->set_verticalScrollbar(Ref<Scrollbar>(bar));
  s->set_normalizedPosition({0, 0.5f});
  reported.clear();
  Frame();
  EXPECT_NEAR(bar->size(), 1.0f / 3, 1e-5f);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  EXPECT_EQ(notified, 0);  // the scroll rect sets the bar without notifying
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], Vector2(0, 0.5f));

  // The bar moved by hand moves the content; a still frame reports nothing.
  bar->set_value(0);
  EXPECT_EQ(notified, 1);
  EXPECT_FLOAT_EQ(ContentY(), 0);
  Frame();
  Frame();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1], Vector2(0, 0));

  // Unhooked, the bar no longer moves it.
  s->set_verticalScrollbar({});
  bar->set_value(1);
  EXPECT_FLOAT_EQ(ContentY(), 0);
  s->set_verticalScrollbar(Ref<Scrollbar>(bar));
  s->set_enabled(false);
  bar->set_value(0.5f);
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

TEST_F(ScrollRectTest, ContentUnderAScaledParentMovesByViewUnits) {
  RectTransform* view = Place(MakeRect("scroll", canvas->transform()), {0, 0}, {100, 100});
  RectTransform* holder = Place(MakeRect("holder", view), {0, 0}, {100, 100});
  holder->set_localScale({2, 2, 1});
  content = Place(MakeRect("content", holder), {0, -50}, {50, 100});  // 100 x 200 view units, top at the view's
  ScrollRect* s = view->gameObject()->AddComponent<ScrollRect>().Get();
  s->set_content(Ref<RectTransform>(content));
  s->set_movementType(Movement::Clamped);
  Frame();
  EXPECT_FLOAT_EQ(s->verticalNormalizedPosition(), 1);
  s->set_verticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(ContentY(), 0);  // up 100 view units: 50 in the holder's space
  EXPECT_FLOAT_EQ(s->verticalNormalizedPosition(), 0);
  // A content no wider than the view reads 0 and does not move sideways.
  s->set_horizontalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0);
  EXPECT_FLOAT_EQ(s->horizontalNormalizedPosition(), 0);
}

}  // namespace
}  // namespace canvas
