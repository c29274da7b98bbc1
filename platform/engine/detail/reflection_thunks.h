// platform/engine/detail/reflection_thunks.h
#pragma once
// The typed halves of the reflection records: what a Reflector<C> declaration
// stores in FieldInfo, PropertyInfo and MethodInfo to convert values and call
// members, and the registration the declaration macros run. It needs those records
// complete, so reflection.h includes it after them; include reflection.h, not this.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/engine/type_ref.h"
#include "platform/engine/value.h"

namespace engine {

namespace detail {

using DeclareFn = void (*)(TypeReflection&);
// Engine classes: attached on the first ReflectionOf after start-up.
bool AddPendingReflection(const Type& (*staticType)(), DeclareFn declare);
// Plain classes: the type and its reflection together.
const Type& MakePlainType(std::string_view fullName, std::string_view module, DeclareFn declare);

// What a parameter's converted argument is kept in until the call.
template <class T>
struct ParamStorage {
  using Type = T;
};
// A view owns nothing, so the converted text is kept in a string that the view can point into
// during the call.
template <>
struct ParamStorage<std::string_view> {
  using Type = std::string;
};
// References and const are stripped: const std::string& and std::string are both kept as
// std::string.
template <class T>
using Stored = typename ParamStorage<std::remove_cvref_t<T>>::Type;

// Hands a kept argument over in the form the parameter type A asks for. A text view looks into the
// kept string, an lvalue reference binds to the kept object, and anything else is moved out of it.
// After a move the stored value is spent, so each one serves a single call.
template <class A, class S>
decltype(auto) Pass(S& stored) {
  if constexpr (std::is_same_v<std::remove_cvref_t<A>, std::string_view>) {
    return std::string_view(stored);
  } else if constexpr (std::is_lvalue_reference_v<A>) {
    return static_cast<S&>(stored);
  } else {
    return std::move(stored);
  }
}

// Text views and C strings go straight to Value's constructor; every other result is converted by
// the traits of its bare type, so const T& and T take the same path.
template <class R>
Value ResultValue(R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*>) {
    return Value(r);
  } else {
    return ValueTraits<D>::To(r);
  }
}

// A parameter must be default-constructible because its storage exists before the conversion fills
// it. A non-const lvalue reference is ruled out, since the callee would write into that temporary
// storage and the caller would never see it: int& gives false, const int& and int give true.
template <class T>
constexpr bool kParamOk =
    ValueConvertible<Stored<T>> && std::is_default_constructible_v<Stored<T>> &&
    (!std::is_lvalue_reference_v<T> || std::is_const_v<std::remove_reference_t<T>>);

// Lists the stored types in parameter order, so a std::string_view parameter is described as
// std::string.
template <class... A>
std::vector<const TypeRef*> ParamRefs() {
  return {&TypeRefOf<Stored<A>>()...};
}

// Null stands for void. Both text forms are reported as std::string.
template <class R>
const TypeRef* ResultRef() {
  if constexpr (std::is_void_v<R>) {
    return nullptr;
  } else {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*>) {
      return &TypeRefOf<std::string>();
    } else {
      return &TypeRefOf<D>();
    }
  }
}

// Converts from left to right and stops at the first failure, leaving later slots at their
// defaults. `args` must hold one Value per parameter; with no parameters it is not read and the
// answer is true.
template <class... A, size_t... I>
bool ConvertArgs(const Value* args, std::tuple<Stored<A>...>& out, std::index_sequence<I...>) {
  return (ValueTraits<Stored<A>>::From(args[I], std::get<I>(out)) && ...);
}

// Calls f with the converted arguments and stores its result as a Value.
template <class R, class... A, class F>
bool CallWith(const Value* args, Value& result, F&& f) {
  // Must outlive the conversion of the result as well as the call: a function may return a
  // reference or view into one of its arguments.
  std::tuple<Stored<A>...> stored;
  // On a failed conversion nothing has been called and `result` is untouched.
  if (!ConvertArgs<A...>(args, stored, std::index_sequence_for<A...>{})) return false;
  if constexpr (std::is_void_v<R>) {
    std::apply([&](auto&... a) { f(Pass<A>(a)...); }, stored);
    // Clears whatever the caller's Value held before, so a void call does not seem to return an
    // old result.
    result = Value();
  } else {
    result = std::apply([&](auto&... a) { return ResultValue<R>(f(Pass<A>(a)...)); }, stored);
  }
  return true;
}

