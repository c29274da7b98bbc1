// platform/script/delegate_registry.h
#pragma once
// The native callback types that scripts may supply as functions, and the making,
// moving and removal of such callbacks.
//
//   using OnPick = script::Callback<"Game_OnPick", void(int32_t)>;   // a registered type
//   OnPick::Type().creator = ...;        // slots, filled by the factory (delegates/)
//   OnPick cb = script::Check<OnPick>(L, 2);   // nil: none; a function: through the slot
//   cb = script::RemoveDelegate(cb, fn);       // first entry over fn; its hold goes later
//
// Each type is one Callback<Name, Sig>: the name keeps types of one signature apart
// (many share void()), and Type() is the type's one static object with its creator,
// check and push slots. A callback is none, or a list of entries (one, or several
// after Combine), each a wrapper (a ScriptDelegate) with the method bound over it, or
// a native function. Copies share the list, so SameAs tells one callback from another.
//
// The registry maps a type to a creator for requests that come with a run-time type.
// Both it and the slots are process-wide and filled on the script host's thread.
//
// Wrapper cache: per state, the wrappers made for (function), (function, self) are
// kept weakly; making a callback for a function again rebuilds one over the cached
// wrapper from its recorded method, without calling the creator (a wrapper recorded
// with another signature is replaced). The cache never keeps a function alive.
//
// Callback box: a callback pushed to Lua is a userdata of its own kind (one shared
// metatable per state) holding the callback and its type.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/script/convert.h"
#include "platform/script/delegate.h"
#include "platform/script/reference.h"

namespace script {

// A type name as a template argument.
template <size_t N>
struct DelegateName {
  char text[N]{};
  constexpr DelegateName(const char (&s)[N]) {  // NOLINT: implicit from a literal on purpose
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view View() const { return {text, N - 1}; }
};

// One registered callback type: its name and, behind DelegateTypeOf<T>, its slots.
class DelegateType {
 public:
  explicit DelegateType(std::string_view name) : name_(name) {}
  DelegateType(const DelegateType&) = delete;
  DelegateType& operator=(const DelegateType&) = delete;

  std::string_view Name() const { return name_; }

  // A callback of this type over a cached wrapper, from its recorded method; empty
  // when the method has another signature.
  virtual std::any Rebind(const std::shared_ptr<ScriptDelegate>& wrapper) const = 0;
  // The wrapper of a callback of this type made by a creator (null for none).
  virtual std::shared_ptr<ScriptDelegate> WrapperOf(const std::any& callback) const = 0;

 protected:
  ~DelegateType() = default;

 private:
  std::string_view name_;
};

// Makes a callback of one type from a function, a self table and the with-self flag.
using DelegateCreator =
    std::function<std::any(const LuaFunctionPtr& func, const LuaTablePtr& self, bool withSelf)>;

// The delegate registry.
class DelegateRegistry {
 public:
  static void Clear();
  // Throws std::logic_error when the type is already there.
  static void Add(const DelegateType& type, DelegateCreator creator);
  static size_t Count();
  // Null when the type is not registered.
  static const DelegateCreator* Find(const DelegateType& type);
  // The registered types in the order they were added.
  static std::vector<const DelegateType*> Types();
};

template <class T>
class DelegateTypeOf;

template <DelegateName Name, class Sig>
class Callback;

namespace detail {

template <class Sig>
struct SignatureId {
  static constexpr char id = 0;
};

// The wrapper cache of the function's state.
std::shared_ptr<ScriptDelegate> FindWrapper(const LuaFunctionPtr& func, const LuaTablePtr& self, bool withSelf);
void CacheWrapper(const std::shared_ptr<ScriptDelegate>& wrapper);
// "Delegate {name} not register", as a ScriptError.
[[noreturn]] void ThrowNotRegistered(const DelegateType& type);
// Schedules one hold of the handle to be dropped by its state's late beat (at once
// when it has no main state).
void DeferRelease(const std::shared_ptr<LuaRef>& ref);

// Callback boxes.
struct CallbackBox {
  const DelegateType* type;  // null once detached
  std::any callback;
};
void PushCallbackBox(lua_State* L, const DelegateType& type, std::any callback);
CallbackBox* ToCallbackBox(lua_State* L, int index);

inline uint64_t NextNativeIdentity() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace detail

template <DelegateName Name, class R, class... A>
class Callback<Name, R(A...)> {
 public:
  using Signature = R(A...);
  // A method bound over a wrapper.
  using Method = R (*)(const ScriptDelegate& wrapper, A... args);
  static constexpr std::string_view kName = Name.View();

  static DelegateTypeOf<Callback>& Type() {
    static DelegateTypeOf<Callback> type(kName);
    return type;
  }

