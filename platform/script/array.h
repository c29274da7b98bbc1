// platform/script/array.h
#pragma once
// Native arrays as Lua values: a userdata over C++ elements, indexed from 0.
//
//   script::PushArray(L, std::vector<float>{1, 2, 3});          // the array owns a copy
//   script::PushArray(L, std::span(bytes), holder);              // a view `holder` keeps alive
//   -- Lua: a[0], a[2] = 5, a.length, #a, for i, v in a:Items() do ... end
//
// Reads and writes are bounds-checked: an index outside 0 .. length-1, or one that is
// not a whole number, raises a Lua error and never touches memory out of range. A
// write takes the element's checked read, so a wrong type raises "{T} expected, got
// ..."; a view of const elements refuses writes. Elements are numbers, booleans,
// strings, engine objects (T* or engine::Ref<T>: a destroyed one reads nil), value
// types (also outside ones installed with hooks), Lua handles and engine::Value.
//
// All arrays share one script class, the class of native arrays, whose base is the
// plain object class; Registrar::BeginArrayClass re-opens it to add members. Names
// and messages call an array of T "{T}[]" ("number[]", "Vector3[]").
//
// Arrays have identity: the same elements (owner, element type, span and
// writability) pushed again while Lua still holds the first userdata give that very
// userdata, so a field read twice is one Lua value, and an array a script handed over
// comes back as itself. A per-state weak table keeps them; a new copy is a new array.
//
// Main-thread rule as for any Lua value; the owner is released when Lua collects
// the userdata (or when the state closes).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/value.h"
#include "platform/script/any.h"
#include "platform/script/convert.h"

namespace script {

namespace detail {

struct ArrayBox;

// What an array needs to know of its element type.
struct ArrayOps {
  void (*get)(lua_State* L, const ArrayBox& box, size_t i);            // pushes element i
  void (*set)(lua_State* L, ArrayBox& box, size_t i, int valueIndex);  // checked write
  engine::Value (*toValue)(const void* data, size_t i);                // null: no engine form
  std::string (*elementName)(lua_State* L);
};

struct ArrayBox {
  const ArrayOps* ops;
  void* data;
  size_t size;
  bool readOnly;
  std::shared_ptr<const void> owner;
  // Set for elements of a container that may move them (a vector that grows):
  // data and size are read anew from `holder` before each use, so the array
  // never keeps a pointer into storage that a resize freed.
  void (*locate)(ArrayBox& box) = nullptr;
  void* holder = nullptr;
};

// The name of the value type installed for a C++ type (built-in or through hooks).
std::string ValueTypeNameOf(lua_State* L, const std::type_info& type);

template <class T>
concept HasConvert = requires(lua_State* L, const T& v) {
  Convert<T>::Push(L, v);
  { Convert<T>::Check(L, 1) } -> std::convertible_to<T>;
};

template <class T>
std::string ElementName(lua_State* L) {
  if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, int64_t> && !std::is_same_v<T, uint64_t>) {
    return "number";
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return "Int64";
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return "UInt64";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_pointer_v<T>) {
    return std::string(std::remove_pointer_t<T>::StaticType().Name());
  } else if constexpr (requires { typename T::element_type; T::element_type::StaticType(); }) {
    return std::string(T::element_type::StaticType().Name());  // engine::Ref<X>
  } else if constexpr (std::is_same_v<T, LuaFunctionPtr>) {
    return "function";
  } else if constexpr (std::is_same_v<T, LuaTablePtr>) {
    return "table";
  } else if constexpr (std::is_same_v<T, engine::Value>) {
    return "Value";
  } else {
    return ValueTypeNameOf(L, typeid(T));
  }
}

template <class T>
struct ArrayElement {
  // A view would dangle once Lua collects the string.
  static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, const char*>,
                "array elements own their values: use std::string");
  static void Get(lua_State* L, const ArrayBox& box, size_t i) {
    const T& v = static_cast<const T*>(box.data)[i];
    if constexpr (HasConvert<T>) {
      Convert<T>::Push(L, v);
    } else {
      PushValue<T>(L, v);
    }
  }
  static void Set(lua_State* L, ArrayBox& box, size_t i, int valueIndex) {
    if constexpr (HasConvert<T>) {
      static_cast<T*>(box.data)[i] = Convert<T>::Check(L, valueIndex);
    } else {
      static_cast<T*>(box.data)[i] = CheckValue<T>(L, valueIndex);
    }
  }
  static engine::Value ToEngineValue(const void* data, size_t i) {
    if constexpr (engine::ValueConvertible<T>) {
      return engine::ValueTraits<T>::To(static_cast<const T*>(data)[i]);
    } else {
      return {};
    }
  }
  static constexpr ArrayOps kOps = {Get, Set, engine::ValueConvertible<T> ? ToEngineValue : nullptr,
                                    ElementName<T>};
};

