/*
 * Keeps callbacks in shared entries and runs them from a copy of the list, so a callback may
 * change or destroy the list mid-run; the removed and alive flags carry such changes to the run in
 * progress.
 */
#include "platform/toolkit/controls/event_list.h"

#include <algorithm>
#include <exception>

#include "platform/engine/log.h"

namespace toolkit {

int EventList::Add(Callback callback, bool oneShot) {
  auto e = std::make_shared<Entry>();
  e->id = nextId_++;
  e->oneShot = oneShot;
  e->fn = std::move(callback);
  entries_.push_back(std::move(e));
  return entries_.back()->id;
}

void EventList::Remove(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
  if (it == entries_.end()) return;
  (*it)->removed = true;
  entries_.erase(it);
}

void EventList::Clear() {
  for (auto& e : entries_) e->removed = true;
  entries_.clear();
}

void EventList::Execute() {
  if (entries_.empty()) return;
  const std::vector<std::shared_ptr<Entry>> calls = entries_;
  // This local share of the flag outlives the list, whose members must not be touched once it
  // reads false.
  const std::shared_ptr<bool> alive = alive_;
  for (const auto& e : calls) {
    if (!*alive) return;
    // The copy still holds entries that Remove or Clear took out during this run.
    if (e->removed) continue;
    // A one-shot entry leaves before it runs, so a throw cannot keep it.
    if (e->oneShot) Remove(e->id);
    if (!e->fn) continue;
    try {
      e->fn();
    } catch (const std::exception& ex) {
      engine::Log::Exception(ex);
    } catch (...) {
      engine::Log::Exception("unknown exception in a control's event list");
    }
  }
}

}  // namespace toolkit
