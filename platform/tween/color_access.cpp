/*
 * Keeps one process-wide list of colour accessors, each under its own id, and matches an object's
 * components against it. A lookup hands back a copy of the accessor, so a target already found
 * keeps its functions after that accessor is unregistered.
 */
#include "platform/tween/color_access.h"

#include <utility>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace tween {

namespace {

struct Entry {
  int id;
  ColorAccessor accessor;
};

std::vector<Entry>& Accessors() {
  static std::vector<Entry> accessors;
  return accessors;
}

}  // namespace

int RegisterColorAccessor(ColorAccessor accessor) {
  if (!accessor.type || !accessor.get || !accessor.set) {
    engine::Log::Error("tween: a colour accessor needs a component type, a getter and a setter");
    return 0;
  }
  static int nextId = 1;
  int id = nextId++;
  Accessors().push_back({id, std::move(accessor)});
  return id;
}

void UnregisterColorAccessor(int id) {
  std::erase_if(Accessors(), [id](const Entry& e) { return e.id == id; });
}

ColorTarget FindColorTarget(const engine::GameObject* object) {
  if (!object || object->destroyed()) return {};
  // Components decide first: an earlier one wins even when a later one's accessor was registered
  // before.
  for (const engine::Ref<engine::Component>& c : object->components()) {
    if (!c.Live()) continue;
    for (const Entry& e : Accessors()) {
      if (c->GetType().IsA(*e.accessor.type)) return {c, e.accessor};
    }
  }
  return {};
}

}  // namespace tween
