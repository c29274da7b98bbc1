/*
 * Once a frame the current system raycasts at the mouse position and runs the same hit through
 * three button records, then gives each touch a raycast and a record of its own. Mouse and touch
 * share the press, drag, release and enter/exit steps, which keep all their progress in the
 * PointerEventData passed in. A press fills in the pressed and dragged objects, drags may cancel
 * the press, and the release reads both and clears them, so the steps depend on running in that
 * order.
 */
#include "platform/canvas/event_system.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/canvas/event_handlers.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/input.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace canvas {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
namespace ev = ExecuteEvents;

ENGINE_DEFINE_TYPE(EventSystem, "Engine.EventSystems.EventSystem", "Engine.UIModule")

ENGINE_REFLECT(EventSystem) {
  r.StaticProperty("current", &EventSystem::current);
  r.Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject);
  r.Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject);
  r.Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject);
}

namespace {

// Enabled systems in the order they were enabled. The back one is current, so disabling it hands
// input back to the one enabled before it.
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> all;
  return all;
}


// One static hook serves every system. It looks up the current one each frame rather than
// capturing it, so enabling or disabling systems needs no change to the hook.
void EnsureHooked() {
  static engine::PlayerHook hook(engine::Player::Stage::Input, [] {
    if (EventSystem* s = EventSystem::current()) s->Process();
  });
  hook.Ensure();
}

Ref<GameObject> RefOf(GameObject* go) { return go ? Ref<GameObject>(go) : Ref<GameObject>(); }

// Self and ancestors, leaf first.
std::vector<GameObject*> Chain(GameObject* go) {
  std::vector<GameObject*> out;
  for (engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) out.push_back(t->gameObject());
  return out;
}

}  // namespace

EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selected_.Get() == go) return;
  BaseEventData data;
  if (selected_.Live()) ev::Execute<IDeselectHandler>(selected_.Get(), data, &IDeselectHandler::OnDeselect);
  // Switched between the two calls: OnDeselect still sees the old object as selected, and OnSelect
  // already sees the new one.
  selected_ = RefOf(go);
  if (go) ev::Execute<ISelectHandler>(go, data, &ISelectHandler::OnSelect);
}

// Only the parts of the two ancestor chains that differ get events. Moving from child B to child C
// of the same parent A exits B and enters C, while A hears nothing. A null `over` exits the whole
// old chain.
void EventSystem::EnterExit(PointerEventData& data, GameObject* over) {
  GameObject* old = data.pointerEnter.Live() ? data.pointerEnter.Get() : nullptr;
  if (old == over) return;
  std::vector<GameObject*> was = Chain(old), now = Chain(over);
  for (GameObject* g : was) {
    if (std::find(now.begin(), now.end(), g) == now.end()) {
      ev::Execute<IPointerExitHandler>(g, data, &IPointerExitHandler::OnPointerExit);
    }
  }
  // Set after the exits and before the enters, so exit handlers still read the object being left.
  data.pointerEnter = RefOf(over);
  for (GameObject* g : now) {
    if (std::find(was.begin(), was.end(), g) == was.end()) {
      ev::Execute<IPointerEnterHandler>(g, data, &IPointerEnterHandler::OnPointerEnter);
    }
  }
}

void EventSystem::PressPointer(PointerEventData& data, GameObject* over) {
  data.eligibleForClick = true;
  data.delta = {};
  data.dragging = false;
  data.used = false;
  data.useDragThreshold = true;  // a handler may turn it off for this press only
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;

  // A press selects what it lands on, and elsewhere deselects.
  GameObject* selectable = ev::GetEventHandler<ISelectHandler>(over);
  SetSelectedGameObject(selectable);

  // The selection has already changed when the down handlers run.
  GameObject* pressed = ev::ExecuteHierarchy<IPointerDownHandler>(over, data, &IPointerDownHandler::OnPointerDown);
  if (pressed) engine::Input::DispatchPointerDown(Ref<engine::Object>(pressed));
  // With no down handler the click handler is held instead, since the release compares the held
  // object with the click handler it finds.
  if (!pressed) pressed = ev::GetEventHandler<IPointerClickHandler>(over);

  float now = engine::Time::unscaledTime();
  // lastPress is written on release, so a press that a drag cancelled leaves it empty and the next
  // press counts as 1. Presses on one object at 1.0 s, 1.2 s and 1.6 s count 1, 2, 1, because the
  // last gap of 0.4 s is over the limit.
  if (pressed && pressed == data.lastPress.Get() && now - data.clickTime < kMultiClickTime) {
    ++data.clickCount;
  } else {
    data.clickCount = 1;
  }
  data.clickTime = now;
  data.pointerPress = RefOf(pressed);
  data.rawPointerPress = RefOf(over);
  // Found apart from the pressed object, so a button inside a draggable parent is pressed while
  // the parent is what may be dragged.
  data.pointerDrag = RefOf(ev::GetEventHandler<IDragHandler>(over));
  if (data.pointerDrag.Live()) {
    ev::Execute<IInitializePotentialDragHandler>(data.pointerDrag.Get(), data,
                                                 &IInitializePotentialDragHandler::OnInitializePotentialDrag);
  }
}

