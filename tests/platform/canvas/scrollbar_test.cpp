#include "platform/canvas/scrollbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "control_fixture.h"

namespace canvas {
namespace {

using engine::Ref;
using engine::Vector2;
using Direction = Scrollbar::Direction;

// Counts the drags it is handed.
class DragCounter : public engine::Behaviour, public IBeginDragHandler, public IDragHandler {
  ENGINE_OBJECT(DragCounter, engine::Behaviour)

 public:
  DragCounter() = default;
  int begins = 0;
  void OnBeginDrag(PointerEventData&) override { ++begins; }
  void OnDrag(PointerEventData&) override {}
};
ENGINE_DEFINE_TYPE(DragCounter, "Tests.Scrollbar.DragCounter", "Tests")

class ScrollbarTest : public testing::ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    engine::EnsureRegistered<DragCounter>();
    bar = MakeControl<Scrollbar>("bar", {0, 0}, {100, 10});
    handle = MakeRect("handle", bar->transform());
    handle->set_sizeDelta({0, 0});
    handle->set_anchoredPosition({0, 0});
    handle->gameObject()->AddComponent<Image>();
    bar->set_handleRect(Ref<RectTransform>(handle));
    bar->set_size(0.2f);
    bar->onValueChanged().AddListener([this](float v) { values.push_back(v); });
    Frame();
  }
  Scrollbar* bar = nullptr;
  RectTransform* handle = nullptr;
  std::vector<float> values;
};

TEST_F(ScrollbarTest, TheHandleFollowsValueSizeAndDirection) {
  struct Case {
    Direction direction;
    Vector2 min, max;
  };
  const Case cases[] = {
      {Direction::LeftToRight, {0.2f, 0}, {0.4f, 1}},
      {Direction::RightToLeft, {0.6f, 0}, {0.8f, 1}},
      {Direction::BottomToTop, {0, 0.2f}, {1, 0.4f}},
      {Direction::TopToBottom, {0, 0.6f}, {1, 0.8f}},
  };
  bar->set_value(0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    bar->set_direction(c.direction);
    EXPECT_EQ(handle->anchorMin(), c.min);
    EXPECT_EQ(handle->anchorMax(), c.max);
  }
}

TEST_F(ScrollbarTest, ValuesClampSnapToStepsAndNotifyOnlyOnChange) {
  bar->set_value(0.3f);
  bar->set_value(0.3f);  // unchanged: no call
  bar->set_value(1.5f);
  bar->set_value(std::numeric_limits<float>::quiet_NaN());  // ignored
  EXPECT_EQ(bar->value(), 1.0f);
  bar->SetValueWithoutNotify(0.1f);
  EXPECT_EQ(bar->value(), 0.1f);
  EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.08f);  // the handle moves all the same
  bar->set_numberOfSteps(5);  // 0.1 snaps to 0
  bar->set_value(0.4f);       // to 0.5
  EXPECT_EQ(values, (std::vector<float>{0.3f, 1.0f, 0.0f, 0.5f}));
  bar->set_size(3);
  EXPECT_EQ(bar->size(), 1.0f);
}

TEST_F(ScrollbarTest, DraggingTheHandleMovesTheValueFromWhereItWasTaken) {
  MoveTo({15, 5});  // on the handle, 5 right of its centre
  Press();
  MoveTo({55, 5});  // no threshold for the bar: this moves it at once
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);  // the handle's left edge at 40 of the 80 it can travel
  MoveTo({300, 5});
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  Release();
  EXPECT_EQ(values, (std::vector<float>{0.5f, 1.0f}));

  // The bar's wish to skip the threshold ends with its press: a drag elsewhere
  // waits for the pointer to travel past it again.
  RectTransform* pad = Place(MakeRect("pad", canvas->transform()), {0, 100}, {50, 50});
  pad->gameObject()->AddComponent<Image>();
  DragCounter* counter = pad->gameObject()->AddComponent<DragCounter>().Get();
  Frame();
  MoveTo({10, 110});
  Press();
  MoveTo({15, 110});
  EXPECT_EQ(counter->begins, 0);
  MoveTo({30, 110});
  EXPECT_EQ(counter->begins, 1);
  Release();

  // Not interactable: no drag.
  bar->set_interactable(false);
  MoveTo({95, 5});
  Press();
  MoveTo({10, 5});
  Release();
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

}  // namespace
}  // namespace canvas
