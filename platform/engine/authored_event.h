// platform/engine/authored_event.h
#pragma once
// An authored event: a serialisable list of calls (a target object and the name of
// one of its methods, called through the reflection registry), which scene files
// and templates set, plus listeners added at run time. Controls raise their events
// through it, and parameterless entry methods of components are its usual targets.
//
//   class ClickEvent : public engine::AuthoredEvent<> { ENGINE_PLAIN(ClickEvent) };
//   ENGINE_REFLECT_AUTHORED_EVENT(ClickEvent, "My.ClickEvent", "My.Module")   // in the .cpp
//   r.Field("m_OnClick", &MyButton::m_OnClick);                              // a field like any other
//
// Invoke calls every listener in the order added, then every authored call in list
// order. A listener that throws, or an authored call that fails (no such method,
// arguments that fit none, a throw), is logged for that call and the others still
// run. An authored call whose target is unset or destroyed is skipped. A call made
// `withArguments` is handed the event's arguments; otherwise its method takes none.
//
// A member function of an engine object listens only while the object lives.
// Adding or removing a listener during Invoke is safe: one added meanwhile first
// runs at the next Invoke, one removed meanwhile is not called again.
//
// Copies carry the authored calls only: listeners belong to the instance that added
// them. Assigning replaces the calls and keeps the target's own listeners, so a
// field set by a scene file or copied from a template does not cut the wiring of
// the components that listen to it. Calls and member listeners hold their objects
// (engine::Ref), so the component that owns an event clears it in its ReleaseHeld.
// Main thread only.

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/value.h"

namespace engine {

// One authored call.
class PersistentCall {
  ENGINE_PLAIN(PersistentCall)

 public:
  PersistentCall() = default;
  PersistentCall(Ref<Object> target, std::string method, bool withArguments = false)
      : target(std::move(target)), method(std::move(method)), withArguments(withArguments) {}

  Ref<Object> target;
  std::string method;
  bool withArguments = false;
};

class AuthoredEventBase {
 public:
  using ListenerId = uint32_t;  // never 0

  AuthoredEventBase() = default;
  AuthoredEventBase(const AuthoredEventBase& other) : calls_(other.calls_) {}
  AuthoredEventBase& operator=(const AuthoredEventBase& other) {
    calls_ = other.calls_;
    return *this;
  }

  const std::vector<PersistentCall>& persistentCalls() const { return calls_; }
  int32_t GetPersistentEventCount() const { return static_cast<int32_t>(calls_.size()); }
  // Null when the index is out of range or the target is gone.
  Object* GetPersistentTarget(int32_t index) const;
  // "" when the index is out of range.
  std::string GetPersistentMethodName(int32_t index) const;
  void AddPersistentCall(PersistentCall call) { calls_.push_back(std::move(call)); }
  void ClearPersistentCalls() { calls_.clear(); }

  // Declares the serialised state on a concrete event class (the macro below).
  template <class C>
  static void DeclareFields(Reflector<C>& r) {
    r.Field("calls", &AuthoredEventBase::calls_);
  }

 protected:
  // Calls every authored call, each failure logged.
  void InvokePersistent(std::span<const Value> args) const;
  // The same listener identity for an object and one of its member functions.
  struct MemberKey {
    const void* owner = nullptr;
    const std::type_info* type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> bits{};
    bool operator==(const MemberKey& o) const {
      return owner == o.owner && type && o.type && *type == *o.type && bits == o.bits;
    }
  };
  // Logs what a listener threw.
  static void ReportListenerFailure(std::exception_ptr failure);

 private:
  std::vector<PersistentCall> calls_;
};

template <class... Args>
class AuthoredEvent : public AuthoredEventBase {
  static_assert((ValueConvertible<std::remove_cvref_t<Args>> && ...),
                "authored calls pass the arguments as Values: each needs a Value conversion");

 public:
  using Listener = std::function<void(Args...)>;