  // None.
  Callback() = default;
  // Bound to a wrapper's method.
  Callback(std::shared_ptr<ScriptDelegate> wrapper, Method method)
      : entries_(std::make_shared<const std::vector<Entry>>(
            std::vector<Entry>{Entry{std::move(wrapper), method, {}, 0}})) {}
  // A native function.
  explicit Callback(std::function<R(A...)> native)
      : entries_(std::make_shared<const std::vector<Entry>>(
            std::vector<Entry>{Entry{nullptr, nullptr, std::move(native), detail::NextNativeIdentity()}})) {}

  explicit operator bool() const { return entries_ != nullptr; }
  // The same callback (a copy of it), not an equal one.
  bool SameAs(const Callback& other) const { return entries_ == other.entries_; }

  size_t Count() const { return entries_ ? entries_->size() : 0; }
  // The wrapper of entry i; null for native entries.
  const std::shared_ptr<ScriptDelegate>& WrapperAt(size_t i) const { return (*entries_)[i].wrapper; }

  // The entries in order; the last one's result.
  R operator()(A... args) const {
    if (!entries_) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    // Keep the list while it runs, also a list of one: an entry may drop the last
    // holder (its own field), and its captures live in the list.
    const std::shared_ptr<const std::vector<Entry>> keep = entries_;
    const std::vector<Entry>& entries = *keep;
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].Run(args...);
    return entries.back().Run(args...);
  }

  // a's entries followed by b's; either may be none.
  static Callback Combine(const Callback& a, const Callback& b) {
    if (!a) return b;
    if (!b) return a;
    std::vector<Entry> all(*a.entries_);
    all.insert(all.end(), b.entries_->begin(), b.entries_->end());
    return Callback(std::move(all));
  }
  // Without entry i; none when nothing is left.
  Callback Without(size_t i) const {
    std::vector<Entry> rest(*entries_);
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    return rest.empty() ? Callback() : Callback(std::move(rest));
  }
  // True when entry i is native and the same function as other's only entry.
  bool SameNativeAt(size_t i, const Callback& other) const {
    const Entry& e = (*entries_)[i];
    return !e.wrapper && other.Count() == 1 && e.identity == (*other.entries_)[0].identity;
  }

  // Over a cached wrapper from its recorded method; none when it was recorded with
  // another signature.
  static Callback Rebuild(const std::shared_ptr<ScriptDelegate>& wrapper) {
    const ScriptDelegate::Method& m = wrapper->RecordedMethod();
    if (!m || m.signature != &detail::SignatureId<Signature>::id) return {};
    return Callback(wrapper, reinterpret_cast<Method>(m.function));
  }
  // What a creator records on the wrapper it binds with method.
  static ScriptDelegate::Method Record(Method method) {
    return {&detail::SignatureId<Signature>::id, reinterpret_cast<void (*)()>(method)};
  }

 private:
  struct Entry {
    std::shared_ptr<ScriptDelegate> wrapper;
    Method method;
    std::function<R(A...)> native;
    uint64_t identity;
    R Run(A... args) const {
      if (method) return method(*wrapper, args...);
      return native(args...);
    }
  };
  explicit Callback(std::vector<Entry> entries)
      : entries_(std::make_shared<const std::vector<Entry>>(std::move(entries))) {}

  std::shared_ptr<const std::vector<Entry>> entries_;
};

// T's static object and its three slots.
template <class T>
class DelegateTypeOf final : public DelegateType {
 public:
  using Creator = std::function<T(const LuaFunctionPtr& func, const LuaTablePtr& self, bool withSelf)>;
  using Check = std::function<bool(lua_State* L, int pos)>;
  using Pusher = std::function<void(lua_State* L, const T& callback)>;

  using DelegateType::DelegateType;

  Creator creator;
  Check check;
  Pusher push;

