// platform/toolkit/input/input_hooks.h
#pragma once
// The callback shapes of the toolkit's input system: the queries a game may put in
// place of the engine's input (keys, axes, the mouse, touches) and the notices and
// pointer events it raises. Declared for their shapes, so script callbacks can be
// made for them; the event camera reads the engine's input directly.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/current_input.h"

namespace toolkit {

struct InputHooks {
  using KeyStateQuery = std::function<bool(engine::KeyCode key)>;
  using AxisQuery = std::function<float(const std::string& axis)>;
  using AnyKeyQuery = std::function<bool()>;
  // The record of a mouse button (-1 left, -2 right, -3 middle) or a touch finger.
  using MouseLookup = std::function<Touch*(int32_t button)>;
  using TouchLookup = std::function<Touch*(int32_t id, bool createIfMissing)>;
  using TouchRemoval = std::function<void(int32_t id)>;
  using ScreenResize = std::function<void()>;
  using CustomInput = std::function<void()>;
  using SchemeChange = std::function<void()>;
  using ObjectEvent = std::function<void(engine::GameObject* go)>;
  using StateEvent = std::function<void(engine::GameObject* go, bool state)>;
  using AmountEvent = std::function<void(engine::GameObject* go, float delta)>;
  using VectorEvent = std::function<void(engine::GameObject* go, engine::Vector2 delta)>;
  using PairEvent = std::function<void(engine::GameObject* go, engine::GameObject* other)>;
  using KeyEvent = std::function<void(engine::GameObject* go, engine::KeyCode key)>;
  using MoveEvent = std::function<void(engine::Vector2 delta)>;
  using TouchCountQuery = std::function<int32_t()>;
  using TouchQuery = std::function<engine::Touch*(int32_t index)>;
};

}  // namespace toolkit
