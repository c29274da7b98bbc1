// platform/toolkit/current_input.h
#pragma once
// What the event camera is handling right now. Receivers of its messages (a scroll
// view following a drag, a drag-and-drop item) read the touch and the camera here
// while the message runs; between messages they keep the last values. Positions are
// screen pixels, origin bottom left. Main thread only.

#include <cstdint>

#include "platform/engine/camera.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"

namespace toolkit {

struct Touch {
  // -1 left, -2 right, -3 middle mouse button; 0 and up are touch fingers.
  int32_t id = -1;
  engine::Vector2 pos{};
  engine::Vector2 lastPos{};
  engine::Vector2 delta{};
  // Movement since the press: the drag threshold compares it.
  engine::Vector2 totalDelta{};
  engine::Ref<engine::GameObject> pressed;
  engine::Ref<engine::GameObject> current;
  engine::Ref<engine::GameObject> dragged;
  double pressTime = 0;
  int32_t clickCount = 0;
  bool dragStarted = false;
  // The camera the press was seen through: drags and the release are sent with it
  // as the current camera, wherever the pointer has gone since.
  engine::Ref<engine::Camera> pressedCamera;
  // When the last click was sent, and to what: a second click on the same object
  // soon after is a double click.
  double lastClickTime = -1e9;
  engine::Ref<engine::GameObject> lastClicked;
  // False once the touch moved past the click threshold since the press.
  bool clickAllowed = false;
};

struct LastHit {
  engine::Ref<engine::RayCollider> collider;
  engine::Vector3 point{};
};

struct CurrentInput {
  // The engine camera of the event camera that is sending; null when none.
  static engine::Camera* camera;
  static Touch* touch;
  static LastHit lastHit;
};

}  // namespace toolkit
