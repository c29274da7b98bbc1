// core/callback.h
#pragma once
// Callback<R(A...)>: a callable with identity. Timer (timer.h), the main-thread
// subscribers of ThreadManager and the event notifier key pending work by it.
// (Notifier authors: key maps with CallbackHash / CallbackEqual below, test targets
// with IsStatic() and TargetAlive(), compare a target with Target() ==
// CallbackBase::IdentityOf(obj), and call typed through Invoke<R, A...>, which throws
// InvalidCastError for another shape. IAlive is in core/alive.h.)
//
// Identity: two callbacks are equal when they call the same function on the same
// target object; combined callbacks when their part lists are equal in order; two
// empty ones are equal. The hash covers the function alone, so callbacks of one
// function on different targets share a bucket and equality tells them apart.
//
//   Callback<void()>(&Free)                    a free or static function: no target
//   Callback<void(int)>(this, &Widget::Set)    a member function on a target
//   Callback<void()>(this, [this] { ... })     a lambda bound to a target: identified
//                                              by the lambda expression and the target
//                                              (its captures do not count)
//   Callback<void()>([] { ... })               a captureless lambda: no target
//   Callback<void()>([n] { ... })              a capturing lambda without a target: its
//                                              closure is the target, so each such
//                                              construction is a new identity, shared
//                                              by its copies
//
// An engine-object target is pinned (its memory, not its life), so a destroyed target
// is detected (TargetDestroyed) and never called by the framework's schedulers. Copies
// of the function and member forms allocate nothing; copies may cross threads, calls
// belong to whoever owns the target.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/alive.h"
#include "platform/engine/object.h"
#include "platform/engine/value.h"

namespace orlith {

// A callback or a dynamic value called or read as a type it does not have.
class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class Sig>
class Callback;

namespace detail {

template <class Sig>
struct SigId {
  static constexpr char id = 0;
};

// What a callback's function is: one per function kind and signature.
struct CallbackTag {
  std::string_view name;  // a description of the function, for logs
  const void* sig;        // SigId of the call signature
};

template <class K, class Sig>
struct TagOf {
  static constexpr CallbackTag value{engine::detail::PointerTypeName<K>(), &SigId<Sig>::id};
};

struct CombinedKind {};

}  // namespace detail

// Identity, target and description of a callback of any signature. Timer and the
// notifier keep callbacks as CallbackBase; Callback<Sig> adds only typed making and
// calling, no data, so slicing loses nothing.
class CallbackBase {
 public:
  CallbackBase() = default;
  CallbackBase(const CallbackBase&) = default;
  CallbackBase& operator=(const CallbackBase&) = default;
  // A moved-from callback is empty.
  CallbackBase(CallbackBase&& o) noexcept { MoveFrom(o); }
  CallbackBase& operator=(CallbackBase&& o) noexcept {
    if (this != &o) MoveFrom(o);
    return *this;
  }

  // False for the empty callback ("none").
  explicit operator bool() const { return tag_ != nullptr; }
  bool IsCombined() const { return kind_ == Kind::Combined; }

  // True when there is no target object (a free or static function, a captureless
  // lambda). A combined callback answers for its last part.
  bool IsStatic() const { return identity_ == nullptr; }
  // The target's identity: the address of the most derived object, or null.
  const void* Target() const { return identity_; }
  // The target when it is an engine object (also once destroyed), else null.
  engine::Object* TargetObject() const { return object_.Raw(); }
  // True when the target is an engine object that has been destroyed.
  bool TargetDestroyed() const { return object_.Raw() && object_.Raw()->destroyed(); }
  // False when the target is a destroyed engine object or an IAlive that says no.
  bool TargetAlive() const {
    if (TargetDestroyed()) return false;
    return !alive_ || alive_->IsAlive();
  }

  // The function's description (its class and signature, or the lambda's place).
  std::string_view Describe() const { return tag_ ? tag_->name : std::string_view(); }

  // The parts in call order: a single callback is its own one part, the empty one has
  // none.
  std::span<const CallbackBase> Parts() const;

  size_t Hash() const;
  friend bool operator==(const CallbackBase& a, const CallbackBase& b);

  // The identity Target() reports for an object given by any of its bases.
  template <class T>
  static const void* IdentityOf(const T* p) {
    if constexpr (std::is_polymorphic_v<T>) {
      return p ? dynamic_cast<const void*>(p) : nullptr;
    } else {
      return p;
    }
  }

