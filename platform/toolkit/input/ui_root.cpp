// platform/toolkit/input/ui_root.cpp
#include "platform/toolkit/input/ui_root.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace toolkit {

// Keeps one shared list of enabled roots: enabling appends, disabling removes, and Broadcast sends
// along it in that order. Find climbs the transform parents instead and does not consult the list.
ENGINE_DEFINE_TYPE(UIRoot, "Toolkit.UIRoot", "Toolkit")

namespace {
// Built on the first call, so it does not depend on the order of static initialisation.
std::vector<UIRoot*>& Roots() {
  static std::vector<UIRoot*> roots;
  return roots;
}
}  // namespace

const std::vector<UIRoot*>& UIRoot::list() { return Roots(); }

UIRoot* UIRoot::Find(const engine::Transform* t) {
  for (; t; t = t->parent()) {
    engine::Ref<UIRoot> root = t->gameObject()->GetComponent<UIRoot>();
    if (root.Live()) return root.Get();
  }
  return nullptr;
}

void UIRoot::Broadcast(std::string_view method, const engine::Value& arg) {
  // A receiver may enable or disable roots meanwhile: walk a copy, skip the dead.
  std::vector<engine::Ref<UIRoot>> roots;
  // A root enabled by a receiver during the walk is not in this copy and misses the message.
  for (UIRoot* r : Roots()) roots.emplace_back(r);
  for (const engine::Ref<UIRoot>& r : roots) {
    if (!r.Live() || !r->gameObject()) continue;
    r->gameObject()->BroadcastMessage(method, arg, engine::SendMessageOptions::DontRequireReceiver);
  }
}

void UIRoot::OnEnable() { Roots().push_back(this); }

void UIRoot::OnDisable() {
  auto& roots = Roots();
  // Keeps the remaining roots in enable order; does nothing when this root is not listed.
  roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
}

}  // namespace toolkit
