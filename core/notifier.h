// core/notifier.h
#pragma once
// Notifier<T>: an event bus that belongs to one emitting object, its target of type
// T. Listeners register callbacks (callback.h) under event names, for every emission
// (On) or the next one only (Once); they are called with the target first and, for
// emissions that carry one, the argument.
//
//   Notifier<Win*> events(this);
//   events.On("opened", Callback<void(Win*)>(this, &Hud::OnOpened));
//   events.On<int>("score", Callback<void(Win*, int)>(this, &Hud::OnScore));
//   events.Emit("opened");         // queued: all pending emissions of a notifier are
//   events.Emit("score", 5);       // dispatched together by a Timer next-frame call
//
// Emitting calls nobody at once. An emission equal to one pending is dropped; an
// argument of a value type is boxed anew at every emission, so two emissions of
// equal values both run (pointer-like arguments are compared by identity). Plain
// listeners hear plain emissions only; listeners taking A hear emissions of an A.
// Listeners of one event run newest first. A listener whose target is gone (a
// destroyed engine object, an IAlive that is no longer alive) or that has no
// target at all is dropped without being called; a listener that throws is logged
// and the walk goes on (a once-listener is gone even so).
//
// Removal during a dispatch only marks listeners of the event being dispatched; they
// are unlinked after its walk. Registrations live in one slot array with a free list
// and per-event chains threaded through it, so registering and removing allocate
// nothing beyond map entries and the occasional doubling of the array.
//
// Main thread only. A notifier may be destroyed by one of its own listeners: the
// dispatch stops there. Receivers take their argument by value.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/callback.h"
#include "core/timer.h"

namespace orlith {

namespace detail {

// The parts of Notifier<T> that do not depend on T.
struct NotifierCore {
  static constexpr int STAT_FREE = 0;
  static constexpr int STAT_ONCE = 1;
  static constexpr int STAT_EVER = 2;

  // A listener that must not be called: none, without a target, or whose target
  // is a destroyed engine object or an IAlive that says it is not alive.
  static bool InvalidTarget(const CallbackBase& del) { return !del || del.IsStatic() || !del.TargetAlive(); }

  static void WarnNullFunc();
  static void WarnEmptyEvent();
  static void WarnInvalidTarget();
  static void ErrorBadHead();
  static void WarnForeignFunc(const CallbackBase& del, std::string_view evt);
  static void LogListenerFailure(const std::exception* e);

  // An argument kept with a pending notification: a fresh box per emission, whose
  // identity is the box (values) or the pointee (pointer-like arguments).
  struct ArgBox {
    std::shared_ptr<const void> value;
    const void* identity = nullptr;
    const void* type = nullptr;
  };

  template <class A>
  static const void* TypeTag() {
    static const char tag = 0;
    return &tag;
  }

  template <class A>
  static ArgBox Box(const A& a) {
    auto box = std::make_shared<const A>(a);
    const void* identity = box.get();
    if constexpr (std::is_pointer_v<A>) {
      identity = a;
    } else if constexpr (requires { a.Raw(); }) {
      identity = a.Raw();  // engine::Ref
    } else if constexpr (requires { a.get(); a.use_count(); }) {
      identity = a.get();  // std::shared_ptr
    }
    return {std::move(box), identity, TypeTag<A>()};
  }

  template <class A>
  static A Unbox(const ArgBox& arg) {
    if (arg.type != TypeTag<A>() || !arg.value) return A{};
    return *static_cast<const A*>(arg.value.get());
  }

  // Set to false when the notifier goes away, so a dispatch in progress stops.
  // Handler arrays let go of during a dispatch wait here until it ends: the
  // listener being called may be one of them.
  template <class H>
  struct LifeOf {
    bool alive = true;
    std::vector<std::vector<H>> graveyard;
  };

  // Pending batches are usually a handful; the hash keeps the duplicate test cheap.
  static size_t EventHash(std::string_view evt) { return std::hash<std::string_view>()(evt); }
};

}  // namespace detail

template <class T>
class Notifier : private detail::NotifierCore {
 public:
  using NotifierCore::STAT_EVER;
  using NotifierCore::STAT_FREE;
  using NotifierCore::STAT_ONCE;

  using Receiver = Callback<void(T)>;
  template <class A>
  using ReceiverOf = Callback<void(T, A)>;

  // One slot of the handle array.
  struct Handler {
    CallbackBase del;
    const void* kind = nullptr;  // TypeTag of the argument (void for plain listeners)
    int stat = STAT_FREE;
    int next = -1;  // the chain's next slot, or the free list's; -1 ends either
  };