  // Calls the callback as R(A...); InvalidCastError when it has another signature,
  // std::bad_function_call when it is empty. A combined callback calls its parts in
  // order and gives the last result; a throw ends the walk.
  template <class R, class... A>
  R Invoke(A... args) const {
    if (!tag_ || tag_->sig != &detail::SigId<R(A...)>::id) [[unlikely]] {
      ThrowBadCall(engine::detail::PointerTypeName<R(A...)>());
    }
    return reinterpret_cast<R (*)(const CallbackBase&, A...)>(thunk_)(*this, std::forward<A>(args)...);
  }

 protected:
  template <class Sig>
  friend class Callback;

  enum class Kind : uint8_t { Empty, Function, Member, Lambda, Combined };

  template <class T>
  void SetTarget(T* target) {
    using U = std::remove_cv_t<T>;
    target_ = const_cast<U*>(target);
    identity_ = IdentityOf(target);
    if constexpr (std::is_base_of_v<engine::Object, U>) {
      object_ = engine::Ref<engine::Object>(const_cast<engine::Object*>(static_cast<const engine::Object*>(target)));
    }
    if constexpr (std::is_base_of_v<IAlive, U>) {
      alive_ = target;
    } else if constexpr (std::is_polymorphic_v<U>) {
      alive_ = dynamic_cast<const IAlive*>(target);
    }
  }
  template <class P>
  void SetBits(P p) {
    static_assert(sizeof(P) <= sizeof(bits_) && std::is_trivially_copyable_v<P>);
    std::memcpy(bits_, &p, sizeof(P));
  }
  template <class P>
  P Bits() const {
    P p;
    std::memcpy(&p, bits_, sizeof(P));
    return p;
  }
  void* TargetPointer() const { return target_; }
  void* State() const { return state_.get(); }
  const std::vector<CallbackBase>& PartList() const {
    return *static_cast<const std::vector<CallbackBase>*>(state_.get());
  }

  void MoveFrom(CallbackBase& o) noexcept {
    tag_ = std::exchange(o.tag_, nullptr);
    bits_[0] = std::exchange(o.bits_[0], 0);
    bits_[1] = std::exchange(o.bits_[1], 0);
    thunk_ = std::exchange(o.thunk_, nullptr);
    target_ = std::exchange(o.target_, nullptr);
    identity_ = std::exchange(o.identity_, nullptr);
    object_ = std::move(o.object_);
    alive_ = std::exchange(o.alive_, nullptr);
    state_ = std::move(o.state_);
    kind_ = std::exchange(o.kind_, Kind::Empty);
  }

  // Out of line, so calls stay small: bad_function_call when empty, else InvalidCastError.
  [[noreturn]] void ThrowBadCall(std::string_view calledAs) const;

  // Makes a combined callback of the given parts (at least two).
  void SetCombined(const detail::CallbackTag* tag, void (*thunk)(), std::vector<CallbackBase> parts);

  const detail::CallbackTag* tag_ = nullptr;
  uintptr_t bits_[2] = {0, 0};          // function or member pointer
  void (*thunk_)() = nullptr;           // R (*)(const CallbackBase&, A...)
  void* target_ = nullptr;              // the target as the thunk reads it
  const void* identity_ = nullptr;      // most derived address of the target
  engine::Ref<engine::Object> object_;  // pins an engine-object target's memory
  const IAlive* alive_ = nullptr;
  std::shared_ptr<void> state_;         // a lambda's closure, or the part list
  Kind kind_ = Kind::Empty;
};

struct CallbackHash {
  size_t operator()(const CallbackBase& c) const noexcept { return c.Hash(); }
};
struct CallbackEqual {
  bool operator()(const CallbackBase& a, const CallbackBase& b) const noexcept { return a == b; }
};

template <class R, class... A>
class Callback<R(A...)> : public CallbackBase {
  using Sig = R(A...);

 public:
  Callback() = default;
  Callback(std::nullptr_t) {}

  // A free or static function.
  Callback(R (*fn)(A...)) {
    if (!fn) return;
    Make(&detail::TagOf<R (*)(A...), Sig>::value, Kind::Function, &CallFunction);
    SetBits(fn);
  }

  // A member function of C on a target of class T (C or derived from it).
  template <class T, class C>
    requires std::is_base_of_v<C, std::remove_cv_t<T>>
  Callback(T* target, R (C::*method)(A...)) {
    if (!target || !method) return;
    Make(&detail::TagOf<R (C::*)(A...), Sig>::value, Kind::Member, &CallMember<T, C, R (C::*)(A...)>);
    SetBits(method);
    SetTarget(target);
  }
  template <class T, class C>
    requires std::is_base_of_v<C, std::remove_cv_t<T>>
  Callback(T* target, R (C::*method)(A...) const) {
    if (!target || !method) return;
    Make(&detail::TagOf<R (C::*)(A...) const, Sig>::value, Kind::Member,
         &CallMember<T, C, R (C::*)(A...) const>);
    SetBits(method);
    SetTarget(target);
  }

