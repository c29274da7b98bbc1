// components/float/outside_press.h
#pragma once
// What the outside-press listeners share: the test whether a press lies outside an
// element, the directly bound Lua function, and the one subscription to the
// toolkit's global press notification.

#include <functional>

#include "platform/script/reference.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace orlith {

// True when a press on `pressed` counts as outside `own`: not on it nor below it,
// and, with isLower, not on something whose panel is drawn above own's panel (equal
// depths count; no panel on either side counts). A press on nothing is outside.
bool IsOutsidePress(const engine::Transform* own, engine::GameObject* pressed, bool isLower);

// A Lua function bound directly. Set while it holds a registry reference above 0.
// Releasing goes through the host's safe dispose, so a function that rebinds its
// own listener while it runs is released after its call, not under it.
class HeldFunction {
 public:
  HeldFunction() = default;
  ~HeldFunction() { Release(); }
  HeldFunction(const HeldFunction&) = delete;
  HeldFunction& operator=(const HeldFunction&) = delete;

  bool IsSet() const { return fn_ && fn_->Ref() > 0; }
  const script::LuaFunctionPtr& get() const { return fn_; }
  // Keeps f (one hold taken for it by the caller's read). The same function as the
  // held one, or none over none, changes nothing and gives the extra hold back.
  void Set(script::LuaFunctionPtr f);
  void Release();

 private:
  script::LuaFunctionPtr fn_;
};

// The handler on the global press notification, added at most once.
class PressSubscription {
 public:
  PressSubscription() = default;
  ~PressSubscription() { Remove(); }
  PressSubscription(const PressSubscription&) = delete;
  PressSubscription& operator=(const PressSubscription&) = delete;

  void Add(std::function<void(engine::GameObject*, bool)> handler);
  // Removing while not subscribed does nothing.
  void Remove();
  bool active() const { return id_ != 0; }

 private:
  int id_ = 0;
};

}  // namespace orlith
