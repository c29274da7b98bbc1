// platform/engine/list_pool.h
#pragma once
// Shared pools of lists, one per element type, so buffers refilled every frame
// (widget geometry, mesh builders) reuse storage across owners instead of
// allocating. Get hands out an empty list that keeps the capacity of its last
// use; Release empties it and takes it back. The pool owns every list it made;
// a holder keeps a borrowed pointer between Get and Release. Main thread only.
//
// The pools live for the whole process (never destroyed), so a holder released
// during static teardown still finds its pool.

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

template <class T>
class ListPool {
 public:
  // An empty list; never null.
  static std::vector<T>* Get() {
    Pool& pool = Instance();
    if (pool.free.empty()) {
      pool.all.push_back(std::make_unique<std::vector<T>>());
      return pool.all.back().get();
    }
    std::vector<T>* list = pool.free.back();
    pool.free.pop_back();
    return list;
  }

  // Empties the list and takes it back. Null is ignored.
  static void Release(std::vector<T>* list) {
    if (!list) return;
    list->clear();
    Instance().free.push_back(list);
  }

  // Lists made so far and lists waiting to be handed out (for tests).
  static size_t createdCount() { return Instance().all.size(); }
  static size_t freeCount() { return Instance().free.size(); }

 private:
  struct Pool {
    std::vector<std::unique_ptr<std::vector<T>>> all;
    std::vector<std::vector<T>*> free;
  };
  static Pool& Instance() {
    static Pool* pool = new Pool();  // never destroyed, see the banner
    return *pool;
  }
};

}  // namespace engine
