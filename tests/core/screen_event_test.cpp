#include "core/screen_event.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "core/main.h"
#include "core/ui_global_event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"

namespace orlith {
namespace {

using engine::DeviceOrientation;
using engine::Screen;
using engine::ScreenOrientation;

std::vector<std::string> gSeen;

struct Watcher {
  bool throwOnResize = false;
  void Resize() {
    engine::Vector4 e = ScreenEvent::safeEdge();
    gSeen.push_back("resize " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + " edge " +
                    std::to_string(e.x) + "," + std::to_string(e.w));
    if (throwOnResize) throw std::runtime_error("resize listener failed");
  }
  void Rotate(ScreenOrientation o) { gSeen.push_back("rotation " + std::to_string(static_cast<int>(o))); }
  void Device(DeviceOrientation o) { gSeen.push_back("device " + std::to_string(static_cast<int>(o))); }
  void Press(engine::Ref<engine::Object> o) { gSeen.push_back("press " + (o ? o->name() : std::string("none"))); }

  ScreenEvent::Resize resize() { return {this, &Watcher::Resize}; }
  ScreenEvent::Rotation rotate() { return {this, &Watcher::Rotate}; }
  ScreenEvent::DeviceRotation device() { return {this, &Watcher::Device}; }
  UIGlobalEvent::GlobalPointerDown press() { return {this, &Watcher::Press}; }
};

class GameStart : public Main {
  ENGINE_SCRIPT(GameStart, Main)
};
ENGINE_DEFINE_TYPE(GameStart, "Test.ScreenEvent.GameStart", "Test.CoreModule")

// Runs a hook after the per-frame updates: to subscribe later in a frame.
class Late : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Late, engine::ScriptBehaviour)
 public:
  std::function<void()> hook;

 protected:
  void LateUpdate() override {
    if (hook) std::exchange(hook, nullptr)();
  }
};
ENGINE_DEFINE_TYPE(Late, "Test.ScreenEvent.Late", "Test.CoreModule")

class ScreenEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    Screen::Reset();
    engine::Input::set_deviceOrientation(DeviceOrientation::Portrait);
    detail::ResetScreenEvent();
    detail::ResetUIGlobalEvent();
  }
  void TearDown() override {
    detail::ResetScreenEvent();
    detail::ResetUIGlobalEvent();
    Screen::Reset();
  }
  void Frame() { player.Step(0.02f); }
  static int Pollers() { return static_cast<int>(engine::FindObjectsOfType<ScreenEvent>().size()); }

  engine::Player player;
  engine::LogCapture log;
  Watcher w;
};

TEST_F(ScreenEventTest, ResizeFiresOncePerChangeWithTheSafeEdgeFirst) {
  ScreenEvent::AddOnResize(w.resize());
  Frame();
  EXPECT_TRUE(gSeen.empty());  // the size found at subscription is the baseline
  EXPECT_EQ(ScreenEvent::safeEdge(), engine::Vector4(0, 0, 0, 0));

  Screen::set_safeArea(engine::Rect(100, 0, 1000, 700));  // 100 px left, 20 px top
  Screen::SetSize(1200, 700);
  Screen::SetSize(1000, 800);  // two changes between frames: one notice
  Frame();
  Frame();
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0], "resize 1000x800 edge 0.100000,0.125000");
  engine::Vector4 e = ScreenEvent::safeEdge();
  EXPECT_EQ(e, engine::Vector4(0.1f, 0.0f, 0.0f, 0.125f));
}

