// platform/engine/assets/gc.h
#pragma once
// The forced collection of unreferenced run-time objects. Engine objects free
// themselves when their last Ref drops; what can still hold them are the layers
// above with collectors of their own (a Lua state's garbage keeps userdata, and so
// objects). Those layers register a collector; Collect runs each once, in the order
// added. Main thread only.

#include <functional>

namespace engine {

class GC {
 public:
  // Ids are never 0.
  static int AddCollector(std::function<void()> collector);
  static void RemoveCollector(int id);
  static void Collect();
};

}  // namespace engine
