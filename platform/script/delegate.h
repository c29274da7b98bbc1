// platform/script/delegate.h
#pragma once
// Delegate<R(A...)>: a Lua function (with or without a self table) as a C++
// callable. Calling it opens a call frame on the function handle, pushes the self
// table first when bound with one, the arguments by Convert<A>, calls protected,
// reads the first result by Convert<R> (its type error closes the frame and is
// thrown as ScriptError) and restores the stack. A disposed function throws.
//
// Two delegates are equal when they call the same function handle (by registry
// reference, still set) with the same self table, or both are empty; that is how
// a callback added from Lua is found again for removal.

#include <memory>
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
}  // namespace detail

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  Delegate() = default;
  explicit Delegate(LuaFunctionPtr function) : function_(std::move(function)) {}
  Delegate(LuaFunctionPtr function, LuaTablePtr self)
      : function_(std::move(function)), self_(std::move(self)), withSelf_(true) {}

  explicit operator bool() const { return function_ != nullptr; }
  const LuaFunctionPtr& Function() const { return function_; }
  const LuaTablePtr& Self() const { return self_; }

  R operator()(A... args) const {
    if (!function_) {
      if constexpr (std::is_void_v<R>) return;
      else return R{};
    }
    UniverseGuard universe(function_->L());
    function_->BeginPCall();
    lua_State* L = function_->L();
    if (withSelf_) Convert<LuaTablePtr>::Push(L, self_);
    (Push(L, args), ...);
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

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (!a.function_ || !b.function_) return !a.function_ && !b.function_;
    int fa = a.function_->Ref(), fb = b.function_->Ref();
    int sa = a.self_ ? a.self_->Ref() : 0, sb = b.self_ ? b.self_->Ref() : 0;
    return fa > 0 && fa == fb && sa == sb;
  }

 private:
  LuaFunctionPtr function_;
  LuaTablePtr self_;
  bool withSelf_ = false;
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
