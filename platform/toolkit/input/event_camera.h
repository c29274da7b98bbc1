// platform/toolkit/input/event_camera.h
#pragma once
// EventCamera: the toolkit's pointer input, a component on an engine camera. Each
// frame (the Player's LateInput stage, so after the canvas event system) it reads
// the mouse and the touches from engine::Input, casts a ray through each pointer on
// the event cameras (highest camera depth first) and sends what happened to the
// object hit, by message name through SendMessage, which reaches disabled
// components too:
//   OnHover(bool)  OnPress(bool)  OnSelect(bool)  OnClick()  OnDoubleClick()
//   OnDragStart()  OnDrag(Vector2 delta)  OnDragEnd()  OnDrop(GameObject dragged)
//   OnScroll(float delta)  OnTooltip(bool)
// While a message runs, CurrentInput (current_input.h) holds the camera, the touch
// and the last hit. Every press and release also raises the global press
// notification (global_press.h).
//
// Hits: colliders of both kinds on layers in the camera's culling mask and the
// event mask; the one in the deepest panel wins, then the deepest widget (the
// collider object's own widget, else the deepest under it, else below every widget),
// then the nearest. A hit outside the clip region of a clipping panel above the
// collider is ignored. Thresholds are pixels of pointer movement since the press
// (docs/toolkit.md). A message handler that throws is logged and dispatch goes on.
// Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/value.h"
#include "platform/toolkit/current_input.h"

namespace toolkit {

enum class ControlScheme : int32_t { Mouse = 0, Touch = 1, Controller = 2 };

class EventCamera : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EventCamera, engine::ScriptBehaviour)

 public:
  // Seconds between two clicks on one object that make a double click (real time).
  static constexpr float kDoubleClickTime = 0.25f;

  EventCamera() = default;

  // Layers this camera sends events to (and'ed with the camera's culling mask).
  int32_t eventReceiverMask = -1;
  bool useMouse = true;
  bool useTouch = true;
  // Pixels the pointer must move after a press before a drag starts, and after
  // which the release is no click any more.
  float mouseDragThreshold = 4;
  float mouseClickThreshold = 10;
  float touchDragThreshold = 40;
  float touchClickThreshold = 40;
  // Seconds the mouse rests on an object before OnTooltip(true).
  float tooltipDelay = 1;
  // Ray length; 0 or less: from the near to the far clip plane.
  float rangeDistance = -1;

  // The engine camera on this object (null when there is none).
  engine::Camera* cachedCamera() const;

  // Enabled event cameras, highest camera depth first (then enable order).
  static std::vector<EventCamera*> list();
  // The first in list() whose masks take objects on `layer`.
  static EventCamera* FindCameraForLayer(int32_t layer);

  static engine::Camera* currentCamera() { return CurrentInput::camera; }
  static Touch* currentTouch() { return CurrentInput::touch; }
  static const LastHit& lastHit() { return CurrentInput::lastHit; }
  // The object the last Raycast hit (none when it hit nothing).
  static engine::GameObject* hoveredObject();
  static engine::GameObject* selectedObject();
  // Sends OnSelect(false) to the old object and OnSelect(true) to the new one.
  static void set_selectedObject(engine::GameObject* go);
  static bool isDragging();

  static ControlScheme currentScheme();
  // A change raises onSchemeChange.
  static void set_currentScheme(ControlScheme scheme);
  static engine::Event<>& onSchemeChange();
  // Raised in the input stage of the first frame that sees a new screen size.
  static engine::Event<>& onScreenResize();

  // Casts through a screen point (pixels, origin bottom-left) on every event camera
  // in order; on a hit fills the last hit and the current camera and returns true.
  static bool Raycast(engine::Vector2 screenPos);
  // Sends `message` to `go` with the current input as it stands; none does nothing.
  static void Notify(engine::GameObject* go, std::string_view message, const engine::Value& arg = {});

  // The frame's input; the LateInput hook calls it.
  static void ProcessFrame();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t enableOrder_ = 0;
};

}  // namespace toolkit
