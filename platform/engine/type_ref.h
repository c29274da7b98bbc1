// platform/engine/type_ref.h
#pragma once
// TypeRef: what a field, list element, parameter or result holds: a primitive type
// code, an engine class, a registered plain class, an enum, a math value type, an
// opaque pointer type or a list of one of these. Each TypeRef also carries the
// operations on storage of its C++ type, so the registry can read, write, copy and
// remap a slot it knows only by address.
//
// TypeRefOf<T>() gives the one TypeRef of a C++ type; it is built on first use and
// never changes, so any thread may read it. Classes and enums are named through
// functions and resolved when asked, so declarations never depend on the order in
// which static objects start.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/value.h"

namespace engine {

// Maps an object referenced from a copied tree to its copy; objects outside the
// tree come back unchanged.
using Remap = std::function<Object*(Object*)>;

// Operations on storage of one C++ type, addressed by pointer.
struct StorageOps {
  Value (*get)(const void* at);
  bool (*set)(void* at, const Value& v);  // false: v does not fit; storage unchanged
  void (*copy)(void* to, const void* from);
  void (*remap)(void* at, const Remap& remap);  // null when the type holds no references
};

// Operations on a list (std::vector) addressed by pointer. Indexes are checked by
// the caller.
struct ListOps {
  size_t (*count)(const void* list);
  void (*resize)(void* list, size_t n);
  void* (*element)(void* list, size_t i);  // null for packed bool lists
  Value (*get)(const void* list, size_t i);
  bool (*set)(void* list, size_t i, const Value& v);
};

// Operations on an optional plain class addressed by pointer.
struct OptionalOps {
  bool (*has)(const void* at);
  void* (*emplace)(void* at);  // the value, made from the class's defaults when empty
  void (*reset)(void* at);
};

struct TypeRef {
  TypeCode code = TypeCode::None;
  const Type& (*classFn)() = nullptr;     // Object and Struct
  const EnumInfo& (*enumFn)() = nullptr;  // Enum
  const TypeRef* element = nullptr;       // List
  const PointerTag* pointer = nullptr;    // Pointer
  const StorageOps* ops = nullptr;
  const ListOps* list = nullptr;
  const TypeRef* inner = nullptr;          // an optional plain class: the class's own type
  const OptionalOps* optional = nullptr;   // set for optional plain classes

  // The engine class (Object) or plain class (Struct); nullptr for other codes.
  const Type* ClassType() const { return classFn ? &classFn() : nullptr; }
  const EnumInfo* Enum() const { return enumFn ? &enumFn() : nullptr; }
  // True when None fits: references, texts, lists, pointers and Any.
  bool IsNullable() const;
  // "Int32", the class or enum's short name, "Sprite[]".
  std::string Name() const;

  friend bool operator==(const TypeRef& a, const TypeRef& b);
};

// How well a value fits a slot type, worst to best.
enum class Fit : uint8_t {
  No,
  Any,    // the slot takes any value
  Nil,    // None into a reference slot
  Widen,  // a number that widens without loss, or a list whose elements convert
  Base,   // an object of a class derived from the slot's class
  Exact,
};
// Agrees with ValueTraits<T>::From: From succeeds exactly when FitOf is not No.
Fit FitOf(const Value& v, const TypeRef& type);

template <class T>
const TypeRef& TypeRefOf();

namespace detail {

// Remaps a plain class's reference fields in place (reflection.cpp).
void RemapPlainFields(const Type& type, void* at, const Remap& remap);
// Remaps the objects inside a Value slot (reflection.cpp).
void RemapValue(Value& v, const Remap& remap);
// The remapped object when it is of class `type`, else the original: a copy of
// another class would break the slot's declared type.
Object* RemapChecked(Object* original, const Type& type, const Remap& remap);

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Class = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
  using Element = E;
};

template <class T>
constexpr auto RemapFnFor() -> void (*)(void*, const Remap&);

template <class T>
struct StorageOpsFor {
  static Value Get(const void* at) { return ValueTraits<T>::To(*static_cast<const T*>(at)); }
  static bool Set(void* at, const Value& v) { return ValueTraits<T>::From(v, *static_cast<T*>(at)); }
  static void Copy(void* to, const void* from) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
  }
  static constexpr StorageOps kOps{&Get, &Set, &Copy, RemapFnFor<T>()};
};

template <class E>
struct ListOpsFor {
  using L = std::vector<E>;
  static size_t Count(const void* l) { return static_cast<const L*>(l)->size(); }
  static void Resize(void* l, size_t n) { static_cast<L*>(l)->resize(n); }
  static void* Element(void* l, size_t i) {
    if constexpr (std::is_same_v<E, bool>) {
      return nullptr;
    } else {
      return &(*static_cast<L*>(l))[i];
    }
  }
  static Value Get(const void* l, size_t i) {
    return ValueTraits<E>::To((*static_cast<const L*>(l))[i]);
  }
  static bool Set(void* l, size_t i, const Value& v) {
    E e{};
    if (!ValueTraits<E>::From(v, e)) return false;
    (*static_cast<L*>(l))[i] = std::move(e);
    return true;
  }
  static constexpr ListOps kOps{&Count, &Resize, &Element, &Get, &Set};
};

