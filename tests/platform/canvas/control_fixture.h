// tests/platform/canvas/control_fixture.h
#pragma once
// A canvas with an event system and a raycaster, controls placed on it with an
// Image as their target graphic, and pointer steps driven through engine::Input.

#include <gtest/gtest.h>

#include <string>

#include "canvas_fixture.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/canvas/image.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/input.h"
#include "platform/engine/math/color.h"

namespace canvas::testing {

class ControlFixture : public CanvasFixture {
 protected:
  void SetUp() override {
    CanvasFixture::SetUp();
    engine::Screen::SetSize(200, 200);
    events = engine::GameObject::Create("events")->AddComponent<EventSystem>().Get();
    canvas = MakeCanvas();
    canvas->gameObject()->AddComponent<GraphicRaycaster>();
  }
  void TearDown() override {
    engine::Input::Reset();
    CanvasFixture::TearDown();
  }

  // A control of `size` at `at` on the canvas, drawn by an Image it tints.
  template <class T>
  T* MakeControl(const std::string& name, engine::Vector2 at, engine::Vector2 size,
                 engine::Transform* parent = nullptr) {
    RectTransform* rt = Place(MakeRect(name, parent ? parent : canvas->transform()), at, size);
    Image* image = rt->gameObject()->AddComponent<Image>().Get();
    T* control = rt->gameObject()->template AddComponent<T>().Get();
    control->set_targetGraphic(engine::Ref<Graphic>(image));
    return control;
  }

  static engine::Color Tint(const Selectable* s) { return s->targetGraphic()->canvasRenderer()->GetColor(); }

  void Frame(float dt = 0.025f) { player.Step(dt); }
  void Frames(int n, float dt = 0.025f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  void MoveTo(engine::Vector2 p) {
    engine::Input::MovePointer(p);
    Frame();
  }
  void Press(int button = 0) {
    engine::Input::PressMouseButton(button);
    Frame();
  }
  void Release(int button = 0) {
    engine::Input::ReleaseMouseButton(button);
    Frame();
  }
  void ClickAt(engine::Vector2 p, int button = 0) {
    MoveTo(p);
    Press(button);
    Release(button);
  }

  static PointerEventData LeftButton() {
    PointerEventData e;
    e.button = InputButton::Left;
    return e;
  }

  EventSystem* events = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace canvas::testing