  // A lambda or function object (see the identity rules at the top).
  template <class F>
    requires(std::is_class_v<std::remove_cvref_t<F>> &&
             !std::is_base_of_v<CallbackBase, std::remove_cvref_t<F>> &&
             std::is_invocable_r_v<R, std::remove_cvref_t<F>&, A...>)
  Callback(F&& f) {
    using D = std::remove_cvref_t<F>;
    Make(&detail::TagOf<D, Sig>::value, Kind::Lambda, &CallLambda<D>);
    state_ = std::make_shared<D>(std::forward<F>(f));
    if constexpr (!std::is_empty_v<D>) identity_ = state_.get();
  }
  template <class T, class F>
    requires(std::is_class_v<std::remove_cvref_t<F>> &&
             !std::is_base_of_v<CallbackBase, std::remove_cvref_t<F>> &&
             std::is_invocable_r_v<R, std::remove_cvref_t<F>&, A...>)
  Callback(T* target, F&& f) : Callback(std::forward<F>(f)) {
    identity_ = nullptr;
    if (target) SetTarget(target);
  }

  R operator()(A... args) const { return Invoke<R, A...>(std::forward<A>(args)...); }

  // a's parts followed by b's; either may be empty.
  static Callback Combine(const Callback& a, const Callback& b) {
    if (!a) return b;
    if (!b) return a;
    std::vector<CallbackBase> parts;
    for (const CallbackBase& p : a.Parts()) parts.push_back(p);
    for (const CallbackBase& p : b.Parts()) parts.push_back(p);
    Callback out;
    out.SetCombined(&detail::TagOf<detail::CombinedKind, Sig>::value,
                    reinterpret_cast<void (*)()>(&CallCombined), std::move(parts));
    return out;
  }

  // `from` without the last occurrence of `what`'s part list; `from` unchanged when
  // the list does not occur. Empty when nothing is left.
  static Callback Remove(const Callback& from, const Callback& what) {
    if (!from || !what) return from;
    std::span<const CallbackBase> all = from.Parts();
    std::span<const CallbackBase> sub = what.Parts();
    if (sub.size() > all.size()) return from;
    for (size_t start = all.size() - sub.size() + 1; start-- > 0;) {
      bool match = true;
      for (size_t i = 0; i < sub.size() && match; ++i) match = all[start + i] == sub[i];
      if (!match) continue;
      std::vector<CallbackBase> rest(all.begin(), all.begin() + start);
      rest.insert(rest.end(), all.begin() + start + sub.size(), all.end());
      if (rest.empty()) return Callback();
      if (rest.size() == 1) return Callback(rest.front());
      Callback out;
      out.SetCombined(&detail::TagOf<detail::CombinedKind, Sig>::value,
                      reinterpret_cast<void (*)()>(&CallCombined), std::move(rest));
      return out;
    }
    return from;
  }

 private:
  // A part taken back out of a combined callback of this signature.
  explicit Callback(const CallbackBase& part) : CallbackBase(part) {}

  template <class Fn>
  void Make(const detail::CallbackTag* tag, Kind kind, Fn thunk) {
    tag_ = tag;
    kind_ = kind;
    thunk_ = reinterpret_cast<void (*)()>(static_cast<R (*)(const CallbackBase&, A...)>(thunk));
  }

  static R CallFunction(const CallbackBase& c, A... args) {
    return c.template Bits<R (*)(A...)>()(std::forward<A>(args)...);
  }
  template <class T, class C, class M>
  static R CallMember(const CallbackBase& c, A... args) {
    using U = std::remove_cv_t<T>;
    U* target = static_cast<U*>(c.TargetPointer());
    return (static_cast<C*>(target)->*c.template Bits<M>())(std::forward<A>(args)...);
  }
  template <class D>
  static R CallLambda(const CallbackBase& c, A... args) {
    D& f = *static_cast<D*>(c.State());
    if constexpr (std::is_void_v<R>) {
      f(std::forward<A>(args)...);
    } else {
      return f(std::forward<A>(args)...);
    }
  }
  static R CallCombined(const CallbackBase& c, A... args) {
    // Keep the list alive while the parts run: a part may drop the last holder.
    std::shared_ptr<void> keep = c.state_;
    const auto& parts = *static_cast<const std::vector<CallbackBase>*>(keep.get());
    for (size_t i = 0; i + 1 < parts.size(); ++i) parts[i].Invoke<R, A...>(args...);
    return parts.back().Invoke<R, A...>(args...);
  }
};

}  // namespace orlith
