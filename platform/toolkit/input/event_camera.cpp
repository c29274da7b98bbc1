// platform/toolkit/input/event_camera.cpp
#include "platform/toolkit/input/event_camera.h"

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <map>
#include <memory>

#include "platform/engine/collider.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/global_press.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Turns each frame's mouse and finger input into messages on the objects under the pointer.
// ProcessFrame, run by a player hook, picks fingers or mouse; both cast a ray through the cameras
// from the top one down, fill a Touch and pass it to ProcessTouch, which sends press, drag, drop
// and click messages through Notify. Raycast leaves its result in the shared state and in
// CurrentInput, so the camera is cleared before a cast and read after it. Handlers may destroy
// objects, so references are tested again between messages.
ENGINE_DEFINE_TYPE(EventCamera, "Toolkit.EventCamera", "Toolkit")

ENGINE_REFLECT(EventCamera) {
  r.Field("eventReceiverMask", &EventCamera::eventReceiverMask);
  r.Field("useMouse", &EventCamera::useMouse);
  r.Field("useTouch", &EventCamera::useTouch);
  r.Field("mouseDragThreshold", &EventCamera::mouseDragThreshold);
  r.Field("mouseClickThreshold", &EventCamera::mouseClickThreshold);
  r.Field("touchDragThreshold", &EventCamera::touchDragThreshold);
  r.Field("touchClickThreshold", &EventCamera::touchClickThreshold);
  r.Field("tooltipDelay", &EventCamera::tooltipDelay);
  r.Field("rangeDistance", &EventCamera::rangeDistance);
}

