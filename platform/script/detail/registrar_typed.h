// platform/script/detail/registrar_typed.h
#pragma once
// The bound functions behind Registrar's typed properties (registrar.h): one
// instantiation per property, so a read costs what the hand-written getter would.

#include <functional>
#include <tuple>
#include <type_traits>

#include "platform/script/bind.h"
#include "platform/script/convert.h"
#include "platform/script/guard.h"

namespace script::detail {

// The parameters of a function, member function or captureless lambda.
template <class F, class = void>
struct Params;
template <class R, class... A>
struct Params<R (*)(A...)> {
  using List = std::tuple<A...>;
};
template <class R, class... A>
struct Params<R (*)(A...) noexcept> : Params<R (*)(A...)> {};
template <class R, class C, class... A>
struct Params<R (C::*)(A...)> : Params<R (*)(A...)> {};
template <class R, class C, class... A>
struct Params<R (C::*)(A...) const> : Params<R (*)(A...)> {};
template <class R, class C, class... A>
struct Params<R (C::*)(A...) noexcept> : Params<R (*)(A...)> {};
template <class R, class C, class... A>
struct Params<R (C::*)(A...) const noexcept> : Params<R (*)(A...)> {};
template <class F>
struct Params<F, std::enable_if_t<std::is_class_v<F>>> : Params<decltype(&F::operator())> {};

template <class P>
using Bare = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<P>>>;

// The class a getter reads: the class of a member pointer, else the callable's
// first parameter (T&, const T& or T*).
template <class G, class = void>
struct ReceiverOf {
  using Type = Bare<std::tuple_element_t<0, typename Params<G>::List>>;
};
template <class G>
struct ReceiverOf<G, std::enable_if_t<std::is_member_pointer_v<G>>> {
  template <class M>
  struct Class;
  template <class M, class C>
  struct Class<M C::*> {
    using Type = C;
  };
  using Type = typename Class<G>::Type;
};

// The value a setter takes: its last parameter, or the type of a data member or
// variable it writes.
template <class S, class = void>
struct ValueOf {
  using List = typename Params<S>::List;
  using Type = Plain<std::tuple_element_t<std::tuple_size_v<List> - 1, List>>;
};
template <class S>
struct ValueOf<S, std::enable_if_t<std::is_member_object_pointer_v<S>>> {
  template <class M>
  struct Member;
  template <class M, class C>
  struct Member<M C::*> {
    using Type = M;
  };
  using Type = typename Member<S>::Type;
};
template <class S>
struct ValueOf<S, std::enable_if_t<std::is_pointer_v<S> && std::is_object_v<std::remove_pointer_t<S>>>> {
  using Type = std::remove_pointer_t<S>;
};

// A pointer to a variable (not to a function): a static property's storage.
template <class P>
constexpr bool kIsVariable = std::is_pointer_v<P> && std::is_object_v<std::remove_pointer_t<P>>;

// A data member or variable the property may write; const ones stay read-only.
template <auto Get>
constexpr bool WritablePlace() {
  using G = decltype(Get);
  if constexpr (std::is_member_object_pointer_v<G> || kIsVariable<G>) {
    return !std::is_const_v<typename ValueOf<G>::Type>;
  } else {
    return false;
  }
}

// The receiver comes first, so its fault is reported before the value's.
template <class Self, auto Get>
int GetMember(lua_State* L) {
  auto* self = Self::Get(L);
  script::Push(L, std::invoke(Get, *self));
  return 1;
}

template <class Self, auto Set>
int SetMember(lua_State* L) {
  auto* self = Self::Set(L);
  using V = typename ValueOf<decltype(Set)>::Type;
  if constexpr (std::is_member_object_pointer_v<decltype(Set)>) {
    (*self).*Set = script::Check<V>(L, 2);
  } else {
    std::invoke(Set, *self, script::Check<V>(L, 2));
  }
  return 0;
}

template <auto Get>
int GetStatic(lua_State* L) {
  if constexpr (kIsVariable<decltype(Get)>) {
    script::Push(L, *Get);
  } else {
    script::Push(L, std::invoke(Get));
  }
  return 1;
}

// Static setters are called with the value alone.
template <auto Set>
int SetStatic(lua_State* L) {
  using V = typename ValueOf<decltype(Set)>::Type;
  if constexpr (kIsVariable<decltype(Set)>) {
    *Set = script::Check<V>(L, 1);
  } else {
    std::invoke(Set, script::Check<V>(L, 1));
  }
  return 0;
}

// Marks a setter left to the getter: a writable place is written, else read-only.
struct FromGetter {};

template <class Self, auto Get, auto Set>
constexpr lua_CFunction MemberSetter() {
  if constexpr (std::is_same_v<std::remove_cv_t<decltype(Set)>, FromGetter>) {
    if constexpr (WritablePlace<Get>()) return &Guarded<SetMember<Self, Get>>;
    return nullptr;
  } else if constexpr (std::is_null_pointer_v<decltype(Set)>) {
    return nullptr;
  } else {
    return &Guarded<SetMember<Self, Set>>;
  }
}

template <auto Get, auto Set>
constexpr lua_CFunction StaticSetter() {
  if constexpr (std::is_same_v<std::remove_cv_t<decltype(Set)>, FromGetter>) {
    if constexpr (WritablePlace<Get>()) return &Guarded<SetStatic<Get>>;
    return nullptr;
  } else if constexpr (std::is_null_pointer_v<decltype(Set)>) {
    return nullptr;
  } else {
    return &Guarded<SetStatic<Set>>;
  }
}

// A bound function: a lua_CFunction as it is, anything else through the typed
// binder.
template <auto F>
int CallRaw(lua_State* L) {
  return F(L);
}

template <auto F>
constexpr lua_CFunction BoundFunction() {
  using T = std::remove_cv_t<decltype(F)>;
  if constexpr (std::is_same_v<T, lua_CFunction>) {
    return &Guarded<F>;
  } else if constexpr (std::is_convertible_v<T, lua_CFunction>) {
    return &Guarded<CallRaw<F>>;  // a lambda of the C signature
  } else {
    return &Guarded<Bind<F>>;
  }
}

}  // namespace script::detail
