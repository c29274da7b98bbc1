#include "platform/engine/input.h"

#include <gtest/gtest.h>

#include "platform/engine/screen.h"
#include "platform/engine/time.h"

namespace engine {
namespace {

class InputTest : public testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  // What a frame sees of one key: down, held, up.
  static std::tuple<bool, bool, bool> Key(KeyCode k) {
    return {Input::GetKeyDown(k), Input::GetKey(k), Input::GetKeyUp(k)};
  }
};

TEST_F(InputTest, KeyGoesDownIsHeldThenGoesUp) {
  using S = std::tuple<bool, bool, bool>;
  Input::PressKey(KeyCode::Escape);
  EXPECT_EQ(Key(KeyCode::Escape), S(false, false, false));  // waits for the frame
  Input::BeginFrame();
  EXPECT_EQ(Key(KeyCode::Escape), S(true, true, false));
  Input::BeginFrame();
  EXPECT_EQ(Key(KeyCode::Escape), S(false, true, false));
  Input::PressKey(KeyCode::Escape);  // already held: no second down
  Input::BeginFrame();
  EXPECT_EQ(Key(KeyCode::Escape), S(false, true, false));
  Input::ReleaseKey(KeyCode::Escape);
  Input::BeginFrame();
  EXPECT_EQ(Key(KeyCode::Escape), S(false, false, true));
  Input::BeginFrame();
  EXPECT_EQ(Key(KeyCode::Escape), S(false, false, false));

  // A tap between two frames is seen as both down and up in one frame.
  Input::PressKey(KeyCode::Space);
  Input::ReleaseKey(KeyCode::Space);
  Input::BeginFrame();
  EXPECT_EQ(Key(KeyCode::Space), S(true, false, true));

  // Mouse buttons are keys too; codes out of range are never pressed.
  Input::PressMouseButton(1);
  Input::PressMouseButton(9);
  Input::PressKey(static_cast<KeyCode>(100000));
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(9));
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(100000)));
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(-3)));
}

TEST_F(InputTest, PointerAndScrollAndTouches) {
  Input::MovePointer({10, 20});
  Input::Scroll({0, 1});
  Input::Scroll({0, 2});
  Input::AddTouch(7, {100, 100}, TouchPhase::Began);
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);

  Input::BeginFrame();  // nothing new: the finger rests, the scroll is spent
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  Input::AddTouch(7, {130, 90}, TouchPhase::Moved);
  Input::AddTouch(8, {5, 5}, TouchPhase::Began);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -10));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 8);

  Input::AddTouch(7, {130, 90}, TouchPhase::Ended);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 8);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

class Pressable : public Object {
  ENGINE_OBJECT(Pressable, Object)
};
ENGINE_DEFINE_TYPE(Pressable, "Test.Input.Pressable", "Test.Module")

// The engine passes every press on; thinning them to one per frame is the listener's
// business, so a press nobody hears leaves nothing behind.
TEST_F(InputTest, TypedTextIsSeenByTheNextFrameOnly) {
  Input::TypeText("ab");
  Input::TypeText("\xe4\xb8\xad\b");
  EXPECT_EQ(Input::inputString(), "");  // waits for the frame
  Input::BeginFrame();
  EXPECT_EQ(Input::inputString(), "ab\xe4\xb8\xad\b");
  Input::BeginFrame();
  EXPECT_EQ(Input::inputString(), "");
  Input::TypeText("x");
  Input::Reset();  // a new Player starts clean
  Input::BeginFrame();
  EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputTest, PointerDownReachesListenersForEveryPress) {
  auto& time = detail::MutableTime();
  const int32_t frameBefore = time.frameCount;
  Ref<Object> first = New<Pressable>(), second = New<Pressable>();

  time.frameCount = 40;
  Input::DispatchPointerDown(first);  // nobody listens
  std::vector<Object*> seen;
  int id = Input::pointerDown().Add([&](Ref<Object> o) { seen.push_back(o.Raw()); });
  Input::DispatchPointerDown(first);
  Input::DispatchPointerDown(second);  // same frame: passed on too
  time.frameCount = 41;
  Input::DispatchPointerDown(nullptr);
  Input::pointerDown().Remove(id);
  Input::DispatchPointerDown(second);

  EXPECT_EQ(seen, (std::vector<Object*>{first.Raw(), second.Raw(), nullptr}));
  time.frameCount = frameBefore;
}

TEST(Screen, SafeAreaFollowsTheScreenUntilSet) {
  Screen::Reset();
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  Screen::SetSize(2400, 1080);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 2400, 1080));
  Screen::set_safeArea(Rect(88, 0, 2224, 1080));
  Screen::SetSize(2400, 1000);
  EXPECT_EQ(Screen::safeArea(), Rect(88, 0, 2224, 1080));  // a set area stays
  Screen::ClearSafeArea();
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 2400, 1000));
  Screen::SetSize(0, -5);
  EXPECT_EQ(Screen::width(), 1);
  EXPECT_EQ(Screen::height(), 1);
  Screen::Reset();
}

}  // namespace
}  // namespace engine
