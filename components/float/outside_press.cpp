// components/float/outside_press.cpp
#include "components/float/outside_press.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/global_press.h"
#include "platform/toolkit/panel.h"

namespace orlith {

bool IsOutsidePress(const engine::Transform* own, engine::GameObject* pressed, bool isLower) {
  // A destroyed object has no usable place in the hierarchy, so it is treated like a press on
  // nothing.
  if (!pressed || pressed->destroyed()) return true;
  const engine::Transform* t = pressed->transform();
  if (own && t && t->IsChildOf(own)) return false;
  if (isLower && own && t) {
    const toolkit::Panel* ownPanel = toolkit::Panel::Find(own);
    // With own at depth 5, a press on a panel at depth 7 is ignored, while one at depth 5 counts
    // as outside.
    const toolkit::Panel* pressedPanel = ownPanel ? toolkit::Panel::Find(t) : nullptr;
    if (pressedPanel && pressedPanel->depth() > ownPanel->depth()) return false;
  }
  return true;
}

void PressSubscription::Add(std::function<void(engine::GameObject*, bool)> handler) {
  // A second Add drops its handler and keeps the first; id 0 stands for not subscribed.
  if (id_ != 0) return;
  id_ = toolkit::OnGlobalPress().Add(std::move(handler));
}

void PressSubscription::Remove() {
  if (id_ == 0) return;
  // id_ is zeroed before the toolkit is called, so a nested Remove finds nothing to do.
  toolkit::OnGlobalPress().Remove(std::exchange(id_, 0));
}

}  // namespace orlith
