// tests/widgets/layout/scroll_rig.h
#pragma once
// Both scroll rect faces behind one Rig, so one table of scenarios runs on each: a
// 100 x 100 viewport at the screen's bottom-left corner (screen 200 x 200, one
// pixel a unit) and a content under it, its top at the view's top. The canvas rig
// sends canvas pointer events to a UIScrollRect on an overlay canvas; the widget rig
// fills CurrentInput as the event camera would (an orthographic camera over the
// screen) and calls NUIScrollRect's handlers. A rig steps the living Player,
// its own unless one was there.

#include <memory>
#include <optional>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/scrollbar.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "tests/platform/canvas/canvas_fixture.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "ui/scroll/ui_scroll_rect.h"
#include "widgets/layout/nui_scroll_rect.h"
#include "widgets/widgets_startup.h"

namespace orlith::test {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// The default 300 x 300 content overhangs the 100 x 100 view by 200 on each axis. With its top at
// the view's top, its bottom lies at 100 - 300 = -200, the starting yMin that many scenarios count
// from.
struct ContentLayout {
  Vector2 size{300, 300};
  // The canvas and widget rigs both place a top pivot at (0, 100) in the parent's own units, which
  // is the view's top-left corner only when the parent is the view itself. It is therefore not
  // meant to be combined with holderScale.
  bool pivotTop = false;  // pivot at the top-left corner, else the bottom-left
  // Under a holder at (100, -200), turned 90 degrees and scaled by holderScale:
  // the content's local size is then size / holderScale, turned.
  std::optional<float> holderScale;
};

// A scroll bar of either kind, watched.
struct BarProbe {
  virtual ~BarProbe() = default;
  virtual float size() const = 0;
  virtual float value() const = 0;
  virtual void SetValue(float v) = 0;  // as the user would: notifying
  int notified = 0;
};

// A derived constructor builds its scene, attaches the scroll rect, calls Listen and steps one
// frame, so a scenario receives a rig that has already run once. The player is a base member: it
// exists before the derived constructor makes any object, and it is destroyed after the derived
// destructor and members are done.
class Rig {
 public:
  virtual ~Rig() = default;
  virtual ScrollModel& model() = 0;
  virtual void Press(Vector2 at) = 0;
  // The drag's start: the canvas's begin-drag event, the widget's first drag event.
  virtual void BeginDrag(Vector2 at) = 0;
  virtual void DragTo(Vector2 at) = 0;
  virtual void Release() = 0;
  // Up by `amount` on the vertical axis.
  virtual void Wheel(float amount) = 0;
  virtual void SetEnabled(bool on) = 0;
  // The viewport's new size; its bottom-left corner stays.
  virtual void ResizeView(Vector2 size) = 0;
  // A vertical bar hooked to the scroll rect.
  virtual BarProbe& AddVerticalBar() = 0;
  // The content's stored position.
  virtual Vector3 ContentPosition() const = 0;

