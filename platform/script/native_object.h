// platform/script/native_object.h
#pragma once
// Native objects that are not engine objects (a widget's geometry buffer, pointer
// and touch records, physics records) as Lua values. Such an object has no engine
// liveness, so its box carries its own: a token that the object drops when it goes
// (read through NativeClass<T>::Liveness), or a copy the box owns. Once the token
// has expired the value reads as none: ToNative gives null, tostring "null". There
// is no identity: each push is a new userdata.
//
//   template <> struct script::NativeClass<Geometry> {
//     static constexpr std::string_view kName = "Geometry";
//     static std::weak_ptr<const void> Liveness(const Geometry& g) { return g.Token(); }
//   };
//   script::Push(L, geometry);        // Convert<Geometry*>: nil for null
//   script::PushNativeCopy(L, record); // a copy the box owns
//
// Main thread only, like every Lua value.

#include <memory>
#include <string_view>
#include <typeinfo>

#include "platform/script/checks.h"
#include "platform/script/convert.h"

namespace script {

// Specialise with kName (the class name scripts and messages see) and, for objects
// that can go while Lua still holds them, Liveness.
template <class T>
struct NativeClass;

template <class T>
concept NativeClassType = requires { NativeClass<T>::kName; };

namespace detail {

struct NativeBox {
  void* object;
  const std::type_info* type;
  std::string_view name;
  std::weak_ptr<const void> alive;  // checked when tracked
  bool tracked;
  std::shared_ptr<const void> owner;  // a copy the box owns, or null
};

void PushNativeBox(lua_State* L, NativeBox box);
NativeBox* ToNativeBox(lua_State* L, int index);
// The object when the value is a live box of exactly `type`, else null.
void* ToNativeObject(lua_State* L, int index, const std::type_info& type);

}  // namespace detail

template <NativeClassType T>
void PushNative(lua_State* L, T* object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  detail::NativeBox box{object, &typeid(T), NativeClass<T>::kName, {}, false, nullptr};
  if constexpr (requires(const T& t) { NativeClass<T>::Liveness(t); }) {
    box.alive = NativeClass<T>::Liveness(*object);
    box.tracked = true;
  }
  detail::PushNativeBox(L, std::move(box));
}

// A copy of the value, owned by the box: changes on either side are not seen by the
// other.
template <NativeClassType T>
void PushNativeCopy(lua_State* L, const T& value) {
  auto copy = std::make_shared<T>(value);
  detail::PushNativeBox(L, {copy.get(), &typeid(T), NativeClass<T>::kName, {}, false, copy});
}

// The object of a live box of exactly T; null for anything else and once it went.
template <NativeClassType T>
T* ToNative(lua_State* L, int index) {
  return static_cast<T*>(detail::ToNativeObject(L, index, typeid(T)));
}

// Checked: nil and a box whose object went give null; another value raises
// "{T} expected, got {found}".
template <NativeClassType T>
T* CheckNative(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  if (detail::NativeBox* box = detail::ToNativeBox(L, index); box && *box->type == typeid(T)) {
    return ToNative<T>(L, index);
  }
  TypeError(L, index, NativeClass<T>::kName);
}

template <NativeClassType T>
struct Convert<T*> {
  static void Push(lua_State* L, T* v) { PushNative(L, v); }
  static T* Check(lua_State* L, int i) { return CheckNative<T>(L, i); }
  static bool Is(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    detail::NativeBox* box = detail::ToNativeBox(L, i);
    return box && *box->type == typeid(T);
  }
};

// A record pushed as a copy the script owns.
template <NativeClassType T>
struct Convert<T> {
  static void Push(lua_State* L, const T& v) { PushNativeCopy(L, v); }
};

}  // namespace script
