// platform/script/bind.h
#pragma once
// The typed binder: a C++ function (or member function of an engine class) becomes
// a bound Lua function, with its arguments read by Convert<T> and its result
// pushed. Built at compile time, so a call costs what the hand-written C function
// would.
//
//   r.Function<script::Bind<&Add>>("Add");                    // exact count
//   r.Function<script::Overloads<&Scale1, &Scale3>>("Scale");  // by count, then type
//   r.Function<script::Bind<&Unit::Move>>("Move");            // self: a live Unit
//   r.Function<script::Bind<[](int a) { return a * 2; }>>("Twice");
//
// A wrong count raises "no overload for method takes '{n}' arguments"; a wrong
// type the type error of the first overload with that count, which is not called
// (overloads go by strict kinds: a number is no string there). A member function
// called on nil or on a destroyed object raises "{Class} expected, got ...".

#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/script/convert.h"

namespace script {

namespace detail {

template <class F>
struct Signature;

template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<Plain<A>...>;
  using Self = void;
  static constexpr int kArity = sizeof...(A);
};

template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<Plain<A>...>;
  using Self = C;
  static constexpr int kArity = sizeof...(A) + 1;
};

template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};

// A captureless lambda binds as the free function it stands for.
template <class M>
struct CallOperator;
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) const> : Signature<R (*)(A...)> {};

template <class F>
  requires std::is_class_v<F>
struct Signature<F> : CallOperator<decltype(&F::operator())> {};

template <class Tuple, size_t... I>
bool ArgsMatch(lua_State* L, int first, std::index_sequence<I...>) {
  return (Convert<std::tuple_element_t<I, Tuple>>::Is(L, first + static_cast<int>(I)) && ...);
}

template <class C>
C* CheckSelf(lua_State* L) {
  C* self = CheckObject<C>(L, 1);
  if (!self) TypeError(L, 1, C::StaticType().Name());
  return self;
}

template <auto F, size_t... I>
int Invoke(lua_State* L, std::index_sequence<I...>) {
  using S = Signature<decltype(F)>;
  using Args = typename S::Args;
  using R = typename S::Result;
  if constexpr (std::is_void_v<typename S::Self>) {
    if constexpr (std::is_void_v<R>) {
      F(Convert<std::tuple_element_t<I, Args>>::Check(L, 1 + static_cast<int>(I))...);
      return 0;
    } else {
      Push(L, F(Convert<std::tuple_element_t<I, Args>>::Check(L, 1 + static_cast<int>(I))...));
      return 1;
    }
  } else {
    auto* self = CheckSelf<typename S::Self>(L);
    if constexpr (std::is_void_v<R>) {
      (self->*F)(Convert<std::tuple_element_t<I, Args>>::Check(L, 2 + static_cast<int>(I))...);
      return 0;
    } else {
      Push(L, (self->*F)(Convert<std::tuple_element_t<I, Args>>::Check(L, 2 + static_cast<int>(I))...));
      return 1;
    }
  }
}

template <auto F>
int InvokeAll(lua_State* L) {
  using S = Signature<decltype(F)>;
  return Invoke<F>(L, std::make_index_sequence<std::tuple_size_v<typename S::Args>>{});
}

template <auto F>
bool Matches(lua_State* L) {
  using S = Signature<decltype(F)>;
  if (lua_gettop(L) != S::kArity) return false;
  constexpr int first = std::is_void_v<typename S::Self> ? 1 : 2;
  if constexpr (!std::is_void_v<typename S::Self>) {
    if (!Convert<typename S::Self*>::Is(L, 1)) return false;
  }
  return ArgsMatch<typename S::Args>(L, first, std::make_index_sequence<std::tuple_size_v<typename S::Args>>{});
}

// The name a strict kind check asks for, where a lenient conversion may take
// another kind (a number as a string).
template <class T>
constexpr const char* StrictName() {
  if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return "number";
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                       std::is_same_v<T, const char*>) {
    return "string";
  } else {
    return nullptr;
  }
}

template <class T>
void CheckStrict(lua_State* L, int i) {
  if (Convert<T>::Is(L, i)) return;
  // Plain kinds name themselves: their lenient checks would convert the value in
  // place (a number turned into a string) before any message.
  constexpr const char* plain = StrictName<T>();
  if constexpr (plain != nullptr) {
    TypeError(L, i, plain);
  } else {
    static_cast<void>(Convert<T>::Check(L, i));  // raises its own type error
    TypeError(L, i, "another value");            // a lenient conversion took it
  }
}

// Raises the first argument's type error without calling F.
template <auto F, size_t... I>
void RaiseTypeError(lua_State* L, std::index_sequence<I...>) {
  using S = Signature<decltype(F)>;
  constexpr int first = std::is_void_v<typename S::Self> ? 1 : 2;
  if constexpr (!std::is_void_v<typename S::Self>) CheckSelf<typename S::Self>(L);
  (CheckStrict<std::tuple_element_t<I, typename S::Args>>(L, first + static_cast<int>(I)), ...);
}

}  // namespace detail

template <auto F>
int Bind(lua_State* L) {
  if (lua_gettop(L) != detail::Signature<decltype(F)>::kArity) CountError(L);
  return detail::InvokeAll<F>(L);
}

template <auto... Fs>
int Overloads(lua_State* L) {
  int result = -1;
  // The first overload whose count and argument types fit.
  (void)((detail::Matches<Fs>(L) ? (result = detail::InvokeAll<Fs>(L), true) : false) || ...);
  if (result >= 0) return result;
  // None fits: the first with the right count reports its type error, uncalled.
  int top = lua_gettop(L);
  (void)(((detail::Signature<decltype(Fs)>::kArity == top)
              ? (detail::RaiseTypeError<Fs>(
                     L, std::make_index_sequence<std::tuple_size_v<typename detail::Signature<decltype(Fs)>::Args>>{}),
                 true)
              : false) ||
         ...);
  CountError(L);
}

}  // namespace script
