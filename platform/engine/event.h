// platform/engine/event.h
#pragma once
// A multicast event: listeners run in the order they were added. Main thread only.
//
// Adding or removing during a raise is safe: a listener added meanwhile first runs
// at the next raise, one removed meanwhile is not called again. An exception from
// a listener leaves the raise and reaches the raiser (later listeners are skipped),
// so the raiser decides whether the frame goes on.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  // The id removes the listener; ids are never 0.
  int Add(Listener listener) {
    auto slot = std::make_shared<Slot>();
    slot->id = nextId_++;
    slot->listener = std::move(listener);
    slots_.push_back(slot);
    return slot->id;
  }

  void Remove(int id) {
    auto it = std::find_if(slots_.begin(), slots_.end(), [id](const auto& s) { return s->id == id; });
    if (it == slots_.end()) return;
    (*it)->removed = true;
    slots_.erase(it);
  }

  void Clear() {
    for (auto& s : slots_) s->removed = true;
    slots_.clear();
  }

  bool Empty() const { return slots_.empty(); }
  size_t Count() const { return slots_.size(); }

  void Raise(Args... args) const {
    if (slots_.empty()) return;
    std::vector<std::shared_ptr<Slot>> calls = slots_;
    for (const auto& s : calls) {
      if (!s->removed) s->listener(args...);
    }
  }
  // As Raise, but a listener's exception goes to `failed` and the later listeners
  // still run: for raisers that have nobody to pass an exception on to.
  template <class OnFailure>
  void RaiseEach(OnFailure&& failed, Args... args) const {
    if (slots_.empty()) return;
    std::vector<std::shared_ptr<Slot>> calls = slots_;
    for (const auto& s : calls) {
      if (s->removed) continue;
      try {
        s->listener(args...);
      } catch (...) {
        failed(std::current_exception());
      }
    }
  }

 private:
  struct Slot {
    int id = 0;
    bool removed = false;
    Listener listener;
  };
  std::vector<std::shared_ptr<Slot>> slots_;
  int nextId_ = 1;
};

}  // namespace engine
