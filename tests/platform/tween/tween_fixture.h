// tests/platform/tween/tween_fixture.h
#pragma once
// A Player, the package's types, and components that tweens reach in tests: a
// colour holder served by a registered accessor, and a receiver of callbacks by
// method name. Frames are stepped with deltas that add up exactly in float32.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"
#include "platform/tween/color_access.h"
#include "platform/tween/tween_types.h"

namespace tween::testing {

// Stands for a graphic or widget: a component with a colour of its own.
class Tinted : public engine::Component {
  ENGINE_OBJECT(Tinted, engine::Component)
 public:
  Tinted() = default;
  engine::Color color = engine::Color::white;
};

// Records the calls that reach it by name.
class Receiver : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Receiver, engine::ScriptBehaviour)
 public:
  Receiver() = default;
  void Began() { calls.push_back(name() + " Began"); }
  void Ended() { calls.push_back(name() + " Ended"); }
  void Got(float v) { values.push_back(v); }
  std::vector<std::string> calls;
  std::vector<float> values;
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTweenTypes();
    accessor_ = RegisterColorAccessor({&Tinted::StaticType(),
                                       [](engine::Component& c) { return static_cast<Tinted&>(c).color; },
                                       [](engine::Component& c, engine::Color v) { static_cast<Tinted&>(c).color = v; }});
  }
  void TearDown() override { UnregisterColorAccessor(accessor_); }

  void Frames(int count, float dt) {
    for (int i = 0; i < count; ++i) player.Step(dt);
  }

  static engine::Ref<engine::GameObject> Object(const std::string& name, engine::Vector3 position = {}) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->set_localPosition(position);
    return go;
  }

  engine::Player player;
  int accessor_ = 0;
};

}  // namespace tween::testing
