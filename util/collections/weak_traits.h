// util/collections/weak_traits.h
#pragma once
// How the weak collections hold their members. A member type T is the strong handle
// that callers pass in and get back; WeakTraits<T> says how to keep it weakly, how to
// get it back (empty once its target is gone), whether it is usable, and its hash and
// equality. The library provides the form for std::shared_ptr; layers above specialise
// it for their own handles (an engine object handle whose target reads as destroyed).
//
// A target opts into "present but counts as gone" through EqualsNull() (util::INullable),
// and into value equality through `int32_t GetHashCode() const` and
// `bool Equals(const U&) const`; without them identity is used.

#include <cstdint>
#include <functional>
#include <memory>

#include "util/object_extend.h"

namespace zorv::collections {

template <class T>
struct WeakTraits;

template <class U>
struct WeakTraits<std::shared_ptr<U>> {
  using Strong = std::shared_ptr<U>;
  using Weak = std::weak_ptr<U>;

  static Weak MakeWeak(const Strong& s) { return s; }
  // The member while its target exists, else empty.
  static Strong Lock(const Weak& w) { return w.lock(); }
  // Set and not reporting itself equal to nothing.
  static bool NotNull(const Strong& s) { return util::ObjectExtend::NotNull(s.get()); }
  static bool Exists(const Strong& s) { return s != nullptr; }
  static bool Same(const Strong& a, const Strong& b) { return a.get() == b.get(); }

  static int32_t HashCode(const Strong& s) {
    if constexpr (requires(const U& u) { { u.GetHashCode() } -> std::convertible_to<int32_t>; }) {
      return s->GetHashCode();
    } else {
      return static_cast<int32_t>(std::hash<const void*>()(s.get()));
    }
  }
  // The key's equality test, asked of the key about another present member.
  static bool Equals(const Strong& key, const Strong& other) {
    if constexpr (requires(const U& u) { { u.Equals(u) } -> std::convertible_to<bool>; }) {
      return key->Equals(*other);
    } else {
      return key.get() == other.get();
    }
  }
};

// The form for a record that pins its target's memory but not its life: `object`, a
// handle whose Live() turns false when the target ends, beside the target's pointer
// (the member Target), which alone gives identity and hash. Layers above specialise
// WeakTraits for such records by deriving from this.
template <class R, auto Target>
struct PinningWeakTraits {
  using Strong = R;
  using Weak = R;  // pins the memory, not the life

  static Weak MakeWeak(const Strong& s) { return s; }
  static Strong Lock(const Weak& w) { return NotNull(w) ? w : Strong{}; }
  static bool NotNull(const Strong& s) { return s.*Target && s.object.Live(); }
  static bool Exists(const Strong& s) { return s.*Target != nullptr; }
  static bool Same(const Strong& a, const Strong& b) { return a.*Target == b.*Target; }
  static int32_t HashCode(const Strong& s) {
    auto p = reinterpret_cast<uintptr_t>(s.*Target);
    return static_cast<int32_t>(p ^ (p >> 32));
  }
  static bool Equals(const Strong& key, const Strong& other) { return key.*Target == other.*Target; }
};

}  // namespace zorv::collections