  // UpdateRect runs first so that the result includes moves and resizes made since the last frame.
  // Scenarios can then check a jump or drag without stepping, and this is why the method is not
  // const.
  engine::Rect Content() {
    model().UpdateRect();
    return model().ContentRect();
  }
  // Steps whichever player is current, so it works the same with the rig's own player and with one
  // that was already living.
  void Frame() { engine::Player::Current()->Step(1.0f / 60); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Counts over the rig's whole life, since nothing here clears events. Expected totals in a
  // scenario are cumulative: a second bounce reads as 2.
  int Count(ScrollEventType type) const {
    int n = 0;
    for (ScrollEventType e : events) n += e == type;
    return n;
  }
  // Called from the derived constructors once scroll_ is set, because model() dereferences it and
  // is still pure virtual while Rig itself is being constructed. The listener keeps the rig's
  // address, so a rig must stay where it was built.
  void Listen() {
    model().scrollEvent.AddListener([this](ScrollEventType e) { events.push_back(e); });
  }

  // A Player of its own unless one lives (a bound Lua state's fixture has one).
  std::unique_ptr<engine::Player> player =
      engine::Player::Current() ? nullptr : std::make_unique<engine::Player>();
  std::vector<ScrollEventType> events;
};

class CanvasRig : public Rig {
 public:
  explicit CanvasRig(const ContentLayout& layout) {
    canvas::EnsureCanvasTypes();
    EnsureWidgetTypes();
    engine::Screen::SetSize(200, 200);
    canvas_ = Make("canvas", nullptr)->gameObject()->AddComponent<canvas::Canvas>().Get();
    view_ = Place(Make("view", canvas_->transform()), {0, 0}, {100, 100});
    canvas::RectTransform* parent = view_;
    Vector2 size = layout.size;
    if (layout.holderScale) {
      // The quarter turn maps the holder's x axis to the view's up and its y axis to the view's
      // left. At scale 2 a local 150 x 150 content at the holder's origin spans x from 100 down to
      // -200 and y from -200 up to 100, the same area as the plain layout.
      parent = Place(Make("holder", view_), {100, -200}, {0, 0});
      parent->set_localRotation(engine::Quaternion::Euler({0, 0, 90}));
      parent->set_localScale({*layout.holderScale, *layout.holderScale, 1});
      size = size / *layout.holderScale;
    }
    content_ = Place(Make("content", parent), {0, layout.holderScale ? 0 : 100 - size.y}, size);
    if (layout.pivotTop) {
      // The pivot is changed before the position is set, because the position places the pivot:
      // (0, 100) then puts the top-left corner at the view's top-left.
      content_->set_pivot({0, 1});
      content_->set_anchoredPosition({0, 100});
    }
    scroll_ = view_->gameObject()->AddComponent<UIScrollRect>().Get();
    scroll_->set_Content(Ref<canvas::RectTransform>(content_));
    // Listening starts before the first frame, so an event raised by that frame is recorded too.
    Listen();
    Frame();
  }
  // The screen size is global and would otherwise carry over into the next test.
  ~CanvasRig() override { engine::Screen::Reset(); }

  ScrollModel& model() override { return *scroll_; }
  // Remembers the point because Release and Wheel take none and reuse the last pressed or dragged
  // one. BeginDrag does not update it.
  void Press(Vector2 at) override {
    at_ = at;
    canvas::PointerEventData e = Event(at);
    scroll_->OnInitializePotentialDrag(e);
  }
  void BeginDrag(Vector2 at) override {
    canvas::PointerEventData e = Event(at);
    scroll_->OnBeginDrag(e);
  }
  void DragTo(Vector2 at) override {
    at_ = at;
    canvas::PointerEventData e = Event(at);
    scroll_->OnDrag(e);
  }
  // Sends the end-drag event even when only Press came before it, as in the scenario where a press
  // stops a target move.
  void Release() override {
    canvas::PointerEventData e = Event(at_);
    scroll_->OnEndDrag(e);
  }
  void Wheel(float amount) override {
    canvas::PointerEventData e = Event(at_);
    e.scrollDelta = {0, amount};
    scroll_->OnScroll(e);
  }
  void SetEnabled(bool on) override { scroll_->set_enabled(on); }
  void ResizeView(Vector2 size) override { view_->set_sizeDelta(size); }
  BarProbe& AddVerticalBar() override {
    canvas::RectTransform* rt = Place(Make("bar", canvas_->transform()), {120, 0}, {10, 100});
    auto* bar = rt->gameObject()->AddComponent<canvas::Scrollbar>().Get();
    bar->set_direction(canvas::Scrollbar::Direction::BottomToTop);
    // The probe listens before the bar is hooked up, so a notification caused by the hooking would
    // be counted. Its listener holds the probe's address and a second call would replace the
    // probe, so add one bar per rig.
    probe_ = std::make_unique<Probe>(bar);
    scroll_->set_VerticalScrollbar(Ref<canvas::Scrollbar>(bar));
    return *probe_;
  }
  // This is the local position under the parent, not the viewport rect that Content returns; under
  // a holder the two differ.
  Vector3 ContentPosition() const override { return content_->localPosition(); }

