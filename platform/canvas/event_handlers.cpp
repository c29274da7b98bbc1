/*
 * Probes and calls share one loop over an object's components, so the handler search and the
 * delivery agree on which components count.
 */
#include "platform/canvas/event_handlers.h"

#include <exception>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/log.h"

namespace canvas::ExecuteEvents::detail {

bool Usable(engine::Component& c) {
  auto* b = engine::Cast<engine::Behaviour>(&c);
  return b ? b->isActiveAndEnabled() : c.gameObject()->activeInHierarchy();
}

int ForEach(engine::GameObject* go, bool (*implements)(engine::Component&),
            void (*call)(engine::Component&, void* data), void* data) {
  if (!go || !go->activeInHierarchy()) return 0;
  std::vector<engine::Ref<engine::Component>> components;
  go->GetComponents(engine::Component::StaticType(), components);
  int n = 0;
  // The list is a snapshot, so each entry is tested again right before use: an earlier handler may
  // have destroyed or disabled it.
  for (const auto& c : components) {
    if (!c.Live() || !implements(*c) || !Usable(*c)) continue;
    // Counted before the call, so a handler that throws still counts as found.
    ++n;
    if (!call) continue;
    try {
      call(*c, data);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    } catch (...) {
      engine::Log::Error("ExecuteEvents: a handler threw a non-standard exception");
    }
  }
  return n;
}

}  // namespace canvas::ExecuteEvents::detail
