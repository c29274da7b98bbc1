// tests/support/toolkit_pointer.h
#pragma once
// The widget toolkit's pointer fixtures share these: an event camera over a 64 x 32
// screen (orthographic, one world unit a pixel, so screen and world points agree) and
// a mouse stepped by frames.

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/toolkit/input/event_camera.h"

namespace orlith::test {

// Makes `go` the event camera; returns its camera.
inline engine::Camera* MakeEventCamera(engine::GameObject& go) {
  go.transform()->set_position({32, 16, -10});
  engine::Camera* camera = go.AddComponent<engine::Camera>().Get();
  camera->set_orthographic(true);
  camera->set_orthographicSize(16);
  go.AddComponent<toolkit::EventCamera>();
  return camera;
}

// Mouse moves and the left button, each followed by one frame of `dt`.
class PointerSteps {
 public:
  virtual ~PointerSteps() = default;

 protected:
  virtual void PointerFrame(float dt) = 0;
  void MouseTo(engine::Vector2 at, float dt = 0.1f) {
    engine::Input::MovePointer(at);
    PointerFrame(dt);
  }
  void MouseDown(engine::Vector2 at, float dt = 0.1f) {
    engine::Input::MovePointer(at);
    engine::Input::PressMouseButton(0);
    PointerFrame(dt);
  }
  void MouseUp(engine::Vector2 at, float dt = 0.1f) {
    engine::Input::MovePointer(at);
    engine::Input::ReleaseMouseButton(0);
    PointerFrame(dt);
  }
};

}  // namespace orlith::test