  UIScrollRect* scroll() { return scroll_; }
  canvas::RectTransform* content() { return content_; }
  canvas::Scrollbar* bar() { return probe_ ? probe_->bar : nullptr; }

 private:
  struct Probe : BarProbe {
    explicit Probe(canvas::Scrollbar* b) : bar(b) {
      bar->onValueChanged().AddListener([this](float) { ++notified; });
    }
    float size() const override { return bar->size(); }
    float value() const override { return bar->value(); }
    void SetValue(float v) override { bar->set_value(v); }
    canvas::Scrollbar* bar;
  };

  static canvas::RectTransform* Make(const char* name, engine::Transform* parent) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    if (parent) rt->SetParent(parent, false);
    return rt;
  }
  static canvas::RectTransform* Place(canvas::RectTransform* rt, Vector2 at, Vector2 size) {
    return canvas::testing::Place(rt, at, size);
  }
  // Only the button and position are filled in, so a drag's movement can come only from the
  // difference between successive positions.
  static canvas::PointerEventData Event(Vector2 at) {
    canvas::PointerEventData e;
    e.button = canvas::InputButton::Left;
    e.position = at;
    return e;
  }

  canvas::Canvas* canvas_ = nullptr;
  canvas::RectTransform* view_ = nullptr;
  canvas::RectTransform* content_ = nullptr;
  UIScrollRect* scroll_ = nullptr;
  std::unique_ptr<Probe> probe_;
  Vector2 at_;
};

class WidgetRig : public Rig {
 public:
  explicit WidgetRig(const ContentLayout& layout) {
    toolkit::EnsureToolkitTypes();
    EnsureWidgetTypes();
    engine::EnsureRegistered<toolkit::testing::QuadWidget>();
    engine::Screen::SetSize(200, 200);
    Ref<engine::GameObject> cam = engine::GameObject::Create("camera");
    // An orthographic size of 100 is half the height, so the camera sees 200 units over 200
    // pixels. Centred on (100, 100), it covers 0 to 200 on both axes, and a screen pixel and a
    // world point share the same numbers.
    cam->transform()->set_position({100, 100, -10});
    camera_ = cam->AddComponent<engine::Camera>().Get();
    camera_->set_orthographic(true);
    camera_->set_orthographicSize(100);
    toolkit::CurrentInput::camera = camera_;
    // CurrentInput is static and now points into this rig, so only one widget rig can be in use at
    // a time.
    toolkit::CurrentInput::touch = &touch_;
    Ref<engine::GameObject> root = engine::GameObject::Create("root");
    root->AddComponent<toolkit::Panel>();
    view_ = Widget("view", root->transform(), {0, 0}, {100, 100});
    engine::Transform* parent = view_->transform();
    Vector2 size = layout.size;
    Vector3 at(0, 100 - size.y, 0);
    if (layout.holderScale) {
      Ref<engine::GameObject> holder = engine::GameObject::Create("holder");
      holder->transform()->SetParent(parent, false);
      holder->transform()->set_localPosition({100, -200, 0});
      holder->transform()->set_localRotation(engine::Quaternion::Euler({0, 0, 90}));
      holder->transform()->set_localScale({*layout.holderScale, *layout.holderScale, 1});
      parent = holder->transform();
      size = size / *layout.holderScale;
      at = {};
    }
    content_ = Widget("content", parent, {at.x, at.y}, size);
    if (layout.pivotTop) {
      content_->set_pivot(toolkit::Pivot::TopLeft);
      content_->transform()->set_localPosition({0, 100, 0});
    }
    scroll_ = view_->gameObject()->AddComponent<NUIScrollRect>().Get();
    scroll_->set_Content(Ref<toolkit::RectBase>(content_));
    Listen();
    Frame();
  }
  ~WidgetRig() override {
    // The camera and touch pointers must be cleared here, since touch_ goes away with the rig
    // while CurrentInput stays.
    toolkit::CurrentInput::camera = nullptr;
    toolkit::CurrentInput::touch = nullptr;
    toolkit::CurrentInput::lastHit = {};
    engine::Screen::Reset();
  }

