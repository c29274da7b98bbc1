// ui/wrap/wrap_holder_ref.h
#pragma once
// WrapHolderRef: a wrap view's holder. A holder that is an engine object is held
// weakly and cast per call (a destroyed one reads as none); any other holder is
// taken as it is. HolderRef<I> serves any holder interface I. Main thread only.

#include "platform/engine/object.h"
#include "ui/wrap/iwrap_view_holder.h"

namespace orlith {

template <class I>
class HolderRef {
 public:
  I* Get() const {
    if (!holder_) return nullptr;
    if (!isObject_) return holder_;
    engine::Object* o = ref_.Get();
    return o ? dynamic_cast<I*>(o) : nullptr;
  }
  // True when the holder changed (a destroyed one is replaced even by itself).
  bool Set(I* holder) {
    if (holder == holder_ && (holder == nullptr || !isObject_ || ref_.Live())) return false;
    holder_ = holder;
    auto* object = dynamic_cast<engine::Object*>(holder);
    isObject_ = object != nullptr;
    ref_ = engine::Ref<engine::Object>(object);
    return true;
  }
  // The scene's holder object, when it is one.
  void Take(engine::Object* o) {
    if (auto* h = o ? dynamic_cast<I*>(o) : nullptr) Set(h);
  }
  void Clear() {
    holder_ = nullptr;
    isObject_ = false;
    ref_ = {};
  }

 private:
  I* holder_ = nullptr;
  bool isObject_ = false;
  engine::Ref<engine::Object> ref_;
};

using WrapHolderRef = HolderRef<IWrapViewHolder>;

}  // namespace orlith
