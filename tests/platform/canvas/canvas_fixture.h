// tests/platform/canvas/canvas_fixture.h
#pragma once
// A Player with canvas types registered, a screen of a chosen size and helpers
// that build canvases and rect-transform objects under them.

#include <gtest/gtest.h>

#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"

namespace canvas::testing {

// A rect of `size` whose bottom-left corner sits at `at` in its parent's
// bottom-left-anchored space.
inline RectTransform* Place(RectTransform* rt, engine::Vector2 at, engine::Vector2 size) {
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0, 0});
  rt->set_sizeDelta(size);
  rt->set_anchoredPosition(at);
  return rt;
}

class CanvasFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCanvasTypes();
    engine::Screen::SetSize(64, 32);
  }
  void TearDown() override { engine::Screen::Reset(); }

  RectTransform* MakeRect(const std::string& name, engine::Transform* parent = nullptr) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<RectTransform>().Get();
    if (parent) rt->SetParent(parent, false);
    return rt;
  }

  Canvas* MakeCanvas(const std::string& name = "canvas", engine::Transform* parent = nullptr) {
    RectTransform* rt = MakeRect(name, parent);
    return rt->gameObject()->AddComponent<Canvas>().Get();
  }

  RectTransform* Place(RectTransform* rt, engine::Vector2 at, engine::Vector2 size) {
    return canvas::testing::Place(rt, at, size);
  }

  engine::Player player;
};

}  // namespace canvas::testing