// Left undefined, so a function type that none of the specialisations below matches stops the
// build.
template <class F>
struct FnTraits;
// B is the class in the member pointer's type, C the one the instance is recovered as. They may
// differ for an inherited method: `self` must be turned back into C first, and ->* then makes the
// step to the base. The erased pointer has to be read with the very type it was stored with,
// qualifiers included.
#define ENGINE_DETAIL_MEMBER_FN(QUALS)                               \
  template <class R, class B, class... A>                            \
  struct FnTraits<R (B::*)(A...) QUALS> {                            \
    using Result = R;                                                \
    using Class = B;                                                 \
    static constexpr bool kMember = true;                            \
    template <class C>                                               \
    static bool Call(const MethodInfo& m, void* self, const Value* args, Value& out) { \
      auto fn = m.Function().As<R (B::*)(A...) QUALS>();             \
      C* c = SelfOf<C>(self);                                        \
      return CallWith<R, A...>(args, out, [&](auto&&... a) -> decltype(auto) { \
        return (c->*fn)(std::forward<decltype(a)>(a)...);            \
      });                                                            \
    }                                                                \
    static std::vector<const TypeRef*> Params() { return ParamRefs<A...>(); } \
    static constexpr bool kParamsOk = (kParamOk<A> && ...);          \
  };
// const and noexcept are part of a member function's type, so each combination needs its own
// specialisation.
ENGINE_DETAIL_MEMBER_FN()
ENGINE_DETAIL_MEMBER_FN(const)
ENGINE_DETAIL_MEMBER_FN(noexcept)
ENGINE_DETAIL_MEMBER_FN(const noexcept)
#undef ENGINE_DETAIL_MEMBER_FN

#define ENGINE_DETAIL_FREE_FN(QUALS)                                 \
  template <class R, class... A>                                     \
  struct FnTraits<R (*)(A...) QUALS> {                               \
    using Result = R;                                                \
    static constexpr bool kMember = false;                           \
    template <class C>                                               \
    static bool Call(const MethodInfo& m, void*, const Value* args, Value& out) { \
      auto fn = m.Function().As<R (*)(A...) QUALS>();                \
      return CallWith<R, A...>(args, out, [&](auto&&... a) -> decltype(auto) { \
        return fn(std::forward<decltype(a)>(a)...);                  \
      });                                                            \
    }                                                                \
    static std::vector<const TypeRef*> Params() { return ParamRefs<A...>(); } \
    static constexpr bool kParamsOk = (kParamOk<A> && ...);          \
  };
ENGINE_DETAIL_FREE_FN()
ENGINE_DETAIL_FREE_FN(noexcept)
#undef ENGINE_DETAIL_FREE_FN

template <class C, class M>
struct FieldThunks {
  static M C::*Member(const FieldInfo& f) { return f.Member().As<M C::*>(); }
  // A class that keeps values worked out from its stored fields has a public
  // `OnFieldsWritten()`: told before a field is written past its setters (or its
  // address handed out for a write), it drops what it kept.
  static void Written(void* self) {
    // Costs nothing for a class without the hook: the test is made at compile time.
    if constexpr (requires(C& c) { c.OnFieldsWritten(); }) SelfOf<C>(self)->OnFieldsWritten();
  }
  static Value Get(const FieldInfo& f, const void* self) {
    return ValueTraits<M>::To(SelfOf<C>(self)->*Member(f));
  }
  // The class is told before the conversion, hence also when the conversion then fails.
  static bool Set(const FieldInfo& f, void* self, const Value& v) {
    Written(self);
    return ValueTraits<M>::From(v, SelfOf<C>(self)->*Member(f));
  }
  // The notice comes once, when the address is taken. Later writes through a pointer that was kept
  // do not repeat it.
  static void* Address(const FieldInfo& f, void* self) {
    Written(self);
    return &(SelfOf<C>(self)->*Member(f));
  }
  // One call per field for template copies: the remap of the type is inlined.
  static void Copy(const FieldInfo& f, void* to, const void* from, const Remap* remap) {
    Written(to);
    M& dst = SelfOf<C>(to)->*Member(f);
    dst = SelfOf<C>(from)->*Member(f);
    // The remap works on the copy, after the assignment, so the source keeps its own references. A
    // null remap leaves them as copied.
    if constexpr (RemapOf<M>::kHasRefs) {
      if (remap) RemapOf<M>::Fn(&dst, *remap);
    }
  }
};