  std::any Rebind(const std::shared_ptr<ScriptDelegate>& wrapper) const override {
    T t = T::Rebuild(wrapper);
    return t ? std::any(std::move(t)) : std::any();
  }
  std::shared_ptr<ScriptDelegate> WrapperOf(const std::any& callback) const override {
    const T* t = std::any_cast<T>(&callback);
    return t && t->Count() == 1 ? t->WrapperAt(0) : nullptr;
  }
};

template <class T>
concept RegisteredCallback = requires { T::Type(); typename T::Signature; };

// Create by type, through T's creator slot and the wrapper cache. A function that
// is absent or holds no reference gives the creator's answer (the type's empty
// callback); an unfilled slot raises "Delegate {name} not register".
template <RegisteredCallback T>
T CreateDelegate(const LuaFunctionPtr& func, const LuaTablePtr& self, bool withSelf) {
  DelegateTypeOf<T>& type = T::Type();
  if (!type.creator) detail::ThrowNotRegistered(type);
  if (!func || func->Ref() <= 0) return type.creator(nullptr, nullptr, withSelf);
  if (std::shared_ptr<ScriptDelegate> cached = detail::FindWrapper(func, self, withSelf)) {
    if (T t = T::Rebuild(cached)) return t;
  }
  T t = type.creator(func, self, withSelf);
  if (t.Count() == 1 && t.WrapperAt(0)) detail::CacheWrapper(t.WrapperAt(0));
  return t;
}
template <RegisteredCallback T>
T CreateDelegate(const LuaFunctionPtr& func) {
  return CreateDelegate<T>(func, nullptr, false);
}
template <RegisteredCallback T>
T CreateDelegate(const LuaFunctionPtr& func, const LuaTablePtr& self) {
  return CreateDelegate<T>(func, self, true);
}

// Create by run-time type, through the registry: the same rules; the callback comes
// in a std::any holding the type's Callback.
std::any CreateDelegate(const DelegateType& type, const LuaFunctionPtr& func);
std::any CreateDelegate(const DelegateType& type, const LuaFunctionPtr& func, const LuaTablePtr& self);

// The check of a callback-typed stack slot for T: nil, a detached box and a box of
// exactly T pass; a box of another type and every other value (a function too) fail.
template <RegisteredCallback T>
bool CheckDelegateSlot(lua_State* L, int pos) {
  if (lua_isnil(L, pos)) return true;
  detail::CallbackBox* box = detail::ToCallbackBox(L, pos);
  return box && (!box->type || box->type == &T::Type());
}

// Pushes nil for none, else the callback in a box.
template <RegisteredCallback T>
void PushDelegate(lua_State* L, const T& callback) {
  if (!callback) {
    lua_pushnil(L);
    return;
  }
  detail::PushCallbackBox(L, T::Type(), std::any(callback));
}

// Detaches a box from its callback: from then on it reads as none.
void UnlinkCallback(lua_State* L, int index);

// from without its first entry whose wrapper calls func (same positive reference);
// from unchanged when there is none. The removed entry's function handle loses one
// hold at the state's next late beat (DeferRelease), so another entry over the same
// handle keeps working.
template <RegisteredCallback T>
T RemoveDelegate(const T& from, const LuaFunctionPtr& func) {
  if (!func || func->Ref() <= 0) return from;
  for (size_t i = 0; i < from.Count(); ++i) {
    const std::shared_ptr<ScriptDelegate>& w = from.WrapperAt(i);
    if (w && w->Function() && w->Function()->Ref() == func->Ref()) {
      detail::DeferRelease(w->Function());
      return from.Without(i);
    }
  }
  return from;
}

// from without what: a native what by plain removal (its last occurrence); else the
// first entry whose wrapper equals what's (ScriptDelegate equality), whose function
// and self table then lose one hold each at the next late beat.
template <RegisteredCallback T>
T RemoveDelegate(const T& from, const T& what) {
  if (!from || what.Count() != 1) return from;
  const std::shared_ptr<ScriptDelegate>& target = what.WrapperAt(0);
  if (!target) {
    for (size_t i = from.Count(); i-- > 0;) {
      if (from.SameNativeAt(i, what)) return from.Without(i);
    }
    return from;
  }
  for (size_t i = 0; i < from.Count(); ++i) {
    const std::shared_ptr<ScriptDelegate>& w = from.WrapperAt(i);
    if (w && *w == *target) {
      detail::DeferRelease(w->Function());
      detail::DeferRelease(w->Self());
      return from.Without(i);
    }
  }
  return from;
}

// Stack values as registered callbacks: nil is none, a function goes through the
// type's creator slot (and the wrapper cache), a box of exactly T is taken as it is
// (a detached one reads none); anything else raises "{T} expected, got {found}".
// Pushes go through the push slot.
template <DelegateName Name, class Sig>
struct Convert<Callback<Name, Sig>> {
  using T = Callback<Name, Sig>;
  static void Push(lua_State* L, const T& v) {
    if (const auto& push = T::Type().push) {
      push(L, v);
    } else {
      PushDelegate(L, v);
    }
  }
  static T Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return T();
    if (lua_type(L, i) == LUA_TFUNCTION) return CreateDelegate<T>(ToLuaFunction(L, i));
    if (detail::CallbackBox* box = detail::ToCallbackBox(L, i)) {
      if (!box->type) return T();
      if (box->type == &T::Type()) return std::any_cast<const T&>(box->callback);
    }
    TypeError(L, i, T::kName);
  }
  static bool Is(lua_State* L, int i) {
    if (lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION) return true;
    detail::CallbackBox* box = detail::ToCallbackBox(L, i);
    return box && box->type == &T::Type();
  }
};

// The with-self form of a stack read: (function, self table) at two slots.
template <RegisteredCallback T>
T CheckCallback(lua_State* L, int index, int selfIndex) {
  LuaFunctionPtr func = Convert<LuaFunctionPtr>::Check(L, index);
  return CreateDelegate<T>(func, Convert<LuaTablePtr>::Check(L, selfIndex));
}

}  // namespace script
