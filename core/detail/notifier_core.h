// core/detail/notifier_core.h
#pragma once
// The parts of Notifier<T> (core/notifier.h) that do not depend on T: listener
// states, logging, argument boxes and the keys of its maps.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/callback.h"

namespace orlith::detail {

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

  // Whether an A is boxed by value, so that no two emissions of it are equal.
  template <class A>
  static constexpr bool IsValueBox() {
    return !std::is_pointer_v<A> && !requires(const A& a) { a.Raw(); } &&
           !requires(const A& a) { a.get(); a.use_count(); };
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

  // The keys of the listener map: event and callback.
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
};

}  // namespace orlith::detail