namespace {

struct State {
  std::vector<EventCamera*> cameras;
  uint64_t nextEnableOrder = 1;
  // Mouse buttons 0..2 as touches -1..-3; fingers by id (map nodes stay put, so
  // CurrentInput::touch may point at one while messages run).
  std::array<Touch, 3> mouse{};
  std::map<int32_t, Touch> fingers;
  Ref<GameObject> hovered;   // under the pointer at the last Raycast
  Ref<GameObject> mouseOver;  // what OnHover(true) went to
  Ref<GameObject> selected;
  Ref<GameObject> tooltip;   // what OnTooltip(true) went to
  Vector2 lastMouse{};
  bool mouseSeen = false;
  bool buttonsHeld = false;
  double mouseRestSince = 0;
  ControlScheme scheme = ControlScheme::Mouse;
  int32_t screenWidth = -1, screenHeight = -1;
  engine::Event<> schemeChange;
  engine::Event<> screenResize;
};

State& S() {
  static State state;
  return state;
}


void EnsureHooked() {
  static engine::PlayerHook hook(engine::Player::Stage::LateInput, [] { EventCamera::ProcessFrame(); });
  if (!hook.Ensure()) return;
  // A new Player starts with fresh pointer state: objects of the last one are gone.
  State& s = S();
  // The camera list and the event subscribers are not reset: OnEnable adds its camera before it
  // calls this function, and clearing the list would lose it.
  s.mouse = {};
  s.fingers.clear();
  s.hovered = s.mouseOver = s.selected = s.tooltip = {};
  s.lastMouse = {};
  s.mouseSeen = false;
  s.buttonsHeld = false;
  s.mouseRestSince = 0;
  s.scheme = ControlScheme::Mouse;
  s.screenWidth = s.screenHeight = -1;
  CurrentInput::touch = nullptr;
  CurrentInput::camera = nullptr;
  CurrentInput::lastHit = {};
}

// Logs a handler's failure as the frame loop would; what is not a C++ error (a
// script runtime unwinding) goes on to its catcher.
void LogFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void RaiseLogged(const engine::Event<>& event) { event.RaiseEach(LogFailure); }

double Now() { return engine::Time::unscaledTime(); }

// Gives null for a destroyed object, so callers can compare and test plain pointers.
GameObject* Live(const Ref<GameObject>& r) { return r.Live() ? r.Get() : nullptr; }

// Inside the clip region of every clipping panel above `go`.
bool InsideClips(const GameObject& go, Vector3 world) {
  for (Panel* p = Panel::Find(go.transform()); p;) {
    if (p->clipping() != Clipping::None) {
      const Vector3 local = p->transform()->InverseTransformPoint(world);
      const engine::Vector4 r = p->finalClipRegion();
      // The region is a centre and a size: (10, 20, 200, 100) accepts x from -90 to 110 and y from
      // -30 to 70, edges included.
      const float hw = std::abs(r.z) * 0.5f, hh = std::abs(r.w) * 0.5f;
      if (local.x < r.x - hw || local.x > r.x + hw || local.y < r.y - hh || local.y > r.y + hh) return false;
    }
    // The search goes on above this panel, so a point must lie inside each clipping region up to
    // the root.
    engine::Transform* up = p->transform()->parent();
    p = up ? Panel::Find(up) : nullptr;
  }
  return true;
}

struct Ranked {
  int32_t panelDepth;
  int32_t widgetDepth;
  engine::RaycastHit hit;
};

// Ranks a hit object by its own widget, or by the highest enabled widget below it when it has
// none: children at 3, 5 and a disabled 7 give 5. With no widget at all it sorts last in its
// panel.
int32_t WidgetDepthOf(const GameObject& go) {
  if (Ref<Widget> w = go.GetComponent<Widget>(); w.Live()) return w->depth();
  std::vector<Ref<Widget>> under;
  go.GetComponentsInChildren(false, under);
  int32_t best = INT_MIN;
  for (const Ref<Widget>& w : under) {
    if (w.Live() && w->enabled()) best = std::max(best, w->depth());
  }
  return best;
}

bool RaycastOn(EventCamera& ec, Vector2 screenPos, engine::RaycastHit& out) {
  engine::Camera* cam = ec.cachedCamera();
  if (!cam || !cam->isActiveAndEnabled()) return false;
  const Vector3 vp = cam->ScreenToViewportPoint({screenPos.x, screenPos.y, 0});
  if (!(vp.x >= 0 && vp.x <= 1 && vp.y >= 0 && vp.y <= 1)) return false;
  const engine::Ray ray = cam->ScreenPointToRay({screenPos.x, screenPos.y, 0});
  // A rangeDistance of 0 or less means the camera's clip span: planes at 0.3 and 1000 give 999.7.
  const float range = ec.rangeDistance > 0 ? ec.rangeDistance : cam->farClipPlane() - cam->nearClipPlane();
  std::vector<engine::RaycastHit> hits;
  engine::RayCollider::RaycastAll(ray, range, cam->cullingMask() & ec.eventReceiverMask, hits);
  std::vector<Ranked> ranked;
  for (const engine::RaycastHit& h : hits) {
    if (!h.collider.Live()) continue;
    GameObject* go = h.collider->gameObject();
    if (!go || !InsideClips(*go, h.point)) continue;
    const Panel* panel = Panel::Find(go->transform());
    ranked.push_back({panel ? panel->depth() : INT_MIN, WidgetDepthOf(*go), h});
  }
  if (ranked.empty()) return false;
  // Nearest first already; the stable sort keeps that order among equal depths.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    // Panel depth decides before widget depth and distance: a hit at panel 2, widget 0 beats a
    // nearer one at panel 1, widget 9. Objects without a panel carry INT_MIN and come last.
    if (a.panelDepth != b.panelDepth) return a.panelDepth > b.panelDepth;
    return a.widgetDepth > b.widgetDepth;
  });
  out = ranked.front().hit;
  return true;
}

// The camera sends with: the one the press went through, else the top one.
void UseCameraOf(const Touch& t) {
  if (t.pressedCamera.Live()) {
    CurrentInput::camera = t.pressedCamera.Get();
  } else if (!CurrentInput::camera) {
    // The ray hit nothing, so the top camera stands in; without it MoveByScreenDelta would take a
    // pixel for a world unit.
    std::vector<EventCamera*> all = EventCamera::list();
    CurrentInput::camera = all.empty() ? nullptr : all.front()->cachedCamera();
  }
}

struct Thresholds {
  float drag;
  float click;
};

