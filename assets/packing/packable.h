// assets/packing/packable.h
#pragma once
// IPackable: what a widget implements to have its small texture copied into a
// shared page of the texture packer, and PackableRef, the weak handle the packer
// keeps of it (the widget's engine object pins memory, never life). Main thread.

#include <cstdint>

#include "core/matrix2d.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/object.h"
#include "util/collections/weak_traits.h"

namespace orlith {

class IPackable {
 public:
  // The holder wants its texture packed.
  virtual bool packable() const = 0;
  // Its source texture, or none.
  virtual engine::Texture* texture() const = 0;
  // Where the texture now is: the page index and the transform from the holder's
  // texture coordinates into the page, or -1 and MATRIX_ZERO when not packed.
  virtual void OnPackTexture(int32_t texId, const Matrix2D& m2d) = 0;
  // The engine object this holder is; its destruction ends the holder.
  virtual engine::Object* PackableObject() = 0;

 protected:
  ~IPackable() = default;
};

struct PackableRef {
  engine::Ref<engine::Object> object;
  IPackable* holder = nullptr;

  PackableRef() = default;
  explicit PackableRef(IPackable* h) : object(h ? h->PackableObject() : nullptr), holder(h) {}
  bool Live() const { return holder && object.Live(); }
  // The holder while its object lives, else null.
  IPackable* Get() const { return Live() ? holder : nullptr; }
  bool operator==(const PackableRef& o) const { return holder == o.holder; }
};

}  // namespace orlith

namespace zorv::collections {
template <>
struct WeakTraits<orlith::PackableRef>
    : PinningWeakTraits<orlith::PackableRef, &orlith::PackableRef::holder> {};
}  // namespace zorv::collections