// Has the same signatures as the member thunks but ignores the instance, which may therefore be
// null. No OnFieldsWritten is called here.
template <class M>
struct StaticFieldThunks {
  static M* Var(const FieldInfo& f) { return f.Member().As<M*>(); }
  static Value Get(const FieldInfo& f, const void*) { return ValueTraits<M>::To(*Var(f)); }
  static bool Set(const FieldInfo& f, void*, const Value& v) {
    return ValueTraits<M>::From(v, *Var(f));
  }
  static void* Address(const FieldInfo& f, void*) { return Var(f); }
};

// Property accessors: member functions, or free functions for static properties.
template <class C, class G>
decltype(auto) CallGetter(G g, const void* self) {
  // The const is cast away so that getters not declared const can be called too.
  if constexpr (std::is_member_function_pointer_v<G>) {
    return (SelfOf<C>(const_cast<void*>(self))->*g)();
  } else {
    return g();
  }
}
template <class C, class S, class V>
void CallSetter(S s, void* self, V&& v) {
  if constexpr (std::is_member_function_pointer_v<S>) {
    (SelfOf<C>(self)->*s)(std::forward<V>(v));
  } else {
    s(std::forward<V>(v));
  }
}

// Finds the type a setter takes, whatever it returns. Only setters with exactly one parameter
// match; a const member function does not.
template <class S>
struct SetterParam;
template <class R, class B, class P>
struct SetterParam<R (B::*)(P)> {
  using Type = P;
};
template <class R, class B, class P>
struct SetterParam<R (B::*)(P) noexcept> {
  using Type = P;
};
template <class R, class P>
struct SetterParam<R (*)(P)> {
  using Type = P;
};
template <class R, class P>
struct SetterParam<R (*)(P) noexcept> {
  using Type = P;
};

template <class C, class G, class S>
struct PropertyThunks {
  using R = decltype(CallGetter<C>(std::declval<G>(), nullptr));
  static Value Get(const PropertyInfo& p, const void* self) {
    return ResultValue<R>(CallGetter<C>(p.Getter().As<G>(), self));
  }
  static bool Set(const PropertyInfo& p, void* self, const Value& v) {
    using P = typename SetterParam<S>::Type;
    Stored<P> stored{};
    // The setter runs only after a successful conversion, so a wrong value leaves the property as
    // it was.
    if (!ValueTraits<Stored<P>>::From(v, stored)) return false;
    CallSetter<C>(p.Setter().As<S>(), self, Pass<P>(stored));
    return true;
  }
};

// Shares the signature of the Call thunks, with record and instance unused. An engine object is
// created with new and held by a Ref from the start, a plain class is built by value. Arguments
// are converted first, so a bad one creates nothing.
template <class C, class... A>
bool Construct(const MethodInfo&, void*, const Value* args, Value& out) {
  if constexpr (std::is_base_of_v<Object, C>) {
    return CallWith<Ref<C>, A...>(args, out, [](auto&&... a) {
      return Ref<C>(new C(std::forward<decltype(a)>(a)...));
    });
  } else {
    return CallWith<C, A...>(args, out,
                             [](auto&&... a) { return C(std::forward<decltype(a)>(a)...); });
  }
}

}  // namespace detail

}  // namespace engine
