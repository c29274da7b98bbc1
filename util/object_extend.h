// util/object_extend.h
#pragma once
// Presence test for objects that can report themselves equal to nothing while they
// still exist (a destroyed engine object does). Types opt in by offering
// `bool EqualsNull() const`, usually by deriving from INullable; every other type is
// present whenever the pointer is set.

namespace zorv::util {

class INullable {
 public:
  virtual ~INullable() = default;
  // True when the object counts as absent although its memory is still there.
  virtual bool EqualsNull() const = 0;
};

struct ObjectExtend {
  template <class T>
  static bool NotNull(const T* object) {
    if (!object) return false;
    if constexpr (requires { object->EqualsNull(); }) {
      return !object->EqualsNull();
    } else {
      return true;
    }
  }
};

}  // namespace zorv::util
