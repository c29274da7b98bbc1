// platform/toolkit/controls/event_list.h
#pragma once
// EventList: the callbacks a control runs when something happens (a click, a new
// selection, a finished reveal), in the order they were added. An entry added with
// `oneShot` is dropped after its first call. Unlike engine::Event, a throw from an
// entry is logged for that call and the later entries still run: a control has
// nobody to hand the exception to. Entries may add or remove entries while the
// list runs (removed ones are not called again, added ones first run next time).
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

namespace toolkit {

class EventList {
 public:
  using Callback = std::function<void()>;

  EventList() = default;
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;
  // An entry may destroy the list's owner while the list runs.
  ~EventList() { *alive_ = false; }

  // Ids are never 0.
  int Add(Callback callback, bool oneShot = false);
  void Remove(int id);
  void Clear();
  bool Empty() const { return entries_.empty(); }
  size_t Count() const { return entries_.size(); }

  // Runs every entry; a throw is logged (Log::Exception) per call.
  void Execute();

 private:
  struct Entry {
    int id = 0;
    bool oneShot = false;
    bool removed = false;
    Callback fn;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  int nextId_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace toolkit
