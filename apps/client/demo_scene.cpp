/*
 * Builds a root object with three cubes under it and leaves the rest to two script behaviours.
 * Each cube's Spinner turns it every frame, while the FrameLog on the root wakes every half
 * second, reads the cubes back through the root's child list and logs their y angles. The two
 * share nothing but the transform hierarchy. BuildDemoScene only sets things up; the frame loop
 * drives all that follows.
 */
#include "apps/client/demo_scene.h"

#include <fmt/format.h>

#include "platform/engine/application.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace client {

namespace {

// Turns its object about the y axis at a fixed rate.
class Spinner : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Spinner, ScriptBehaviour)

 public:
  float degreesPerSecond = 90;

 protected:
  void Update() override {
    // Scaling by the frame's delta keeps the rate independent of the frame rate: 90 degrees per
    // second over a 0.02 s frame turns 1.8 degrees.
    transform()->Rotate(engine::Vector3(0, degreesPerSecond * engine::Time::deltaTime(), 0));
  }
};

// Writes the frame log: a line at start, one every half second of scaled time with
// the spinners' angles, and the quit request at the end.
class FrameLog : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(FrameLog, ScriptBehaviour)

 public:
  float quitAfter = 0;

 protected:
  void Start() override {
    engine::Log::Info(fmt::format("demo: started at frame {}", engine::Time::frameCount()));
  }

  engine::Routine StartRoutine() override {
    for (int tick = 1;; ++tick) {
      co_await engine::Wait::Seconds(0.5f);
      std::string line = fmt::format("demo: frame {} time {:.2f}", engine::Time::frameCount(),
                                     engine::Time::time());
      engine::Transform* t = transform();
      for (int i = 0; i < t->childCount(); ++i) {
        engine::Transform* child = t->GetChild(i);
        line += fmt::format(" {}={:.1f}", child->gameObject()->name(), child->localEulerAngles().y);
      }
      engine::Log::Info(line);
      // Tested only after a tick's line is written, so the run ends on the first tick at or past
      // the limit: 1.2 ends at about 1.5 s.
      if (quitAfter > 0 && engine::Time::time() >= quitAfter) {
        engine::Log::Info("demo: done, quitting");
        engine::Application::Quit();
        co_return;
      }
    }
  }
};

ENGINE_DEFINE_TYPE(Spinner, "Demo.Spinner", "Demo")
ENGINE_DEFINE_TYPE(FrameLog, "Demo.FrameLog", "Demo")

}  // namespace

void BuildDemoScene(float quitAfterSeconds) {
  engine::Ref<engine::GameObject> root = engine::GameObject::Create("DemoRoot");
  auto log = root->AddComponent<FrameLog>();
  log->quitAfter = quitAfterSeconds;
  const float speeds[] = {45, 90, 180};
  for (int i = 0; i < 3; ++i) {
    engine::Ref<engine::GameObject> cube = engine::GameObject::Create(fmt::format("Cube{}", i));
    // FrameLog lists its own transform's children, so an unparented cube would spin but be missing
    // from the log.
    cube->transform()->SetParent(root->transform(), false);
    cube->transform()->set_localPosition(engine::Vector3(static_cast<float>(i) * 2, 0, 0));
    cube->AddComponent<Spinner>()->degreesPerSecond = speeds[i];
  }
}

}  // namespace client
