// tests/platform/toolkit/input/input_fixture.h
#pragma once
// An event camera over the fixture's 64 x 32 screen (orthographic, one world unit a
// pixel, so screen and world points agree), widgets with 2-D box colliders, and a
// Recorder that writes every message it receives as "object:Message(arg)".

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../toolkit_fixture.h"
#include "platform/engine/collider.h"
#include "platform/toolkit/input/event_camera.h"
#include "tests/support/toolkit_pointer.h"

namespace toolkit::testing {

class Recorder : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Recorder, engine::ScriptBehaviour)

 public:
  Recorder() = default;
  static std::vector<std::string>* log;
  // A message of this name throws after it was written down.
  std::string throwOn;

  void OnHover(bool on) { Note("OnHover", on ? "true" : "false"); }
  void OnPress(bool on) { Note("OnPress", on ? "true" : "false"); }
  void OnSelect(bool on) { Note("OnSelect", on ? "true" : "false"); }
  void OnTooltip(bool on) { Note("OnTooltip", on ? "true" : "false"); }
  void OnClick() { Note("OnClick", ""); }
  void OnDoubleClick() { Note("OnDoubleClick", ""); }
  void OnDragStart() { Note("OnDragStart", ""); }
  void OnDrag(engine::Vector2 d) { Note("OnDrag", Num(d.x) + "," + Num(d.y)); }
  void OnDragEnd() { Note("OnDragEnd", ""); }
  void OnDrop(engine::GameObject* go) { Note("OnDrop", go ? go->name() : "none"); }
  void OnScroll(float d) { Note("OnScroll", Num(d)); }

 private:
  static std::string Num(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  void Note(const std::string& what, const std::string& arg) {
    if (log) log->push_back(gameObject()->name() + ":" + what + "(" + arg + ")");
    if (what == throwOn) throw std::runtime_error(what + " broke");
  }
};

class InputFixture : public ToolkitFixture, public orlith::test::PointerSteps {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    engine::EnsureRegistered<Recorder>();
    Recorder::log = &messages;
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("camera");
    camera = orlith::test::MakeEventCamera(*go);
    eventCamera = go->GetComponent<EventCamera>().Get();
  }
  void TearDown() override {
    Recorder::log = nullptr;
    ToolkitFixture::TearDown();
  }

  // A widget of w x h at `at` (bottom-left) with a collider over it and a Recorder.
  QuadWidget* Target(Panel* panel, const std::string& name, engine::Vector2 at, int w, int h, int depth = 0) {
    QuadWidget* widget = MakeWidget(panel->transform(), at, w, h, depth, name);
    auto box = widget->gameObject()->AddComponent<engine::BoxCollider2D>();
    box->set_center({w * 0.5f, h * 0.5f});
    box->set_size({static_cast<float>(w), static_cast<float>(h)});
    widget->gameObject()->AddComponent<Recorder>();
    return widget;
  }

  void Step(float dt = 0.1f) { player.Step(dt); }
  void PointerFrame(float dt) override { Step(dt); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(messages);
    return out;
  }
  // Messages of one kind only.
  std::vector<std::string> Only(const std::string& what) {
    std::vector<std::string> out;
    for (const std::string& m : Take()) {
      if (m.find(":" + what + "(") != std::string::npos) out.push_back(m);
    }
    return out;
  }

  std::vector<std::string> messages;
  engine::Camera* camera = nullptr;
  EventCamera* eventCamera = nullptr;
};

}  // namespace toolkit::testing