  explicit Notifier(T target) : mTarget(std::move(target)), mOnEmit(this, &Notifier::OnEmit), mHandles(8) {}
  ~Notifier() {
    life_->alive = false;
    if (mDispatching) life_->graveyard.push_back(std::move(mHandles));
    Timer::ClearLater(mOnEmit);
  }
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  const T& target() const { return mTarget; }

  void On(std::string_view evt, const Receiver& func) { CreateHandle(evt, func, TypeTag<void>(), false); }
  template <class A>
  void On(std::string_view evt, const ReceiverOf<A>& func) {
    static_assert(!std::is_reference_v<A>, "receivers take their argument by value");
    CreateHandle(evt, func, TypeTag<A>(), false);
  }
  void Once(std::string_view evt, const Receiver& func) { CreateHandle(evt, func, TypeTag<void>(), true); }
  template <class A>
  void Once(std::string_view evt, const ReceiverOf<A>& func) {
    static_assert(!std::is_reference_v<A>, "receivers take their argument by value");
    CreateHandle(evt, func, TypeTag<A>(), true);
  }

  // Every listener of the event.
  void Off(std::string_view evt);
  // One listener.
  void Off(std::string_view evt, const CallbackBase& func);
  // The listeners of the event whose callback's target is that very object.
  template <class O>
  void Off(std::string_view evt, const O* target) {
    OffTarget(evt, CallbackBase::IdentityOf(target));
  }

  void Emit(std::string_view evt) { Queue(evt, {}, &EmitWith<void>); }
  template <class A>
  void Emit(std::string_view evt, const A& arg) {
    static_assert(!std::is_array_v<A>, "pass texts as std::string");
    Queue(evt, Box<A>(arg), &EmitWith<A>);
  }

  // Whether a plain emission of the event is pending.
  bool IsEmit(std::string_view evt) const { return Find(evt, nullptr, &EmitWith<void>) >= 0; }
  // Whether an emission equal to Emit(evt, arg) is pending: only pointer-like
  // arguments can be, as values are boxed anew.
  template <class A>
  bool IsEmit(std::string_view evt, const A& arg) const {
    return Find(evt, Box<A>(arg).identity, &EmitWith<A>) >= 0 && !IsValueBox<A>();
  }

  // False when no plain emission of the event is pending; otherwise drops every
  // pending emission of the event, whatever its argument.
  bool RemoveEmit(std::string_view evt);
  template <class A>
  bool RemoveEmit(std::string_view evt, const A& arg) {
    if (IsValueBox<A>()) return false;
    int at = Find(evt, Box<A>(arg).identity, &EmitWith<A>);
    if (at < 0) return false;
    mNotifies.erase(mNotifies.begin() + at);
    return true;
  }

  // Forgets every listener and pending emission; the notifier stays usable.
  void Dispose();

 private:
  using Life = LifeOf<Handler>;
  using Emiter = bool (*)(Notifier& self, int eidx, const ArgBox& arg, const std::shared_ptr<Life>& life);

  struct Notify {
    std::string evt;
    ArgBox arg;
    Emiter emiter = nullptr;
    size_t hash = 0;
  };

  struct DelKey {
    std::string evt;
    CallbackBase del;
  };
  struct DelKeyView {
    std::string_view evt;
    const CallbackBase* del;
  };
  struct DelKeyHash {
    using is_transparent = void;
    // The target is mixed in beside the function: listeners are mostly one method
    // on many objects, which would otherwise share one bucket. Equal callbacks have
    // equal targets, so this agrees with the equality.
    size_t Of(std::string_view evt, const CallbackBase& del) const {
      size_t h = EventHash(evt) * 33 + (del ? del.Hash() : 0);
      return h ^ (std::hash<const void*>()(del.Target()) * 0x9e3779b97f4a7c15ull);
    }
    size_t operator()(const DelKey& k) const { return Of(k.evt, k.del); }
    size_t operator()(const DelKeyView& k) const { return Of(k.evt, *k.del); }
  };
  struct DelKeyEqual {
    using is_transparent = void;
    static std::pair<std::string_view, const CallbackBase*> Parts(const DelKey& k) { return {k.evt, &k.del}; }
    static std::pair<std::string_view, const CallbackBase*> Parts(const DelKeyView& k) { return {k.evt, k.del}; }
    template <class X, class Y>
    bool operator()(const X& x, const Y& y) const {
      auto [ex, dx] = Parts(x);
      auto [ey, dy] = Parts(y);
      return ex == ey && *dx == *dy;
    }
  };
  struct EventHashFn {
    using is_transparent = void;
    size_t operator()(std::string_view evt) const { return EventHash(evt); }
  };

  template <class A>
  static constexpr bool IsValueBox() {
    return !std::is_pointer_v<A> && !requires(const A& a) { a.Raw(); } &&
           !requires(const A& a) { a.get(); a.use_count(); };
  }

