// Window stacking: sort order among the root's children, the visibility pass
// (covering, full-screen windows, the backdrop), the focus and its hooks, presses
// that close float windows, and the root's registration and camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_global_event.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ticks.h"
#include "tests/ui/win_support.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {
namespace {

using testing::RecWin;
using Level = Win::WinLevel;

// Opens recording windows under one root and checks their child order, active flags and focus
// after the passes that run on later steps. Open makes each window from a template directly, so no
// assets or loading are involved. Tests change something, step the environment, then look at the
// result. Ticks are driven by hand, which keeps deferred work in step with the test.
class WinStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of creation matters: the press test needs one object drawn below the root and one
    // drawn above it.
    under_ = engine::GameObject::Create("under");
    root_ = env_.MakeRoot();
    over_ = engine::GameObject::Create("over");
  }
  // The names of the root's children, bottom first.
  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (engine::Transform* c : root_->transform()->children()) out.push_back(c->name());
    return out;
  }
  RecWin* Open(const std::string& name, int32_t sortOrder = 0, Level level = Level::General) {
    auto tpl = env_.Template(name, level);
    // The sort order is set on the template, so the window already has it when it is created and
    // placed.
    tpl->GetComponent<Win>()->mSortOrder = sortOrder;
    Win::CreateWin(name, engine::Value(), tpl.Get());
    return engine::Cast<RecWin>(Win::Get(name, true));
  }
  void Press(engine::GameObject* go) {
    // Sends the press as the global event would, then steps so that the closing it causes has
    // happened on return.
    UIGlobalEvent::OnGlobalPointerDown(engine::Ref<engine::Object>(go));
    env_.Step();
  }

  // Declaration order matters: the scope refers to ticks_, and env_ is both built and destroyed
  // while the manual ticks are in place.
  engine::ManualTicks ticks_;
  engine::ScopedTickSource scope_{ticks_};
  testing::WinEnv env_;
  engine::Ref<engine::GameObject> under_, over_;
  WinRoot* root_ = nullptr;
};

// Opening, reopening or focusing puts a window on top of those with the same sort order, but not
// above a higher one. So C with 5 stays last while A, D and B each move up to just below it.
TEST_F(WinStackTest, WindowsStackBySortOrder) {
  Open("A");
  Open("B");
  Open("C", 5);
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B", "C"}));
  Win::Open("A", engine::Value());
  EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A", "C"}));
  Open("D");
  EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A", "D", "C"}));
  // A window below every other sort order goes to the bottom.
  Open("E", -1);
  EXPECT_EQ(Order().front(), "E");
  // Focus brings a window forward among those it may stand above.
  env_.Step();
  Win::set_Focus(Win::Get("B", false));
  EXPECT_EQ(Order(), (std::vector<std::string>{"E", "A", "D", "B", "C"}));
}

// The backdrop is a plain child of the root that moves to just below the highest general window.
// With A and B open it sits between them, and a float window on top does not draw it further up.
TEST_F(WinStackTest, TheBackdropStaysUnderTheTopGeneralWindow) {
  auto mask = engine::GameObject::Create("mask");
  mask->transform()->SetParent(root_->transform(), false);
  root_->maskLayer = engine::Ref<engine::Transform>(mask->transform());
  Open("A");
  EXPECT_EQ(Order(), (std::vector<std::string>{"mask", "A"})) << "above a first child that is no window";
  Open("B");
  env_.Step(2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "mask", "B"}));
  EXPECT_TRUE(mask->activeSelf());
  Open("F", 0, Level::Float);
  env_.Step(3);
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "mask", "B", "F"})) << "not under a float window";
  Win::CloseAll();
  env_.Step();
  EXPECT_FALSE(mask->activeSelf()) << "no window to stand under";
}

