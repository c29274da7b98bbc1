// ui/wrap/iwrap_view_holder.h
#pragma once
// IWrapViewHolder: the owner of a wrap view's data. The view calls it, in this slot
// order, to fill an item (false hides the item instead of showing it), when an item
// is aligned, and when it has shown every item it knows of (true: wait for the count
// to grow; false: stop there). A view without a holder shows every item and asks for
// nothing. Main thread only.

#include <cstdint>

#include "platform/engine/game_object.h"

namespace orlith {

class IWrapView;

class IWrapViewHolder {
 public:
  virtual bool OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) = 0;
  virtual void OnWrapViewAlignItem(IWrapView* view, int32_t index) = 0;
  virtual bool OnWrapViewRequestCount(IWrapView* view) = 0;

 protected:
  ~IWrapViewHolder() = default;
};

}  // namespace orlith