  static std::vector<Notify>& Scratch() {
    static std::vector<Notify> buffer(32);  // one per T, reused by every batch
    return buffer;
  }
  static bool& ScratchBusy() {
    static bool busy = false;
    return busy;
  }

  bool Dispatching(std::string_view evt) const { return mDispatching && mCurEvt == evt; }

  int FirstOf(std::string_view evt) const {
    auto it = mEvtMap.find(evt);
    return it == mEvtMap.end() ? -1 : it->second;
  }
  void SetFirst(std::string_view evt, int first) {
    auto it = mEvtMap.find(evt);
    if (first < 0) {
      if (it != mEvtMap.end()) mEvtMap.erase(it);
    } else if (it != mEvtMap.end()) {
      it->second = first;
    } else {
      mEvtMap.emplace(std::string(evt), first);
    }
  }

  // Drops the map entry of the handler in the slot.
  void EraseKey(std::string_view evt, int slot) {
    auto entry = mFuncMap.find(DelKeyView{evt, &mHandles[slot].del});
    if (entry != mFuncMap.end() && entry->second == slot) mFuncMap.erase(entry);
  }

  void FreeSlot(int slot) {
    Handler& h = mHandles[slot];
    h.del = CallbackBase();
    h.kind = nullptr;
    h.stat = STAT_FREE;
    h.next = mHandleFree;
    mHandleFree = slot;
  }

  void CreateHandle(std::string_view evt, const CallbackBase& del, const void* kind, bool once);
  int RemoveHandle(std::string_view evt, int head, int idx);
  void OffTarget(std::string_view evt, const void* target);
  void UnlinkFree(std::string_view evt);
  void Queue(std::string_view evt, ArgBox arg, Emiter emiter);
  int Find(std::string_view evt, const void* identity, Emiter emiter) const;
  void OnEmit();

  template <class A>
  static bool EmitWith(Notifier& self, int eidx, const ArgBox& arg, const std::shared_ptr<Life>& life);

  T mTarget;
  Callback<void()> mOnEmit;
  std::unordered_map<std::string, int, EventHashFn, std::equal_to<>> mEvtMap;
  std::unordered_map<DelKey, int, DelKeyHash, DelKeyEqual> mFuncMap;
  std::vector<Notify> mNotifies;  // pending, in the order added
  std::vector<Handler> mHandles;
  int mHandleSize = 0;
  int mHandleFree = -1;
  std::string mCurEvt;
  bool mDispatching = false;
  uint32_t generation_ = 0;  // moves on Dispose, so a walk in progress stops
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
};

// ---------------------------------------------------------------------------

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
  auto found = mFuncMap.find(DelKeyView{evt, &del});
  if (found != mFuncMap.end()) {
    mHandles[found->second].stat = stat;  // keeps its place in the chain
    return;
  }
  int slot;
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
  h.next = FirstOf(evt);
  SetFirst(evt, slot);
  mFuncMap.emplace(DelKey{std::string(evt), del}, slot);
}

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
  std::erase_if(mNotifies, [&](const Notify& n) { return n.evt == evt; });
  return mNotifies.size() != before;
}

template <class T>
void Notifier<T>::Dispose() {
  mEvtMap.clear();
  mFuncMap.clear();
  mNotifies.clear();
  if (mDispatching) {
    life_->graveyard.push_back(std::move(mHandles));
    mHandles = std::vector<Handler>(8);
  } else {
    for (int i = 0; i < mHandleSize && i < static_cast<int>(mHandles.size()); ++i) mHandles[i] = Handler();
  }
  mHandleSize = 0;
  mHandleFree = -1;
  ++generation_;
}

template <class T>
void Notifier<T>::OnEmit() {
  if (mNotifies.empty()) return;
  if (mDispatching) {  // called from inside a dispatch: keep the batch for the next pass
    Timer::CallLater(mOnEmit);
    return;
  }
  std::shared_ptr<Life> life = life_;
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
    int first = FirstOf(notify.evt);
    if (first < 0) continue;
    bool dirty = notify.emiter(*this, first, notify.arg, life);
    if (!life->alive) break;
    if (dirty) UnlinkFree(notify.evt);
  }
  if (shared) {
    for (size_t i = 0; i < n; ++i) batch[i] = Notify();  // let go of the arguments
    ScratchBusy() = false;
  }
  if (!life->alive) return;  // a listener destroyed this notifier
  mDispatching = false;
  mCurEvt.clear();
  life_->graveyard.clear();
}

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
      LogListenerFailure(&e);
    } catch (...) {
      LogListenerFailure(nullptr);
    }
    if (!life->alive) return dirty;                  // the notifier is gone
    if (self.generation_ != generation) return true;  // disposed meanwhile
    Handler& after = self.mHandles[slot];            // re-read: the array may have moved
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