TEST_F(ScreenEventTest, SizeBeforeScreenOrientationBeforeDevice) {
  ScreenEvent::AddOnDeviceRotation(w.device());
  ScreenEvent::AddOnRotation(w.rotate());
  ScreenEvent::AddOnResize(w.resize());
  EXPECT_EQ(ScreenEvent::lastScreenOrientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(ScreenEvent::lastDeviceOrientation(), DeviceOrientation::Portrait);
  engine::Input::set_deviceOrientation(DeviceOrientation::LandscapeRight);
  Screen::set_orientation(ScreenOrientation::Portrait);
  Screen::SetSize(720, 1280);
  Frame();
  EXPECT_EQ(gSeen, (std::vector<std::string>{"resize 720x1280 edge 0.000000,0.000000", "rotation 1", "device 4"}));
  EXPECT_EQ(ScreenEvent::lastScreenOrientation(), ScreenOrientation::Portrait);
  EXPECT_EQ(ScreenEvent::lastDeviceOrientation(), DeviceOrientation::LandscapeRight);
}

TEST_F(ScreenEventTest, PollerLivesWhileSomeoneListens) {
  // Only a device listener still gets a poller.
  ScreenEvent::AddOnDeviceRotation(w.device());
  ASSERT_NE(ScreenEvent::Instance(), nullptr);
  EXPECT_EQ(ScreenEvent::Instance()->gameObject()->name(), "ScreenEvent");  // no start-up component
  engine::Input::set_deviceOrientation(DeviceOrientation::FaceUp);
  Frame();
  EXPECT_EQ(gSeen, std::vector<std::string>{"device 5"});

  // The last listener goes: the poller goes within a frame.
  ScreenEvent::RemoveOnDeviceRotation(w.device());
  Frame();
  EXPECT_EQ(ScreenEvent::Instance(), nullptr);
  Frame();
  EXPECT_EQ(Pollers(), 0);

  // A listener added later in the frame in which the poller retired (its
  // destruction still pending) gets a poller of its own.
  ScreenEvent::AddOnResize(w.resize());
  ScreenEvent::RemoveOnResize(w.resize());
  engine::Ref<Late> late = engine::GameObject::Create("late")->AddComponent<Late>();
  late->hook = [&] {
    EXPECT_EQ(ScreenEvent::Instance(), nullptr);
    ScreenEvent::AddOnResize(w.resize());
  };
  Frame();  // the poller retires in its update, the listener comes after
  ASSERT_NE(ScreenEvent::Instance(), nullptr);
  Screen::SetSize(640, 480);
  Frame();
  EXPECT_EQ(gSeen.back(), "resize 640x480 edge 0.000000,0.000000");

  // A second poller is not the instance: it removes itself.
  engine::Ref<ScreenEvent> extra = engine::GameObject::Create("extra")->AddComponent<ScreenEvent>();
  Frame();
  Frame();
  EXPECT_FALSE(extra.Live());
  EXPECT_NE(ScreenEvent::Instance(), nullptr);
}

TEST_F(ScreenEventTest, PollerSitsOnTheStartUpObject) {
  engine::Ref<GameStart> main = engine::GameObject::Create("main")->AddComponent<GameStart>();
  ScreenEvent::AddOnRotation(w.rotate());
  ASSERT_NE(ScreenEvent::Instance(), nullptr);
  EXPECT_EQ(ScreenEvent::Instance()->gameObject(), main->gameObject());
  ScreenEvent::RemoveOnRotation(w.rotate());
  Frame();
  Frame();
  EXPECT_TRUE(main.Live());  // only the component went
  EXPECT_FALSE(main->GetComponent<ScreenEvent>().Live());
}

TEST_F(ScreenEventTest, AThrowingListenerEndsThatFramesPoll) {
  Watcher after;
  w.throwOnResize = true;
  ScreenEvent::AddOnResize(w.resize());
  ScreenEvent::AddOnResize(after.resize());
  ScreenEvent::AddOnRotation(w.rotate());
  Screen::SetSize(800, 600);
  Screen::set_orientation(ScreenOrientation::LandscapeRight);
  Frame();
  EXPECT_EQ(gSeen, std::vector<std::string>{"resize 800x600 edge 0.000000,0.000000"});
  EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
  gSeen.clear();
  Frame();  // the size was stored before the call: not again; the rotation now
  EXPECT_EQ(gSeen, std::vector<std::string>{"rotation 4"});
}

TEST_F(ScreenEventTest, DestroyedTargetsAreSkipped) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("gone");
  ScreenEvent::AddOnResize(ScreenEvent::Resize(go.Get(), [] { gSeen.push_back("gone"); }));
  ScreenEvent::AddOnResize(w.resize());
  engine::DestroyImmediate(go);
  Screen::SetSize(500, 500);
  Frame();
  EXPECT_EQ(gSeen, std::vector<std::string>{"resize 500x500 edge 0.000000,0.000000"});
}

TEST_F(ScreenEventTest, GlobalPointerDownOncePerFrame) {
  engine::Ref<engine::GameObject> button = engine::GameObject::Create("button");
  // Nobody listens: the frame is not used up, and a listener added in it hears the
  // next press, which comes through the engine's notification like the first.
  Frame();
  engine::Input::DispatchPointerDown(button);
  UIGlobalEvent::AddOnGlobalPointerDown(w.press());
  engine::Input::DispatchPointerDown(button);
  engine::Input::DispatchPointerDown(engine::Ref<engine::Object>());  // a second one in the frame
  UIGlobalEvent::OnGlobalPointerDown(engine::Ref<engine::Object>());  // and one straight to the hook
  EXPECT_EQ(gSeen, std::vector<std::string>{"press button"});
  Frame();
  engine::Input::DispatchPointerDown(engine::Ref<engine::Object>());  // through the engine's notification
  EXPECT_EQ(gSeen.back(), "press none");
  UIGlobalEvent::RemoveOnGlobalPointerDown(w.press());
  Frame();
  engine::Input::DispatchPointerDown(button);
  EXPECT_EQ(gSeen.size(), 2u);
}

}  // namespace
}  // namespace orlith
