// components/float/outside_press.h
#pragma once
// What the outside-press listeners share: the test whether a press lies outside an
// element, and the one subscription to the toolkit's global press notification.

#include <functional>


namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace orlith {

// True when a press on `pressed` counts as outside `own`: not on it nor below it,
// and, with isLower, not on something whose panel is drawn above own's panel (equal
// depths count; no panel on either side counts). A press on nothing is outside.
bool IsOutsidePress(const engine::Transform* own, engine::GameObject* pressed, bool isLower);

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