// A window is switched off when opaque windows above it cover it completely. The two windows have
// the same size, so the upper one hides the lower until it is moved or made see-through.
TEST_F(WinStackTest, OpaqueWindowsHideWhatTheyCover) {
  RecWin* lower = Open("lower");
  RecWin* upper = Open("upper");
  env_.Step(2);
  EXPECT_FALSE(lower->gameObject()->activeSelf()) << "fully covered";
  EXPECT_TRUE(upper->gameObject()->activeSelf());
  upper->transform()->set_localPosition({100, 0, 0});
  // The move is followed by an explicit request for a visibility pass, which runs in the next
  // step.
  Timer::CallLater(Win::CheckVisible());
  env_.Step();
  EXPECT_TRUE(lower->gameObject()->activeSelf()) << "sticks out once the upper one moves aside";
  upper->set_Opaque(false);
  upper->transform()->set_localPosition({0, 0, 0});
  env_.Step();
  EXPECT_TRUE(lower->gameObject()->activeSelf()) << "a see-through window covers nothing";

  struct Case {
    bool opaque;
    bool belowActive;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.opaque);
    RecWin* full = Open(c.opaque ? "full" : "glass", 0, Level::FullScreen);
    full->set_Opaque(c.opaque);
    full->transform()->set_localScale({0.1f, 0.1f, 1});  // size does not matter
    // Moved aside, and see-through since the step above, the upper window cannot hide the lower
    // one. The full-screen window alone decides both results, and it does so by its level, as its
    // scale is a tenth.
    upper->transform()->set_localPosition({100, 0, 0});
    env_.Step(2);
    EXPECT_TRUE(full->gameObject()->activeSelf());
    EXPECT_EQ(lower->gameObject()->activeSelf(), c.belowActive);
    EXPECT_EQ(upper->gameObject()->activeSelf(), c.belowActive);
    full->Close();
    env_.Step();
  }

  // A window without a layout rectangle has an empty one: it shows only above a
  // full-screen window's cover.
  auto plain = engine::GameObject::CreateTemplate("plain");
  plain->AddComponent<RecWin>();
  Win::CreateWin("plain", engine::Value(), plain.Get());
  env_.Step(2);
  EXPECT_FALSE(Win::Get("plain", false)->gameObject()->activeSelf());
}