// Pushes a new array userdata; the class of native arrays is made on first use.
void PushArrayBox(lua_State* L, ArrayBox box);
// Pushes the userdata already standing for the same elements, else a new one that is
// then entered in the state's weak table of arrays (a located array: the same
// holder, whatever its storage holds now).
void PushArrayView(lua_State* L, ArrayBox box);
// The box of an array userdata of this layer, or null; a located box is first
// brought up to date with its holder.
ArrayBox* ToArrayBox(lua_State* L, int index);

}  // namespace detail

// Pushes a new array that owns the elements.
template <class T>
void PushArray(lua_State* L, std::vector<T> items) {
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage; pass a span of bool");
  auto owned = std::make_shared<std::vector<T>>(std::move(items));
  detail::PushArrayView(L, {&detail::ArrayElement<T>::kOps, owned->data(), owned->size(), false, owned});
}

// Pushes a view of elements kept alive by owner (may be null when the elements
// outlive the state). Writable unless T is const. The same view pushed again is the
// same Lua value while that lives.
template <class T>
void PushArray(lua_State* L, std::span<T> items, std::shared_ptr<const void> owner) {
  using E = std::remove_const_t<T>;
  detail::PushArrayView(L, {&detail::ArrayElement<E>::kOps, const_cast<E*>(items.data()), items.size(),
                           std::is_const_v<T>, std::move(owner)});
}

// True for a native array of any element type.
inline bool IsArray(lua_State* L, int index) { return detail::ToArrayBox(L, index) != nullptr; }
// The element count of the array at index; 0 for any other value (nil included).
size_t ArrayLength(lua_State* L, int index);

// The elements of an array of T and what keeps them alive.
template <class T>
struct ArrayView {
  std::span<T> items;
  std::shared_ptr<const void> owner;
};

// The array of T at index; none for other values and arrays of other element
// types. ToArray<const T> also takes a read-only view; ToArray<T> does not.
template <class T>
std::optional<ArrayView<T>> ToArray(lua_State* L, int index) {
  using E = std::remove_const_t<T>;
  detail::ArrayBox* box = detail::ToArrayBox(L, index);
  if (!box || box->ops != &detail::ArrayElement<E>::kOps) return std::nullopt;
  if (box->readOnly && !std::is_const_v<T>) return std::nullopt;
  return ArrayView<T>{std::span<T>(static_cast<T*>(box->data), box->size), box->owner};
}

// Checked: an array of T, or raises "{T}[] expected, got {found}" (nil included).
template <class T>
ArrayView<T> CheckArray(lua_State* L, int index) {
  if (auto view = ToArray<T>(L, index)) return *view;
  TypeError(L, index, detail::ElementName<std::remove_const_t<T>>(L) + "[]");
}

// A view that Lua may use only while the lease lives, for elements that are the
// caller's for the length of one call: once the lease ends, every use of the array
// raises "the array is no longer valid" and C++ reads it as no array. The lease ends
// on the state's thread, with the universe held, before the state closes.
class ArrayLease {
 public:
  ArrayLease() = default;
  ArrayLease(lua_State* L, int ref) : L_(L), ref_(ref) {}
  ArrayLease(ArrayLease&& o) noexcept : L_(std::exchange(o.L_, nullptr)), ref_(o.ref_) {}
  ArrayLease& operator=(ArrayLease&& o) noexcept {
    if (this != &o) {
      End();
      L_ = std::exchange(o.L_, nullptr);
      ref_ = o.ref_;
    }
    return *this;
  }
  ~ArrayLease() { End(); }

  // Expires the view now.
  void End();

 private:
  lua_State* L_ = nullptr;
  int ref_ = 0;
};

// Pushes a writable view of items that expires with the returned lease. Each lease is
// a new array, outside the identity table: the same elements leased again later must
// not come back as the expired one.
template <class T>
[[nodiscard]] ArrayLease PushArrayLease(lua_State* L, std::span<T> items) {
  detail::PushArrayBox(L, {&detail::ArrayElement<T>::kOps, items.data(), items.size(), false, nullptr});
  lua_pushvalue(L, -1);
  return ArrayLease(L, luaL_ref(L, LUA_REGISTRYINDEX));
}

// A span argument of a delegate: the script gets the caller's elements themselves,
// for the length of the call.
template <class T>
struct Convert<std::span<T>> {
  static ArrayLease PushScoped(lua_State* L, std::span<T> items) { return PushArrayLease(L, items); }
};

}  // namespace script