// Runs one touch for one frame: a press or a movement, then a release if there is one, so a press
// and release in the same frame both get through. The caller has already set pos, delta and
// current, and CurrentInput::camera from its ray.
void ProcessTouch(Touch& t, bool pressed, bool released, Thresholds th) {
  State& s = S();
  CurrentInput::touch = &t;
  if (pressed) {
    t.pressed = t.current;
    t.dragged = t.current;
    t.dragStarted = false;
    t.totalDelta = Vector2::zero;
    t.pressTime = Now();
    t.clickAllowed = true;
    // Emptied first, or UseCameraOf would pick the camera of an earlier press; after it the field
    // holds the camera under this press.
    t.pressedCamera = {};
    UseCameraOf(t);
    t.pressedCamera = Ref<engine::Camera>(CurrentInput::camera);
    GameObject* go = Live(t.pressed);
    RaiseGlobalPress(go, true);
    EventCamera::Notify(go, "OnPress", true);
    // A press on nothing passes null and so clears the selection.
    if (Live(s.selected) != Live(t.pressed)) EventCamera::set_selectedObject(Live(t.pressed));
  } else if ((t.pressed.Live() || t.dragStarted) && (t.delta.x != 0 || t.delta.y != 0)) {
    // A drag goes on while what it drags lives, even when the pressed object (the
    // original of a drag copy) is gone.
    UseCameraOf(t);
    t.totalDelta += t.delta;
    const float moved = t.totalDelta.magnitude();
    // totalDelta is the net distance from the press, so coming back shrinks it, but the click
    // stays refused until the next press.
    if (moved > th.click) t.clickAllowed = false;
    // With th.drag at 4, moves of 3 and 3 along x start the drag on the second one, and OnDrag
    // then carries 3, not 6.
    if (!t.dragStarted && moved > th.drag) {
      t.dragStarted = true;
      // OnDragStart may hand the drag to another object (a drag clone) through
      // touch.dragged.
      EventCamera::Notify(Live(t.dragged), "OnDragStart");
    }
    if (t.dragStarted) EventCamera::Notify(Live(t.dragged), "OnDrag", t.delta);
  }
  if (released) {
    UseCameraOf(t);
    GameObject* go = Live(t.pressed);
    RaiseGlobalPress(go, false);
    if (t.dragStarted) {
      GameObject* dragged = Live(t.dragged);
      // OnDragEnd comes before OnDrop, so the dragged object has finished its own release when the
      // surface hears of it. The surface was found by the ray before these messages, while a
      // DragDropItem's colliders were still off.
      EventCamera::Notify(dragged, "OnDragEnd");
      GameObject* surface = Live(t.current);
      if (surface && surface != dragged) EventCamera::Notify(surface, "OnDrop", dragged);
    }
    // Read again after each message, since a handler may have destroyed the pressed object.
    go = Live(t.pressed);
    EventCamera::Notify(go, "OnPress", false);
    go = Live(t.pressed);
    if (go && t.clickAllowed && go == Live(t.current)) {
      const double now = Now();
      // Three quick mouse clicks on one object give clickCount 1, 2 and 3, with OnDoubleClick
      // after the second and the third.
      const bool twice = Live(t.lastClicked) == go && now - t.lastClickTime < EventCamera::kDoubleClickTime;
      t.clickCount = twice ? t.clickCount + 1 : 1;
      t.lastClickTime = now;
      t.lastClicked = t.pressed;
      EventCamera::Notify(go, "OnClick");
      if (twice) EventCamera::Notify(Live(t.pressed), "OnDoubleClick");
    }
    t.pressed = {};
    t.dragged = {};
    t.dragStarted = false;
    t.pressedCamera = {};
  }
}

void ProcessResize() {
  State& s = S();
  const int32_t w = engine::Screen::width(), h = engine::Screen::height();
  if (w == s.screenWidth && h == s.screenHeight) return;
  const bool first = s.screenWidth < 0;
  s.screenWidth = w;
  s.screenHeight = h;
  // The first size is only recorded: from -1 to 1920x1080 is silent, a later 1280x720 raises the
  // event.
  if (!first) RaiseLogged(s.screenResize);
}

void ProcessFingers(Thresholds th) {
  State& s = S();
  const int32_t count = engine::Input::touchCount();
  for (int32_t i = 0; i < count; ++i) {
    const engine::Touch in = engine::Input::GetTouch(i);
    const bool began = in.phase == engine::TouchPhase::Began;
    const bool ended = in.phase == engine::TouchPhase::Ended || in.phase == engine::TouchPhase::Canceled;
    Touch& t = s.fingers[in.fingerId];
    t.id = in.fingerId;
    t.lastPos = began ? in.position : t.pos;
    t.pos = in.position;
    // A new entry has pos at zero, so the first frame counts as no movement rather than a jump
    // from the corner.
    t.delta = began ? Vector2::zero : t.pos - t.lastPos;
    // Raycast writes the camera on a hit alone; without this a miss would keep the one of the
    // previous finger.
    CurrentInput::camera = nullptr;
    t.current = EventCamera::Raycast(t.pos) ? S().hovered : Ref<GameObject>();
    ProcessTouch(t, began, ended, th);
    if (ended) {
      // Erasing frees the Touch, so the shared pointer must let go of it first.
      if (CurrentInput::touch == &s.fingers[in.fingerId]) CurrentInput::touch = nullptr;
      s.fingers.erase(in.fingerId);
    }
  }
}

