// tests/components/toolkit_input_fixture.h
#pragma once
// The components' script host with the widget toolkit's pointer input: an event
// camera over a 64 x 32 screen (orthographic, one world unit a pixel, so screen and
// world points agree), 2-D box colliders to hit, and a mouse stepped by frames. Lua
// gets Tag(...), which notes its arguments with the globals `tbl`, `tr` and `p`
// shown as T, X and P.

#include <string>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "tests/components/components_fixture.h"
#include "tests/support/toolkit_pointer.h"

namespace orlith::test {

class ToolkitInputTest : public ComponentsTest, public PointerSteps {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    engine::Screen::SetSize(64, 32);
    Start();
    MakeEventCamera(*Make("camera"));
    Run(R"(
      function Tag(...)
        local s = {}
        for i = 1, select('#', ...) do
          local v = select(i, ...)
          if tbl ~= nil and rawequal(v, tbl) then s[i] = 'T'
          elseif tr ~= nil and v == tr then s[i] = 'X'
          elseif p ~= nil and rawequal(v, p) then s[i] = 'P'
          else s[i] = tostring(v) end
        end
        return table.concat(s, ',')
      end
      function Note(...) note(Tag(...)) end
    )");
  }
  void TearDown() override {
    engine::Input::Reset();
    for (auto& go : made_) {
      if (go.Live()) go->DestroyImmediate();
    }
    ComponentsTest::TearDown();
    engine::Screen::Reset();
  }
  engine::Ref<engine::GameObject> Make(const std::string& name) {
    made_.push_back(engine::GameObject::Create(name));
    return made_.back();
  }
  // An object with a w x h collider whose bottom-left corner is at `at`.
  engine::Ref<engine::GameObject> Target(const std::string& name, engine::Vector2 at, float w = 20, float h = 20) {
    engine::Ref<engine::GameObject> go = Make(name);
    go->transform()->set_position({at.x, at.y, 0});
    engine::Ref<engine::BoxCollider2D> box = go->AddComponent<engine::BoxCollider2D>();
    box->set_center({w * 0.5f, h * 0.5f});
    box->set_size({w, h});
    return go;
  }
  template <class T>
  void Global(const std::string& name, const engine::Ref<T>& o) {
    script::PushObject(L(), o.Get());
    lua_setglobal(L(), name.c_str());
  }
  void PointerFrame(float dt) override { Frame(dt); }
  std::vector<engine::Ref<engine::GameObject>> made_;
};

}  // namespace orlith::test
