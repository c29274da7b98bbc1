// tests/platform/toolkit/scroll/scroll_fixture.h
#pragma once
// A clipping panel with a scroll view and an orthographic camera that maps screen
// pixels one to one onto world units (screen 64 x 32, camera centred on it), and a
// touch the tests move by hand: they set CurrentInput as the event camera would and
// call the handlers themselves.

#include <gtest/gtest.h>

#include "../toolkit_fixture.h"
#include "platform/engine/camera.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/scroll/scroll_view.h"

namespace toolkit::testing {

class ScrollFixture : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    auto camGo = engine::GameObject::Create("camera");
    camGo->transform()->set_position({32, 16, -10});
    camera = camGo->AddComponent<engine::Camera>().Get();
    camera->set_orthographic(true);
    camera->set_orthographicSize(16);
    CurrentInput::camera = camera;
    CurrentInput::touch = &touch;
  }
  void TearDown() override {
    CurrentInput::camera = nullptr;
    CurrentInput::touch = nullptr;
    CurrentInput::lastHit = {};
    ToolkitFixture::TearDown();
  }

  // A hard-clipped view of 40 x 20 centred on the panel's origin at world (32, 16), with
  // content of w x h whose bottom-left corner is at the view's bottom-left.
  ScrollView* MakeView(int w, int h, ScrollView::Movement movement = ScrollView::Movement::Horizontal) {
    // Under a root at the screen's centre, so the view's own position starts at 0.
    auto root = engine::GameObject::Create("root");
    root->transform()->set_position({32, 16, 0});
    panel = MakePanel("view", root->transform());
    panel->set_clipping(Clipping::HardClip);
    panel->set_baseClipRegion({0, 0, 40, 20});
    view = panel->gameObject()->AddComponent<ScrollView>().Get();
    view->movement = movement;
    content = MakeWidget(panel->transform(), {-20, -10}, w, h, 0, "content");
    return view;
  }

  // The x (or y) of the view's content: the scroll view's offset plus the
  // content's own place.
  float ContentX() const { return view->transform()->localPosition().x; }
  float ContentY() const { return view->transform()->localPosition().y; }

  void PressAt(engine::Vector2 screen) {
    touch.pos = touch.lastPos = screen;
    touch.delta = touch.totalDelta = engine::Vector2::zero;
    CurrentInput::lastHit.point = {screen.x, screen.y, 0};
    view->OnPress(true);
  }
  void DragTo(engine::Vector2 screen) {
    touch.lastPos = touch.pos;
    touch.delta = screen - touch.pos;
    touch.totalDelta = touch.totalDelta + touch.delta;
    touch.pos = screen;
    view->OnDrag(touch.delta);
  }
  void Release() { view->OnPress(false); }

  engine::Camera* camera = nullptr;
  Touch touch;
  Panel* panel = nullptr;
  ScrollView* view = nullptr;
  QuadWidget* content = nullptr;
};

}  // namespace toolkit::testing