  AuthoredEvent() = default;
  AuthoredEvent(const AuthoredEvent& other) : AuthoredEventBase(other) {}
  AuthoredEvent& operator=(const AuthoredEvent& other) {
    AuthoredEventBase::operator=(other);
    return *this;
  }

  ListenerId AddListener(Listener listener) { return Add(std::move(listener), MemberKey{}); }
  // A member function of an object; RemoveListener with the same pair removes it.
  // An engine object is held weakly: once it is destroyed the listener is skipped.
  template <class T, class C>
    requires std::is_base_of_v<C, T>
  ListenerId AddListener(T* owner, void (C::*method)(Args...)) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return Add(
          [ref = Ref<T>(owner), method](Args... args) {
            if (T* o = ref.Get()) (o->*method)(args...);
          },
          KeyOf(owner, method));
    } else {
      return Add([owner, method](Args... args) { (owner->*method)(args...); }, KeyOf(owner, method));
    }
  }
  void RemoveListener(ListenerId id) {
    RemoveWhere([id](const Slot& s) { return s.id == id; });
  }
  // Removes the first listener added for this object and member function.
  template <class T, class C>
    requires std::is_base_of_v<C, T>
  void RemoveListener(T* owner, void (C::*method)(Args...)) {
    MemberKey key = KeyOf(owner, method);
    RemoveWhere([&key](const Slot& s) { return s.key == key; });
  }
  void RemoveAllListeners() {
    for (auto& s : slots_) s->removed = true;
    slots_.clear();
  }
  size_t listenerCount() const { return slots_.size(); }
  // Drops the calls and the listeners. Both may hold objects, so a component that
  // owns an event clears it in its ReleaseHeld.
  void Clear() {
    ClearPersistentCalls();
    RemoveAllListeners();
  }

  void Invoke(Args... args) const {
    if (!slots_.empty()) {
      std::vector<std::shared_ptr<Slot>> calls = slots_;
      for (const auto& s : calls) {
        if (s->removed) continue;
        try {
          s->listener(args...);
        } catch (...) {
          ReportListenerFailure(std::current_exception());
        }
      }
    }
    if (GetPersistentEventCount() == 0) return;
    if constexpr (sizeof...(Args) == 0) {
      InvokePersistent({});
    } else {
      const std::array<Value, sizeof...(Args)> values{Value(args)...};
      InvokePersistent(values);
    }
  }

 private:
  struct Slot {
    ListenerId id = 0;
    bool removed = false;
    MemberKey key;
    Listener listener;
  };

  template <class T, class M>
  static MemberKey KeyOf(T* owner, M method) {
    // The object's own address, whatever base the method came from.
    static_assert(sizeof(M) <= sizeof(MemberKey::bits), "member function pointers this wide are not kept");
    MemberKey key;
    key.owner = owner;
    key.type = &typeid(M);
    std::memcpy(key.bits.data(), &method, sizeof(M));
    return key;
  }

  ListenerId Add(Listener listener, MemberKey key) {
    auto slot = std::make_shared<Slot>();
    slot->id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    slot->key = key;
    slot->listener = std::move(listener);
    slots_.push_back(std::move(slot));
    return slots_.back()->id;
  }

  template <class P>
  void RemoveWhere(P match) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (match(**it)) {
        (*it)->removed = true;
        slots_.erase(it);
        return;
      }
    }
  }

  std::vector<std::shared_ptr<Slot>> slots_;
  ListenerId nextId_ = 1;
};

}  // namespace engine

// Defines a concrete event class's type and declares its authored calls, in the
// class's namespace (the class body holds ENGINE_PLAIN(Class)).
#define ENGINE_REFLECT_AUTHORED_EVENT(Class, FullName, ModuleName) \
  ENGINE_REFLECT_PLAIN(Class, FullName, ModuleName) { ::engine::AuthoredEventBase::DeclareFields(r); }