  ScrollModel& model() override { return *scroll_; }
  // The input state is filled before the handler is called. The screen point can serve as the
  // world hit point because the camera maps one pixel to one unit.
  void Press(Vector2 at) override {
    touch_.pos = at;
    toolkit::CurrentInput::lastHit.point = {at.x, at.y, 0};
    scroll_->OnPress(true);
  }
  void BeginDrag(Vector2 at) override { DragTo(at); }
  void DragTo(Vector2 at) override {
    touch_.pos = at;
    // The delta passed is zero; the new position reaches the scroll rect through touch_.
    scroll_->OnDrag({});
  }
  void Release() override { scroll_->OnPress(false); }
  void Wheel(float amount) override { scroll_->OnScroll(amount); }
  void SetEnabled(bool on) override { scroll_->set_enabled(on); }
  void ResizeView(Vector2 size) override {
    view_->set_width(static_cast<int>(size.x));
    view_->set_height(static_cast<int>(size.y));
  }
  BarProbe& AddVerticalBar() override {
    Ref<engine::GameObject> go = engine::GameObject::Create("bar");
    auto* bar = go->AddComponent<toolkit::Scrollbar>().Get();
    probe_ = std::make_unique<Probe>(bar);
    scroll_->set_VerticalScrollbar(Ref<toolkit::Scrollbar>(bar));
    return *probe_;
  }
  Vector3 ContentPosition() const override { return content_->transform()->localPosition(); }

  NUIScrollRect* scroll() { return scroll_; }
  toolkit::Widget* view() { return view_; }
  toolkit::Widget* content() { return content_; }
  toolkit::Touch& touch() { return touch_; }
  // The pivot is set before the position, so `at` is where the bottom-left corner lands. Sizes are
  // cut to whole units: 300 at a holder scale of 2 gives exactly 150, but a scale of 7 would give
  // 42 instead of 42.86.
  toolkit::Widget* Widget(const char* name, engine::Transform* parent, Vector2 at, Vector2 size) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* w = go->AddComponent<toolkit::testing::QuadWidget>().Get();
    w->set_pivot(toolkit::Pivot::BottomLeft);
    w->transform()->set_localPosition({at.x, at.y, 0});
    w->set_width(static_cast<int>(size.x));
    w->set_height(static_cast<int>(size.y));
    return w;
  }

 private:
  struct Probe : BarProbe {
    explicit Probe(toolkit::Scrollbar* b) : bar(b) {
      bar->AddOnChange([this] { ++notified; });
    }
    float size() const override { return bar->barSize(); }
    float value() const override { return bar->value(); }
    void SetValue(float v) override { bar->set_value(v); }
    toolkit::Scrollbar* bar;
  };

  engine::Camera* camera_ = nullptr;
  toolkit::Touch touch_;
  toolkit::Widget* view_ = nullptr;
  toolkit::Widget* content_ = nullptr;
  NUIScrollRect* scroll_ = nullptr;
  std::unique_ptr<Probe> probe_;
};

enum class Face { Canvas, Widget };

inline std::unique_ptr<Rig> MakeRig(Face face, const ContentLayout& layout = {}) {
  if (face == Face::Canvas) return std::make_unique<CanvasRig>(layout);
  return std::make_unique<WidgetRig>(layout);
}

}  // namespace orlith::test