void SendHover(GameObject* now) {
  State& s = S();
  GameObject* was = Live(s.mouseOver);
  if (was == now) return;
  s.mouseOver = Ref<GameObject>(now);
  if (was) EventCamera::Notify(was, "OnHover", false);
  if (now) EventCamera::Notify(now, "OnHover", true);
}

void HideTooltip() {
  State& s = S();
  GameObject* shown = Live(s.tooltip);
  s.tooltip = {};
  if (shown) EventCamera::Notify(shown, "OnTooltip", false);
}

void ProcessMouse(Thresholds th, float tooltipDelay) {
  State& s = S();
  const Vector3 p3 = engine::Input::mousePosition();
  const Vector2 pos{p3.x, p3.y};
  const bool moved = s.mouseSeen && (pos.x != s.lastMouse.x || pos.y != s.lastMouse.y);
  const Vector2 delta = s.mouseSeen ? pos - s.lastMouse : Vector2::zero;
  s.lastMouse = pos;
  s.mouseSeen = true;
  bool anyHeld = false, anyEvent = false;
  for (int b = 0; b < 3; ++b) {
    anyHeld |= engine::Input::GetMouseButton(b);
    anyEvent |= engine::Input::GetMouseButtonDown(b) || engine::Input::GetMouseButtonUp(b);
  }
  if (moved || anyEvent) EventCamera::set_currentScheme(ControlScheme::Mouse);

  CurrentInput::camera = nullptr;
  GameObject* over = EventCamera::Raycast(pos) ? Live(s.hovered) : nullptr;
  if (moved || anyEvent) {
    HideTooltip();
    s.mouseRestSince = Now();
  }
  // Hover follows the pointer while no button is held: before a press of this
  // frame, after a release of this frame.
  const bool wasHeld = s.buttonsHeld;
  s.buttonsHeld = anyHeld;
  if (!wasHeld) SendHover(over);

  for (int b = 0; b < 3; ++b) {
    Touch& t = s.mouse[b];
    t.id = -1 - b;
    t.lastPos = t.pos;
    t.pos = pos;
    t.delta = delta;
    t.current = Ref<GameObject>(over);
    const bool down = engine::Input::GetMouseButtonDown(b);
    const bool up = engine::Input::GetMouseButtonUp(b);
    if (down || up || t.pressed.Live() || t.dragStarted) ProcessTouch(t, down, up, th);
  }

  // A drag from A to B leaves A hovered until here; A gets OnHover false and B true only after the
  // release messages.
  if (wasHeld && !anyHeld) SendHover(over);

  const Vector2 scroll = engine::Input::mouseScrollDelta();
  if (scroll.y != 0 && over) {
    CurrentInput::touch = &s.mouse[0];
    EventCamera::Notify(Live(s.hovered), "OnScroll", scroll.y);
  }

  // A negative delay turns tooltips off. With a delay of 1, a pointer last moved at 10.0 shows one
  // at 11.0, and it stays until movement or a button event hides it.
  if (!anyHeld && over && !s.tooltip.Live() && tooltipDelay >= 0 && Now() - s.mouseRestSince >= tooltipDelay) {
    s.tooltip = Ref<GameObject>(over);
    CurrentInput::touch = &s.mouse[0];
    EventCamera::Notify(over, "OnTooltip", true);
  }
}

}  // namespace

engine::Camera* EventCamera::cachedCamera() const {
  Ref<engine::Camera> cam = GetComponent<engine::Camera>();
  return cam.Live() ? cam.Get() : nullptr;
}

void EventCamera::OnEnable() {
  enableOrder_ = S().nextEnableOrder++;
  S().cameras.push_back(this);
  EnsureHooked();
}

void EventCamera::OnDisable() {
  auto& all = S().cameras;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  engine::Camera* cam = cachedCamera();
  if (cam && CurrentInput::camera == cam) CurrentInput::camera = nullptr;
}

