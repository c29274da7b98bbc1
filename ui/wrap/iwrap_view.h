// ui/wrap/iwrap_view.h
#pragma once
// IWrapView: a recycled list or grid view as its holder and scripts see it. It shows
// a long run of data items with a small pool of item objects and asks its holder
// (IWrapViewHolder) to fill each one. Member order is the implementers' slot order.
// Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/game_object.h"

namespace orlith {

class IWrapViewHolder;

class IWrapView {
 public:
  // (data index, item object) for every index of the live window, ascending.
  using Items = std::vector<std::pair<int32_t, engine::GameObject*>>;

  virtual engine::GameObject* itemPrefab() const = 0;
  virtual void set_itemPrefab(engine::GameObject* prefab) = 0;
  virtual int32_t itemCacheSize() const = 0;
  virtual void set_itemCacheSize(int32_t size) = 0;
  virtual bool cullItem() const = 0;
  virtual void set_cullItem(bool cull) = 0;
  virtual int32_t alignItemIndex() = 0;
  virtual IWrapViewHolder* holder() const = 0;
  virtual void set_holder(IWrapViewHolder* holder) = 0;
  virtual bool needReset() const = 0;
  virtual void set_needReset(bool reset) = 0;
  virtual int32_t itemCount() const = 0;
  virtual int32_t viewEnd() const = 0;
  virtual int32_t realCount() const = 0;
  virtual void set_realCount(int32_t count) = 0;
  virtual float waitTime() const = 0;
  virtual void set_waitTime(float seconds) = 0;
  virtual Items items() const = 0;
  virtual void Reset() = 0;
  virtual void AlignItem(int32_t index, bool instant) = 0;
  virtual engine::GameObject* GetItem(int32_t index) const = 0;

 protected:
  ~IWrapView() = default;
};

}  // namespace orlith
