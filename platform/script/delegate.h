// platform/script/delegate.h
#pragma once
// Delegate<R(A...)>: a Lua function (with or without a self table) as a C++
// callable. Calling it opens a call frame on the function handle, pushes the self
// table first when bound with one, the arguments by Convert<A>, calls protected,
// reads the first result by Convert<R> (its type error closes the frame and is
// thrown as ScriptError) and restores the stack. A disposed function throws.
//
// Call and CallWithSelf choose the form per call (a callback bound to one of them
// always calls the same way); operator() calls in the form the delegate was made
// with. A void() Call is the handle's plain call.
//
// Two delegates are equal when they call the same function handle (by registry
// reference, still set) with the same self table, or both are empty; whether they
// were made with a self table does not count. That is how a callback added from Lua
// is found again for removal.
//
// An argument type whose Convert has PushScoped(L, v) pushes through it and keeps
// what it returns until the call has returned (an array view that expires then).

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/script/convert.h"
#include "platform/script/guard.h"
#include "platform/script/reference.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/universe_lock.h"

namespace script {

namespace detail {
// Reads a call's result under protection: the check's type error stays a Lua error.
template <class T>
struct ResultReader {
  T value{};
  static int Run(lua_State* L) {
    static_cast<ResultReader*>(lua_touserdata(L, 1))->value = Convert<T>::Check(L, 2);
    return 0;
  }
};

struct NoScope {};

template <class T>
auto PushArgument(lua_State* L, const T& v) {
  if constexpr (requires { Convert<Plain<T>>::PushScoped(L, v); }) {
    return Convert<Plain<T>>::PushScoped(L, v);
  } else {
    Push(L, v);
    return NoScope{};
  }
}
}  // namespace detail

// The script side of a delegate: the function, the self table (may be none) and the
// method a callback was bound through, recorded by whoever made the callback so that
// another callback can be rebuilt over this delegate later (delegate_registry.h).
class ScriptDelegate {
 public:
  // A recorded method: a function over the delegate, erased, with the identity of
  // its signature so a rebuild can tell whether it fits.
  struct Method {
    const void* signature = nullptr;
    void (*function)() = nullptr;
    explicit operator bool() const { return function != nullptr; }
  };

  ScriptDelegate() = default;
  explicit ScriptDelegate(LuaFunctionPtr function) : function_(std::move(function)) {}
  ScriptDelegate(LuaFunctionPtr function, LuaTablePtr self)
      : function_(std::move(function)), self_(std::move(self)), withSelf_(true) {}
  ScriptDelegate(const ScriptDelegate&) = default;
  ScriptDelegate(ScriptDelegate&&) = default;
  ScriptDelegate& operator=(const ScriptDelegate&) = default;
  ScriptDelegate& operator=(ScriptDelegate&&) = default;
  virtual ~ScriptDelegate() = default;

  explicit operator bool() const { return function_ != nullptr; }
  const LuaFunctionPtr& Function() const { return function_; }
  const LuaTablePtr& Self() const { return self_; }
  bool WithSelf() const { return withSelf_; }

  const Method& RecordedMethod() const { return method_; }
  void RecordMethod(Method method) { method_ = method; }

  friend bool operator==(const ScriptDelegate& a, const ScriptDelegate& b) {
    if (!a.function_ || !b.function_) return !a.function_ && !b.function_;
    int fa = a.function_->Ref(), fb = b.function_->Ref();
    int sa = a.self_ ? a.self_->Ref() : 0, sb = b.self_ ? b.self_->Ref() : 0;
    return fa > 0 && fa == fb && sa == sb;
  }

 protected:
  LuaFunctionPtr function_;
  LuaTablePtr self_;
  bool withSelf_ = false;
  Method method_;
};

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> : public ScriptDelegate {
 public:
  Delegate() = default;
  explicit Delegate(LuaFunctionPtr function) : ScriptDelegate(std::move(function)) {}
  Delegate(LuaFunctionPtr function, LuaTablePtr self) : ScriptDelegate(std::move(function), std::move(self)) {}

  R operator()(A... args) const { return Invoke(withSelf_, args...); }
  R Call(A... args) const {
    if constexpr (std::is_void_v<R> && sizeof...(A) == 0) {
      if (!function_) return;
      UniverseGuard universe(function_->L());
      function_->Call();
    } else {
      return Invoke(false, args...);
    }
  }
  R CallWithSelf(A... args) const { return Invoke(true, args...); }

 private:
  R Invoke(bool withSelf, A... args) const {
    if (!function_) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    UniverseGuard universe(function_->L());
    function_->BeginPCall();
    lua_State* L = function_->L();
    if (withSelf) Convert<LuaTablePtr>::Push(L, self_);
    // Braces run the pushes in order; what they return lives until the call is over.
    [[maybe_unused]] std::tuple scopes{detail::PushArgument(L, args)...};
    function_->PCall();
    if constexpr (std::is_void_v<R>) {
      function_->EndPCall();
    } else {
      int first = function_->FirstResult();
      bool returned = lua_gettop(L) >= first;  // no results reads as nil
      // A bad result raises a Lua error; run the check protected so it comes out
      // as ScriptError with the frame closed.
      detail::ResultReader<Plain<R>> read;
      lua_pushcfunction(L, Guarded<detail::ResultReader<Plain<R>>::Run>);
      lua_pushlightuserdata(L, &read);
      returned ? lua_pushvalue(L, first) : lua_pushnil(L);
      if (lua_pcall(L, 2, 0, 0) != 0) {
        std::string message = ErrorText(L);
        function_->EndPCall();
        throw ScriptError(message, TakeLastNativeError(L));
      }
      function_->EndPCall();
      return std::move(read.value);
    }
  }
};

// The delegate for the value at index: nil gives an empty one, a function a new
// delegate over its handle; anything else raises "function expected, got ...".
template <class Sig>
Delegate<Sig> CheckDelegate(lua_State* L, int index) {
  return Delegate<Sig>(Convert<LuaFunctionPtr>::Check(L, index));
}
template <class Sig>
Delegate<Sig> CheckDelegate(lua_State* L, int index, int selfIndex) {
  return Delegate<Sig>(Convert<LuaFunctionPtr>::Check(L, index), Convert<LuaTablePtr>::Check(L, selfIndex));
}

}  // namespace script
