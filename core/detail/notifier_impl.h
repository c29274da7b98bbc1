// core/detail/notifier_impl.h
#pragma once
// The member definitions of Notifier<T>; included by core/notifier.h only.

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/notifier.h"
#include "core/timer.h"

namespace orlith {

// One buffer per T, shared by every notifier of that T. It stays 32 entries long, so OnEmit counts
// the filled ones itself.
template <class T>
std::vector<typename Notifier<T>::Notify>& Notifier<T>::Scratch() {
  static std::vector<Notify> buffer(32);
  return buffer;
}

// True while a pass of this T is using Scratch. Another notifier's pass begun meanwhile then takes
// its own vector instead of overwriting entries still being read.
template <class T>
bool& Notifier<T>::ScratchBusy() {
  static bool busy = false;
  return busy;
}

// Slots count from 0, so -1 can stand for an event without listeners.
template <class T>
int Notifier<T>::FirstOf(std::string_view evt) const {
  auto it = mEvtMap.find(evt);
  return it == mEvtMap.end() ? -1 : it->second;
}

// A negative first drops the event, so an entry in mEvtMap has a chain behind it.
template <class T>
void Notifier<T>::SetFirst(std::string_view evt, int first) {
  auto it = mEvtMap.find(evt);
  if (first < 0) {
    if (it != mEvtMap.end()) mEvtMap.erase(it);
  } else if (it != mEvtMap.end()) {
    it->second = first;
  } else {
    mEvtMap.emplace(std::string(evt), first);
  }
}

// Looks the key up through the callback still stored in the slot, so it has to run before FreeSlot
// or RemoveHandle overwrites that callback.
template <class T>
void Notifier<T>::EraseKey(std::string_view evt, int slot) {
  auto entry = mFuncMap.find(DelKeyView{evt, &mHandles[slot].del});
  if (entry != mFuncMap.end() && entry->second == slot) mFuncMap.erase(entry);
}

// Pushes the slot on the free list, which is threaded through next. The maps are not touched:
// callers drop or redirect their entries themselves.
template <class T>
void Notifier<T>::FreeSlot(int slot) {
  Handler& h = mHandles[slot];
  h.del = CallbackBase();
  h.kind = nullptr;
  h.stat = STAT_FREE;
  h.next = mHandleFree;
  mHandleFree = slot;
}

template <class T>
void Notifier<T>::CreateHandle(std::string_view evt, const CallbackBase& del, const void* kind, bool once) {
  if (!del) {
    WarnNullFunc();
    return;
  }
  if (evt.empty()) {
    WarnEmptyEvent();
    return;
  }
  if (InvalidTarget(del)) {
    WarnInvalidTarget();
    return;
  }
  int stat = once ? STAT_ONCE : STAT_EVER;
  // A callback already registered for the event only has its stat set again. That also revives one
  // marked STAT_FREE during a dispatch, as its key is still in the map.
  auto found = mFuncMap.find(DelKeyView{evt, &del});
  if (found != mFuncMap.end()) {
    mHandles[found->second].stat = stat;  // keeps its place in the chain
    return;
  }
  int slot;
  // Reuses the last freed slot first. Otherwise mHandleSize, the count of slots handed out so far,
  // grows: with 8 slots in use, slot 8 doubles the array to 16.
  if (mHandleFree == -1) {
    slot = mHandleSize++;
    if (slot >= static_cast<int>(mHandles.size())) {
      mHandles.resize(mHandles.size() < 8 ? 8 : mHandles.size() * 2);
    }
  } else {
    slot = mHandleFree;
    mHandleFree = mHandles[slot].next;
  }
  Handler& h = mHandles[slot];
  h.del = del;
  h.kind = kind;
  h.stat = stat;
  // New listeners go in front, so the newest is called first, and one added while its event is
  // dispatched is not reached by that walk.
  h.next = FirstOf(evt);
  SetFirst(evt, slot);
  mFuncMap.emplace(DelKey{std::string(evt), del}, slot);
}

// Returns the new head, which the caller must store with SetFirst. The removed listener's key must
// already be erased, since its callback is overwritten here. Removing slot 1 from 5→3→1 moves the
// listener of 5 into slot 1, frees slot 5 and returns 3. The chain is then 3→1, so the moved
// listener now runs last.
template <class T>
int Notifier<T>::RemoveHandle(std::string_view evt, int head, int idx) {
  if (head == -1) {
    ErrorBadHead();
    return -1;
  }
  if (idx != head) {
    // The first handler takes the removed one's place: no predecessor needed.
    Handler& first = mHandles[head];
    Handler& removed = mHandles[idx];
    // Found before the move below empties the callback that serves as the lookup key.
    auto entry = mFuncMap.find(DelKeyView{evt, &first.del});
    removed.del = std::move(first.del);
    removed.kind = first.kind;
    removed.stat = first.stat;
    if (entry != mFuncMap.end()) entry->second = idx;
  }
  int next = mHandles[head].next;
  FreeSlot(head);
  return next;
}

template <class T>
void Notifier<T>::Off(std::string_view evt) {
  // The walk in progress still follows these links, so slots are only marked; UnlinkFree takes
  // them out once a walk has met a marked one.
  if (Dispatching(evt)) {
    for (int s = FirstOf(evt); s >= 0; s = mHandles[s].next) mHandles[s].stat = STAT_FREE;
    return;
  }
  auto it = mEvtMap.find(evt);
  if (it == mEvtMap.end()) return;
  int slot = it->second;
  mEvtMap.erase(it);
  while (slot >= 0) {
    int next = mHandles[slot].next;
    EraseKey(evt, slot);
    FreeSlot(slot);
    slot = next;
  }
}

template <class T>
void Notifier<T>::Off(std::string_view evt, const CallbackBase& func) {
  auto found = mFuncMap.find(DelKeyView{evt, &func});
  if (Dispatching(evt)) {
    if (found != mFuncMap.end()) mHandles[found->second].stat = STAT_FREE;
    return;
  }
  if (found == mFuncMap.end()) return;
  int slot = found->second;
  mFuncMap.erase(found);
  int first = FirstOf(evt);
  if (first >= 0) {
    SetFirst(evt, RemoveHandle(evt, first, slot));
  } else {
    WarnForeignFunc(func, evt);
    mHandles[slot].stat = STAT_FREE;
  }
}

template <class T>
void Notifier<T>::OffTarget(std::string_view evt, const void* target) {
  int first = FirstOf(evt);
  if (first < 0) return;
  if (Dispatching(evt)) {
    for (int s = first; s >= 0; s = mHandles[s].next) {
      if (mHandles[s].stat != STAT_FREE && mHandles[s].del.Target() == target) mHandles[s].stat = STAT_FREE;
    }
    return;
  }
  // next is read before the removal. RemoveHandle may move the head's listener into s, but that
  // one was examined earlier in this loop, so going on from next misses none.
  for (int s = first; s >= 0;) {
    int next = mHandles[s].next;
    if (mHandles[s].del.Target() == target) {
      EraseKey(evt, s);
      first = RemoveHandle(evt, first, s);
    }
    s = next;
  }
  SetFirst(evt, first);
}

// Sweeps out the marked slots after a walk of the event has ended, when relinking can no longer
// upset it.
template <class T>
void Notifier<T>::UnlinkFree(std::string_view evt) {
  int first = FirstOf(evt);
  for (int s = first; s >= 0;) {
    int next = mHandles[s].next;
    if (mHandles[s].stat == STAT_FREE) {
      EraseKey(evt, s);
      first = RemoveHandle(evt, first, s);
    }
    s = next;
  }
  SetFirst(evt, first);
}

// Compares the hash first and the text last. With arguments boxed by Box, two emissions of the
// same pointer match, while two of the value 5 do not, since each has its own box.
template <class T>
int Notifier<T>::Find(std::string_view evt, const void* identity, Emiter emiter) const {
  size_t hash = EventHash(evt);
  for (size_t i = 0; i < mNotifies.size(); ++i) {
    const Notify& n = mNotifies[i];
    if (n.hash == hash && n.emiter == emiter && n.arg.identity == identity && n.evt == evt) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

template <class T>
void Notifier<T>::Queue(std::string_view evt, ArgBox arg, Emiter emiter) {
  // Decided at emission: a listener added later, even before the batch runs, does not receive this
  // one.
  if (FirstOf(evt) < 0) return;
  if (Find(evt, arg.identity, emiter) >= 0) return;  // the same emission is pending
  mNotifies.push_back({std::string(evt), std::move(arg), emiter, EventHash(evt)});
  try {
    Timer::CallLater(mOnEmit);  // one next-frame call per batch; a pending one is kept
  } catch (...) {
    mNotifies.pop_back();  // not scheduled: not pending either
    throw;
  }
}

template <class T>
bool Notifier<T>::RemoveEmit(std::string_view evt) {
  if (!IsEmit(evt)) return false;
  size_t before = mNotifies.size();
  // Reaches pending notifications only; a batch that OnEmit has already taken out still runs.
  std::erase_if(mNotifies, [&](const Notify& n) { return n.evt == evt; });
  return mNotifies.size() != before;
}

template <class T>
void Notifier<T>::Dispose() {
  mEvtMap.clear();
  mFuncMap.clear();
  mNotifies.clear();
  // A listener may be running from this array. Moving the vector keeps its elements where they
  // are, and the graveyard holds them until OnEmit ends.
  if (mDispatching) {
    life_->graveyard.push_back(std::move(mHandles));
    mHandles = std::vector<Handler>(8);
  } else {
    for (int i = 0; i < mHandleSize && i < static_cast<int>(mHandles.size()); ++i) mHandles[i] = Handler();
  }
  mHandleSize = 0;
  mHandleFree = -1;
  // Tells an EmitWith in progress that its slot numbers no longer apply.
  ++generation_;
}

template <class T>
void Notifier<T>::OnEmit() {
  if (mNotifies.empty()) return;
  if (mDispatching) {  // called from inside a dispatch: keep the batch for the next pass
    Timer::CallLater(mOnEmit);
    return;
  }
  // This copy keeps the alive flag readable even if a listener destroys the notifier.
  std::shared_ptr<Life> life = life_;
  // Up to 32 notifications fit the shared buffer; with 33, or while it is in use, the pass takes
  // over the whole vector.
  bool shared = mNotifies.size() <= Scratch().size() && !ScratchBusy();
  std::vector<Notify> own;
  std::vector<Notify>& batch = shared ? Scratch() : own;
  size_t n = mNotifies.size();
  if (shared) {
    ScratchBusy() = true;
    std::move(mNotifies.begin(), mNotifies.end(), batch.begin());
  } else {
    own = std::move(mNotifies);
  }
  mNotifies.clear();  // what is emitted from now on forms the next batch
  mDispatching = true;
  for (size_t i = 0; i < n; ++i) {
    Notify& notify = batch[i];
    mCurEvt = notify.evt;
    // Looked up only now, so listeners added or removed since the emission count.
    int first = FirstOf(notify.evt);
    if (first < 0) continue;
    bool dirty = notify.emiter(*this, first, notify.arg, life);
    if (!life->alive) break;
    if (dirty) UnlinkFree(notify.evt);
  }
  if (shared) {
    // The buffer outlives the pass and would otherwise keep the arguments alive until later
    // batches overwrote them.
    for (size_t i = 0; i < n; ++i) batch[i] = Notify();  // let go of the arguments
    ScratchBusy() = false;
  }
  if (!life->alive) return;  // a listener destroyed this notifier
  mDispatching = false;
  mCurEvt.clear();
  life_->graveyard.clear();
}

// Walks the chain from eidx and returns true when it met or left a slot marked free, so that
// OnEmit sweeps the event. A fixes the argument type this emission was made with.
template <class T>
template <class A>
bool Notifier<T>::EmitWith(Notifier& self, int eidx, const ArgBox& arg, const std::shared_ptr<Life>& life) {
  bool dirty = false;
  const void* kind = TypeTag<A>();
  const uint32_t generation = self.generation_;
  for (int slot = eidx; slot >= 0;) {
    Handler& h = self.mHandles[slot];
    if (h.stat == STAT_FREE) {
      dirty = true;
      slot = h.next;
      continue;
    }
    if (InvalidTarget(h.del)) {
      h.stat = STAT_FREE;
      dirty = true;
      slot = h.next;
      continue;
    }
    // Registered for another argument type: skipped for this emission but kept.
    if (h.kind != kind) {
      slot = h.next;
      continue;
    }
    // Called in place: during the call the array may grow (the callable moves, its
    // closure does not) and disposal sets the array aside (graveyard), so what runs
    // stays alive; h is not used after the call.
    try {
      if constexpr (std::is_void_v<A>) {
        h.del.template Invoke<void, T>(self.mTarget);
      } else {
        h.del.template Invoke<void, T, A>(self.mTarget, Unbox<A>(arg));
      }
    } catch (const std::exception& e) {
      // A throwing listener does not stop the others, and a once listener that throws is still
      // used up below.
      LogListenerFailure(&e);
    } catch (...) {
      LogListenerFailure(nullptr);
    }
    // Tested before self is touched again, because self may have been destroyed by the call.
    if (!life->alive) return dirty;                  // the notifier is gone
    if (self.generation_ != generation) return true;  // disposed meanwhile
    Handler& after = self.mHandles[slot];            // re-read: the array may have moved
    // The stat is read after the call, so a once listener that registers itself as permanent while
    // running stays.
    if (after.stat == STAT_ONCE) {
      after.stat = STAT_FREE;
      dirty = true;
    } else if (after.stat == STAT_FREE) {
      dirty = true;
    }
    slot = after.next;
  }
  return dirty;
}

}  // namespace orlith
