// platform/engine/detail/reflection_erased.h
#pragma once
// How the reflection records (reflection.h) keep what they call: member and
// function pointers with their type erased, and instances as void*.

#include <cstring>
#include <type_traits>

#include "platform/engine/object.h"

namespace engine {

namespace detail {
// Member pointers and function pointers kept without their type.
struct Erased {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};
  template <class P>
  static Erased Of(P p) {
    static_assert(sizeof(P) <= sizeof(bytes) && std::is_trivially_copyable_v<P>);
    Erased e;
    std::memcpy(e.bytes, &p, sizeof(P));
    return e;
  }
  template <class P>
  P As() const {
    P p;
    std::memcpy(&p, bytes, sizeof(P));
    return p;
  }
};

// An instance is passed as void*: the Object* of an engine object, or the address of
// a plain class.
template <class C>
C* SelfOf(void* self) {
  if constexpr (std::is_base_of_v<Object, C>) {
    return static_cast<C*>(static_cast<Object*>(self));
  } else {
    return static_cast<C*>(self);
  }
}
template <class C>
const C* SelfOf(const void* self) {
  return SelfOf<C>(const_cast<void*>(self));
}
inline void* SelfOf(const Object& o) { return static_cast<Object*>(const_cast<Object*>(&o)); }
}  // namespace detail

}  // namespace engine