void EventSystem::ReleasePointer(PointerEventData& data, GameObject* over) {
  GameObject* pressed = data.pointerPress.Live() ? data.pointerPress.Get() : nullptr;
  if (pressed) ev::Execute<IPointerUpHandler>(pressed, data, &IPointerUpHandler::OnPointerUp);
  GameObject* clickHandler = ev::GetEventHandler<IPointerClickHandler>(over);
  // Read after the up handlers have run, and kept because the flag is needed again below for the
  // end of the drag.
  bool dragging = data.dragging && data.pointerDrag.Live();
  // The click handler is searched for afresh from what is under the pointer now, so releasing over
  // another child of the pressed object still clicks. A release that clicks sends no drop.
  if (pressed && pressed == clickHandler && data.eligibleForClick) {
    ev::Execute<IPointerClickHandler>(pressed, data, &IPointerClickHandler::OnPointerClick);
  } else if (dragging) {
    ev::ExecuteHierarchy<IDropHandler>(over, data, &IDropHandler::OnDrop);
  }
  data.eligibleForClick = false;
  data.lastPress = data.pointerPress;
  data.pointerPress = {};
  data.rawPointerPress = {};
  // The end of the drag comes after the click or drop, with the press already cleared but
  // `dragging` still true for the handler.
  if (dragging) ev::Execute<IEndDragHandler>(data.pointerDrag.Get(), data, &IEndDragHandler::OnEndDrag);
  data.dragging = false;
  data.pointerDrag = {};
}

void EventSystem::DragPointer(PointerEventData& data) {
  if (!data.pointerDrag.Live()) return;
  GameObject* drag = data.pointerDrag.Get();
  if (!data.dragging) {
    Vector2 moved = data.position - data.pressPosition;
    // Squared lengths avoid a root. With the threshold at 10, a move of (6, 8) gives 100 and does
    // not start the drag, while (8, 8) gives 128 and does.
    if (data.useDragThreshold && moved.sqrMagnitude() <= kDragThreshold * kDragThreshold) return;
    ev::Execute<IBeginDragHandler>(drag, data, &IBeginDragHandler::OnBeginDrag);
    data.dragging = true;
  }
  // A drag that has begun stays begun while the pointer rests; only the drag events pause.
  if (!data.IsPointerMoving()) return;
  // A drag that is not the pressed object ends that press: no click follows.
  if (data.pointerPress.Live() && data.pointerPress.Get() != drag) {
    ev::Execute<IPointerUpHandler>(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp);
    data.eligibleForClick = false;
    data.pointerPress = {};
    data.rawPointerPress = {};
  }
  ev::Execute<IDragHandler>(drag, data, &IDragHandler::OnDrag);
}

void EventSystem::Process() {
  engine::Vector3 mouse = engine::Input::mousePosition();
  Vector2 position(mouse.x, mouse.y);
  Vector2 delta = hasLast_ ? position - last_ : Vector2();
  last_ = position;
  hasLast_ = true;

  std::vector<RaycastResult> hits = GraphicRaycaster::RaycastAll(position);
  RaycastResult top = hits.empty() ? RaycastResult{} : hits.front();
  GameObject* over = top.gameObject.Live() ? top.gameObject.Get() : nullptr;

  // Each button keeps its own press and drag state, with ids -1, -2 and -3. Enter and exit run for
  // button 0 alone, so hovering is reported once and its record is the one that tells what the
  // pointer is over.
  for (int b = 0; b < 3; ++b) {
    PointerEventData& data = buttons_[static_cast<size_t>(b)];
    data.pointerId = -1 - b;
    data.button = static_cast<InputButton>(b);
    data.position = position;
    data.delta = delta;
    data.scrollDelta = engine::Input::mouseScrollDelta();
    data.pointerCurrentRaycast = top;
    if (b == 0) EnterExit(data, over);
    if (engine::Input::GetMouseButtonDown(b)) PressPointer(data, over);
    // Tested apart from the press, so a button that goes down and up within one frame gets both. A
    // release frame runs no drag step.
    if (engine::Input::GetMouseButtonUp(b)) {
      ReleasePointer(data, over);
    } else if (engine::Input::GetMouseButton(b)) {
      DragPointer(data);
    }
  }
  ProcessTouches();
  PointerEventData& left = buttons_[0];
  if (left.scrollDelta.sqrMagnitude() > 0) ev::ExecuteHierarchy<IScrollHandler>(over, left, &IScrollHandler::OnScroll);
  if (engine::Input::GetKeyDown(engine::KeyCode::Return) && selected_.Live()) {
    BaseEventData data;
    ev::Execute<ISubmitHandler>(selected_.Get(), data, &ISubmitHandler::OnSubmit);
  }
}

void EventSystem::ProcessTouches() {
  int32_t count = engine::Input::touchCount();
  for (int32_t i = 0; i < count; ++i) {
    engine::Touch touch = engine::Input::GetTouch(i);
    // Must be worked out before the lookup below, which inserts the finger. An unknown finger
    // counts as begun even if its Began phase was not seen.
    bool began = touch.phase == engine::TouchPhase::Began || !touches_.contains(touch.fingerId);
    PointerEventData& data = touches_[touch.fingerId];
    data.pointerId = touch.fingerId;
    data.position = touch.position;
    data.delta = began ? Vector2() : touch.deltaPosition;
    std::vector<RaycastResult> hits = GraphicRaycaster::RaycastAll(touch.position);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
    if (began) {
      EnterExit(data, over);
      PressPointer(data, over);
    }
    // Not an alternative to the press above: a touch that begins and ends in one frame is pressed
    // and released here.
    if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
      ReleasePointer(data, over);
      EnterExit(data, nullptr);
      // Erased last, because `data` refers to this map entry.
      touches_.erase(touch.fingerId);
    } else if (!began) {
      DragPointer(data);
    }
  }
}

void EventSystem::OnEnable() {
  Systems().push_back(this);
  EnsureHooked();
}

void EventSystem::OnDisable() { std::erase(Systems(), this); }

void EventSystem::ReleaseHeld() {
  selected_ = {};
  for (PointerEventData& d : buttons_) d = PointerEventData{};
  touches_.clear();
  Behaviour::ReleaseHeld();
}

}  // namespace canvas