// The pass remembers each place's window between passes: windows that swap places,
// one destroyed and another made in its place, and a window added to a child that
// had none are each seen for what they are at the next pass.
TEST_F(WinStackTest, EachPassSeesTheWindowsWhereTheyAreNow) {
  // Both start with sort order 0, so b, opened last, is on top and hides a.
  RecWin* a = Open("a");
  RecWin* b = Open("b");
  env_.Step(2);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_TRUE(b->gameObject()->activeSelf());
  a->set_SortOrder(1);  // a goes on top and covers b
  env_.Step();
  EXPECT_EQ(Order(), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_FALSE(b->gameObject()->activeSelf());

  // No caching means that closing destroys the window, so c, with the same sort order, takes its
  // place as the second child.
  a->set_CacheTime(0);
  a->Close();  // destroyed on close
  env_.Step();
  RecWin* c = Open("c", 1);
  env_.Step(2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(c->gameObject()->activeSelf());
  EXPECT_FALSE(b->gameObject()->activeSelf()) << "covered by the window now in a's place";
  EXPECT_EQ(Win::Focus(), c);

  // A child of the root without a window, then given one on top: it covers the rest.
  auto late = engine::GameObject::Create("late");
  late->AddComponent<canvas::RectTransform>()->set_sizeDelta({320, 180});
  late->transform()->SetParent(root_->transform(), false);
  // This pass has to run while the child has no window, so that the pass after the component is
  // added meets a place it already knows as empty.
  Timer::CallLater(Win::CheckVisible());
  env_.Step();
  Win* w = late->AddComponent<Win>().Get();
  // This window did not go through CreateWin, so its state is set by hand to make it count as
  // open.
  w->mState = Win::WinState::Opened;
  Timer::CallLater(Win::CheckVisible());
  env_.Step();
  EXPECT_FALSE(c->gameObject()->activeSelf()) << "covered by the window added in place";
  EXPECT_EQ(Win::Focus(), w);
  w->mState = Win::WinState::Closed;
}

// Focus follows the highest open window: opening B takes it from A, and closing B gives it back.
TEST_F(WinStackTest, TheFocusGoesToTheTopLiveWindow) {
  Open("A");
  env_.Step();
  // Drops the notes from opening A, so that those read next start with B.
  env_.TakeNotes();
  Open("B");
  env_.Step();
  std::vector<std::string> notes = env_.TakeNotes();
  const auto blur = std::find(notes.begin(), notes.end(), "A blur");
  const auto focus = std::find(notes.begin(), notes.end(), "B focus");
  ASSERT_NE(blur, notes.end());
  ASSERT_NE(focus, notes.end());
  EXPECT_LT(blur, focus) << "the old focus hears first";
  EXPECT_TRUE(Win::Get("B", false)->IsFocus());
  Win::Close("B");
  env_.Step();
  EXPECT_TRUE(Win::Get("A", false)->IsFocus());
  // The closing window gets its close and dispose before its blur, and A gains the focus last.
  EXPECT_EQ(env_.TakeNotes(), (std::vector<std::string>{"B close", "B dispose", "B blur", "A focus"}));
}

// The stack is low, general, high from the bottom. A press closes the float windows above the
// window it lands in and leaves those below. So a press in the general window closes high and
// keeps low, while one in high closes neither.
TEST_F(WinStackTest, PressesCloseTheFloatWindowsAboveThem) {
  struct Case {
    const char* where;
    bool lowClosed, highClosed;
  };
  const Case cases[] = {
      {"inside", false, true},  // a press inside the general window
      {"under", true, true},    // outside the root, drawn below it
      {"over", false, false},   // drawn above every window
      {"float", false, false},  // inside the top float window itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    RecWin* low = Open("low", 0, Level::Float);
    RecWin* general = Open("general");
    RecWin* high = Open("high", 0, Level::Float);
    env_.Step(2);
    // Checked first so that the last check of the loop shows a change.
    ASSERT_FALSE(Win::NoFloat());
    auto child = engine::GameObject::Create("button");
    child->transform()->SetParent((std::string(c.where) == "float" ? high : general)->transform(), false);
    std::string where = c.where;
    Press(where == "under" ? under_.Get() : where == "over" ? over_.Get() : child.Get());
    EXPECT_EQ(!low->IsOpen(), c.lowClosed);
    EXPECT_EQ(!high->IsOpen(), c.highClosed);
    // Destroyed rather than closed, so that the next case can open the same names afresh.
    for (RecWin* w : {low, general, high}) engine::DestroyImmediate(w->gameObject());
    env_.Step();
    EXPECT_TRUE(Win::NoFloat()) << "no float window left: the press handler is off";
  }
}

// The first root stays registered and the second component is removed with a log line. Once the
// first is destroyed, the same object can take a new root component and becomes the root.
TEST_F(WinStackTest, ASecondRootIsRefusedUntilTheFirstIsGone) {
  auto second = engine::GameObject::Create("second");
  engine::Ref<WinRoot> refused = second->AddComponent<WinRoot>();
  env_.Step();
  EXPECT_TRUE(env_.Logged("WinRoot duplicate"));
  EXPECT_FALSE(refused.Live());
  EXPECT_TRUE(second.Live()) << "only the component goes";
  EXPECT_EQ(Win::Root(), root_);
  engine::DestroyImmediate(root_->gameObject());
  EXPECT_EQ(Win::Root(), nullptr);
  engine::Ref<WinRoot> next = second->AddComponent<WinRoot>();
  env_.Step();
  EXPECT_EQ(Win::Root(), next.Get());
}

TEST_F(WinStackTest, TheRootGivesItsCanvasACameraThatSeesItsLayer) {
  // The fixture's root has to go first, or the roots made below would be refused as duplicates.
  engine::DestroyImmediate(root_->gameObject());
  const int32_t layer = 5;
  struct Case {
    int32_t mainMask, otherMask;
    const char* chosen;
  };
  // Layer 5 is bit 32 of the mask, and a mask of 1 shows layer 0 alone. The main camera is
  // preferred when it sees the layer, another camera is taken when just that one does, and the
  // main camera is the fallback when neither does.
  const Case cases[] = {
      {1 << layer, 1 << layer, "main"},
      {1, 1 << layer, "other"},
      {1, 1, "main"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen + std::to_string(c.mainMask));
    auto main = engine::GameObject::Create("main");
    main->set_tag(std::string(engine::Camera::kMainCameraTag));
    main->AddComponent<engine::Camera>()->set_cullingMask(c.mainMask);
    auto other = engine::GameObject::Create("other");
    other->AddComponent<engine::Camera>()->set_cullingMask(c.otherMask);
    auto go = engine::GameObject::Create("root");
    go->set_layer(layer);
    auto canvas = go->AddComponent<canvas::Canvas>();
    canvas->set_renderMode(canvas::RenderMode::ScreenSpaceCamera);
    // Added last, when the layer, the canvas mode and both cameras it chooses from are in place.
    go->AddComponent<WinRoot>();
    env_.Step();
    ASSERT_TRUE(canvas->worldCamera());
    EXPECT_EQ(canvas->worldCamera()->gameObject()->name(), c.chosen);
    for (auto* o : {main.Get(), other.Get(), go.Get()}) engine::DestroyImmediate(o);
  }
}

}  // namespace
}  // namespace orlith
