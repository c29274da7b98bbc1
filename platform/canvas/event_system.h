// platform/canvas/event_system.h
#pragma once
// EventSystem: turns the pointer into canvas events once a frame, in the Player's
// Input stage (after engine::Input has taken the frame's input). The pointer is
// the mouse: its position, buttons 0-2 and scroll, as engine::Input reads them
// (tests inject them there). Each frame, topmost hit first (GraphicRaycaster):
//
//   enter / exit   objects the pointer came over or left, leaf first
//   down           a press goes to the first down handler up the hierarchy (else
//                  the press is held by the first click handler); it selects that
//                  object's select handler, or deselects when there is none;
//                  presses on one object within kMultiClickTime unscaled seconds
//                  count clicks up; every delivered down calls
//                  engine::Input::DispatchPointerDown
//   potential drag, then begin drag once the pointer moved past kDragThreshold
//                  pixels from the press, drag while it moves, end drag on release
//   up, click      up to the pressed object; click when released over it
//   drop           to the first drop handler under a released drag
//   scroll         to the first scroll handler under the pointer
//   submit         Return sends submit to the selected object
//
// Each touch is a pointer of its own (pointerId = fingerId) that presses when it
// begins (entering what it lands on), drags while it lasts and releases when it
// ends or is cancelled (then exits).
//
// The current event system is the one enabled last. Main thread only.

#include <array>
#include <map>

#include "platform/canvas/event_data.h"
#include "platform/engine/behaviour.h"

namespace canvas {

class EventSystem : public engine::Behaviour {
  ENGINE_OBJECT(EventSystem, engine::Behaviour)

 public:
  static constexpr float kMultiClickTime = 0.3f;
  static constexpr float kDragThreshold = 10.0f;

  EventSystem() = default;

  static EventSystem* current();

  engine::GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  // Deselect to the old, select to the new (nothing when unchanged).
  void SetSelectedGameObject(engine::GameObject* go);
  // The last frame's pointer state of a button.
  const PointerEventData& pointer(InputButton button) const {
    return buttons_[static_cast<size_t>(button)];
  }
  // Whether the pointer is over a canvas graphic.
  bool IsPointerOverGameObject() const { return buttons_[0].pointerEnter.Live(); }

  // One frame of input; the Input-stage hook calls it.
  void Process();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void PressPointer(PointerEventData& data, engine::GameObject* over);
  void ReleasePointer(PointerEventData& data, engine::GameObject* over);
  void DragPointer(PointerEventData& data);
  void EnterExit(PointerEventData& data, engine::GameObject* over);

  void ProcessTouches();

  std::array<PointerEventData, 3> buttons_;
  std::map<int32_t, PointerEventData> touches_;
  engine::Ref<engine::GameObject> selected_;
  engine::Vector2 last_;
  bool hasLast_ = false;
};

}  // namespace canvas
