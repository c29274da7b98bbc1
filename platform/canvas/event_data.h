// platform/canvas/event_data.h
#pragma once
// What the event system hands to handlers: the raycast hit and the pointer's
// state. The press camera is the camera of the pressed graphic's canvas: none on
// an overlay canvas. Main thread only; the Refs are weak in effect, as every
// object may be destroyed between frames (test Live()).

#include <cstdint>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"

namespace canvas {

class Graphic;

struct RaycastResult {
  engine::Ref<engine::GameObject> gameObject;
  engine::Ref<engine::Camera> camera;  // none on an overlay canvas
  bool overlay = true;
  float cameraDepth = 0;
  int32_t sortingOrder = 0;
  int32_t depth = 0;
  engine::Vector2 screenPosition;
  bool isValid() const { return gameObject.Live(); }
};

struct BaseEventData {
  bool used = false;
  void Use() { used = true; }
};

enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData : BaseEventData {
  int32_t pointerId = -1;
  InputButton button = InputButton::Left;
  engine::Vector2 position;
  engine::Vector2 delta;
  engine::Vector2 scrollDelta;
  engine::Vector2 pressPosition;
  int32_t clickCount = 0;
  float clickTime = 0;  // unscaled time of the last press
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;

  engine::Ref<engine::GameObject> pointerEnter;     // under the pointer
  engine::Ref<engine::GameObject> pointerPress;     // took the press (down or click handler)
  engine::Ref<engine::GameObject> rawPointerPress;  // under the pointer at the press
  engine::Ref<engine::GameObject> lastPress;
  engine::Ref<engine::GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  engine::Camera* pressEventCamera() const { return pointerPressRaycast.camera.Get(); }
  engine::Camera* enterEventCamera() const { return pointerCurrentRaycast.camera.Get(); }
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
};

}  // namespace canvas
