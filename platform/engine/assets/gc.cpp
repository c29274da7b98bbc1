/*
 * Keeps a process-wide list of callbacks and runs them in the order they were added. Removal just
 * empties an entry, and the sweep that ends a collection erases the emptied ones.
 */
#include "platform/engine/assets/gc.h"

#include "platform/engine/log.h"

#include <exception>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Collector {
  int id;
  std::function<void()> fn;
};

std::vector<Collector>& Collectors() {
  static auto* list = new std::vector<Collector>();
  return *list;
}
int gNextId = 1;

}  // namespace

int GC::AddCollector(std::function<void()> collector) {
  int id = gNextId++;
  Collectors().push_back({id, std::move(collector)});
  return id;
}

void GC::RemoveCollector(int id) {
  for (Collector& c : Collectors()) {
    if (c.id == id) c.fn = nullptr;
  }
}

void GC::Collect() {
  // Collectors may add or remove collectors while they run.
  std::vector<Collector>& list = Collectors();
  // The count is taken once, so a collector added during the run waits for the next one.
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    if (!list[i].fn) continue;
    std::function<void()> fn = list[i].fn;
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  std::erase_if(list, [](const Collector& c) { return !c.fn; });
}

}  // namespace engine
