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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/callback.h"
#include "core/detail/notifier_core.h"
#include "core/timer.h"

namespace orlith {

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

  // One batch buffer per T, reused by every batch, and whether a batch holds it.
  static std::vector<Notify>& Scratch();
  static bool& ScratchBusy();

  bool Dispatching(std::string_view evt) const { return mDispatching && mCurEvt == evt; }
  // The event's first slot, -1 for none; setting -1 drops the event.
  int FirstOf(std::string_view evt) const;
  void SetFirst(std::string_view evt, int first);
  // Drops the map entry of the handler in the slot.
  void EraseKey(std::string_view evt, int slot);
  void FreeSlot(int slot);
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

}  // namespace orlith

#include "core/detail/notifier_impl.h"