// Sorts a copy: depths 0, 5, 5 come out as the two 5s, the earlier enabled one first, then 0. A
// component without an engine camera gets -1e30 and goes last.
std::vector<EventCamera*> EventCamera::list() {
  std::vector<EventCamera*> out = S().cameras;
  auto depthOf = [](const EventCamera* e) {
    const engine::Camera* c = e->cachedCamera();
    return c ? c->depth() : -1e30f;
  };
  std::stable_sort(out.begin(), out.end(), [&](const EventCamera* a, const EventCamera* b) {
    const float da = depthOf(a), db = depthOf(b);
    if (da != db) return da > db;
    return a->enableOrder_ < b->enableOrder_;
  });
  return out;
}

EventCamera* EventCamera::FindCameraForLayer(int32_t layer) {
  if (layer < 0 || layer > 31) return nullptr;
  // The shift is unsigned because layer 31 reaches the sign bit.
  const int32_t bit = static_cast<int32_t>(1u << layer);
  for (EventCamera* e : list()) {
    engine::Camera* c = e->cachedCamera();
    if (c && (c->cullingMask() & e->eventReceiverMask & bit)) return e;
  }
  return nullptr;
}

GameObject* EventCamera::hoveredObject() { return Live(S().hovered); }
GameObject* EventCamera::selectedObject() { return Live(S().selected); }

void EventCamera::set_selectedObject(GameObject* go) {
  State& s = S();
  GameObject* was = Live(s.selected);
  if (was == go) return;
  s.selected = Ref<GameObject>(go);
  if (was) Notify(was, "OnSelect", false);
  // The OnSelect(false) handler may have selected something else; then go is no longer selected
  // and must not be told that it is.
  if (go && Live(s.selected) == go) Notify(go, "OnSelect", true);
}

bool EventCamera::isDragging() {
  State& s = S();
  for (const Touch& t : s.mouse) {
    if (t.dragStarted) return true;
  }
  for (const auto& [id, t] : s.fingers) {
    if (t.dragStarted) return true;
  }
  return false;
}

ControlScheme EventCamera::currentScheme() { return S().scheme; }

void EventCamera::set_currentScheme(ControlScheme scheme) {
  State& s = S();
  if (s.scheme == scheme) return;
  s.scheme = scheme;
  RaiseLogged(s.schemeChange);
}

engine::Event<>& EventCamera::onSchemeChange() { return S().schemeChange; }

engine::Event<>& EventCamera::onScreenResize() {
  // Resizes are noticed by the frame hook, which must run even when no event camera was ever
  // enabled.
  EnsureHooked();
  return S().screenResize;
}

// The first camera with a hit wins, even if a lower one has something nearer. A miss clears
// hovered but leaves CurrentInput's camera and hit as they were.
bool EventCamera::Raycast(Vector2 screenPos) {
  State& s = S();
  for (EventCamera* ec : list()) {
    engine::RaycastHit hit;
    if (!RaycastOn(*ec, screenPos, hit)) continue;
    CurrentInput::lastHit = {hit.collider, hit.point};
    CurrentInput::camera = ec->cachedCamera();
    s.hovered = Ref<GameObject>(hit.collider->gameObject());
    return true;
  }
  s.hovered = {};
  return false;
}

// C++ exceptions end here in the log, so one failing handler does not stop the rest of the frame's
// messages; anything else passes through to its catcher.
void EventCamera::Notify(GameObject* go, std::string_view message, const engine::Value& arg) {
  if (!go || go->destroyed()) return;
  try {
    go->SendMessage(message, arg, engine::SendMessageOptions::DontRequireReceiver);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void EventCamera::ProcessFrame() {
  ProcessResize();
  std::vector<EventCamera*> all = list();
  if (all.empty()) return;
  // The top camera's settings rule the pointer handling.
  const EventCamera& top = *all.front();
  // Copied out now, since a handler may disable or destroy the top camera during processing.
  const Thresholds mouseTh{top.mouseDragThreshold, top.mouseClickThreshold};
  const Thresholds touchTh{top.touchDragThreshold, top.touchClickThreshold};
  const bool useMouse = top.useMouse, useTouch = top.useTouch;
  const float tooltipDelay = top.tooltipDelay;
  // Fingers take precedence: while any is reported, the mouse is not processed.
  if (useTouch && engine::Input::touchCount() > 0) {
    set_currentScheme(ControlScheme::Touch);
    ProcessFingers(touchTh);
  } else if (useMouse) {
    ProcessMouse(mouseTh, tooltipDelay);
  }
}

}  // namespace toolkit