template <class T>
struct IsOptional : std::false_type {};
template <class V>
struct IsOptional<std::optional<V>> : std::true_type {
  using Value = V;
};

template <class V>
struct OptionalOpsFor {
  static void* Emplace(void* at) {
    auto& o = *static_cast<std::optional<V>*>(at);
    if (!o) o.emplace();
    return &*o;
  }
  static bool Has(const void* at) { return static_cast<const std::optional<V>*>(at)->has_value(); }
  static void Reset(void* at) { static_cast<std::optional<V>*>(at)->reset(); }
  static constexpr OptionalOps kOps{&Has, &Emplace, &Reset};
};

// kHasRefs: storage of the type can hold object references; kFn remaps them.
template <class T>
struct RemapOf {
  static constexpr bool kHasRefs = false;
  static constexpr void (*kFn)(void*, const Remap&) = nullptr;
};
template <EngineClass T>
struct RemapOf<Ref<T>> {
  static void Fn(void* at, const Remap& remap) {
    Ref<T>& r = *static_cast<Ref<T>*>(at);
    Object* old = r.Raw();
    if (!old) return;
    Object* now = RemapChecked(old, T::StaticType(), remap);
    if (now != old) r = Ref<T>(static_cast<T*>(now));
  }
  static constexpr bool kHasRefs = true;
  static constexpr void (*kFn)(void*, const Remap&) = &Fn;
};
template <PlainClass T>
struct RemapOf<T> {
  static void Fn(void* at, const Remap& remap) { RemapPlainFields(T::StaticType(), at, remap); }
  static constexpr bool kHasRefs = true;
  static constexpr void (*kFn)(void*, const Remap&) = &Fn;
};
template <>
struct RemapOf<Value> {
  static void Fn(void* at, const Remap& remap) { RemapValue(*static_cast<Value*>(at), remap); }
  static constexpr bool kHasRefs = true;
  static constexpr void (*kFn)(void*, const Remap&) = &Fn;
};
template <class E>
struct RemapOf<std::vector<E>> {
  static void Fn(void* at, const Remap& remap) {
    if constexpr (RemapOf<E>::kHasRefs && !std::is_same_v<E, bool>) {
      for (auto& e : *static_cast<std::vector<E>*>(at)) RemapOf<E>::Fn(&e, remap);
    }
  }
  static constexpr bool kHasRefs = RemapOf<E>::kHasRefs && !std::is_same_v<E, bool>;
  static constexpr void (*kFn)(void*, const Remap&) = kHasRefs ? &Fn : nullptr;
};

template <class V>
struct RemapOf<std::optional<V>> {
  static void Fn(void* at, const Remap& remap) {
    if (auto& o = *static_cast<std::optional<V>*>(at)) RemapOf<V>::Fn(&*o, remap);
  }
  static constexpr bool kHasRefs = RemapOf<V>::kHasRefs;
  static constexpr void (*kFn)(void*, const Remap&) = kHasRefs ? &Fn : nullptr;
};

template <class T>
constexpr auto RemapFnFor() -> void (*)(void*, const Remap&) {
  return RemapOf<T>::kFn;
}

template <class T>
TypeRef MakeTypeRef() {
  TypeRef t;
  t.code = ValueTraits<T>::kCode;
  t.ops = &StorageOpsFor<T>::kOps;
  if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    t.element = &TypeRefOf<E>();
    t.list = &ListOpsFor<E>::kOps;
  } else if constexpr (RegisteredEnum<T>) {
    t.enumFn = &EnumInfoFor<T>;
  } else if constexpr (PlainClass<T>) {
    t.classFn = &T::StaticType;
  } else if constexpr (IsOptional<T>::value) {
    using V = typename IsOptional<T>::Value;
    t.classFn = &V::StaticType;
    t.inner = &TypeRefOf<V>();
    t.optional = &OptionalOpsFor<V>::kOps;
  } else if constexpr (IsRef<T>::value) {
    t.classFn = &IsRef<T>::Class::StaticType;
  } else if constexpr (std::is_pointer_v<T>) {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (EngineClass<P>) {
      t.classFn = &P::StaticType;
    } else {
      t.pointer = &PointerTagOf<P>();
    }
  }
  return t;
}

}  // namespace detail

template <class T>
const TypeRef& TypeRefOf() {
  static_assert(ValueConvertible<T>, "this C++ type has no Value conversion");
  static const TypeRef ref = detail::MakeTypeRef<T>();
  return ref;
}

}  // namespace engine
