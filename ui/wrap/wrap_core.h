// ui/wrap/wrap_core.h
#pragma once
// WrapCore: the recycled view both wrap views run (the canvas UIWrapView and the
// widget NUIWrapView). It shows a long run of data items with a pool of item objects
// under the scroll rect's content: the live window is [max(0, viewEnd - itemCount),
// viewEnd), and data index i is shown by the object in slot i mod itemCount. Each
// frame it applies pending changes (reset, layout, bounds), snaps and reports the
// item under the centre, moves the window towards the target that the geometry asks
// for, and fills items through the holder, throttled by initItemPerFrame. Data edits
// (realCount, Insert, Remove, Move) keep the objects that still show the right data
// and queue only what is new.
//
// The geometry (IsReverse, GetContentSize, GetWrapTarget, GetItemPosition,
// GetAlignIndex) comes from the subclasses; the face supplies its scroll rect, how
// the content is arranged and sized, and the item tween.
//
// Holders may run script code that disposes, resets or edits the view, or swaps its
// template, inside any holder call or EachItem: the view checks itself again after
// each call and ends the step when it was reset or the object left its slot. Pool
// objects are destroyed only by ClearItems and the pool trim, which first hide them
// and move them out from under the content, so nothing later in the frame adopts or
// re-fills an object about to go. Waits run on real time. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/enum_info.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "ui/scroll/scroll_model.h"
#include "ui/wrap/iwrap_view.h"
#include "ui/wrap/iwrap_view_holder.h"
#include "ui/wrap/wrap_holder_ref.h"
#include "ui/wrap/wrap_init_queue.h"

namespace orlith {

class WrapCore : public IWrapView {
 public:
  enum class Align : int32_t { None = 0, Smoothly = 1, OneByOne = 2, JustEvent = 3 };
  enum class WrapStyle : int32_t { None = 0, Move = 1, Force = 2 };
  // Layout and Bounds are bits; Reset has every bit set, so added bits keep it.
  enum class ChangeFlag : int32_t { None = 0, Reset = -1, Layout = 1, Bounds = 2 };
  using EachFn = std::function<void(engine::GameObject* item, int32_t index)>;

  int32_t initItemPerFrame = 0;
  float requestTimeOut = 0;
  float alignOffset = 0;
  bool animateSmoothly = false;

  virtual ~WrapCore() = default;

  // ---- IWrapView
  engine::GameObject* itemPrefab() const override { return mItemPrefab.Get(); }
  void set_itemPrefab(engine::GameObject* prefab) override;
  int32_t itemCacheSize() const override { return mItemCacheSize; }
  void set_itemCacheSize(int32_t size) override;
  bool cullItem() const override { return mCullItem; }
  void set_cullItem(bool cull) override;
  int32_t alignItemIndex() override;
  IWrapViewHolder* holder() const override { return LiveHolder(); }
  void set_holder(IWrapViewHolder* holder) override;
  bool needReset() const override { return mChangeFlag == ChangeFlag::Reset; }
  void set_needReset(bool reset) override;
  int32_t itemCount() const override { return mItemCount; }
  int32_t viewEnd() const override { return mIndex; }
  int32_t realCount() const override { return mRealCount; }
  void set_realCount(int32_t count) override;
  float waitTime() const override;
  void set_waitTime(float seconds) override;
  Items items() const override;
  void Reset() override;
  void AlignItem(int32_t index, bool instant) override;
  engine::GameObject* GetItem(int32_t index) const override;
  void InitItem(int32_t index) { AddInitItem(index); }
  void InitAllItem();
  void Remove(int32_t index) { Remove(index, 1); }
  void Remove(int32_t index, int32_t count);
  void Insert(int32_t index) { Insert(index, 1); }
  void Insert(int32_t index, int32_t count);
  void Move(int32_t from, int32_t to);

  // ---- the rest
  void MarkReset() { mChangeFlag = ChangeFlag::Reset; }
  void MarkLayoutChanged() { AddFlag(ChangeFlag::Layout); }
  void MarkBoundsChanged() { AddFlag(ChangeFlag::Bounds); }
  virtual void UpdateChanged();
  Align align() const { return mAlign; }
  void set_align(Align align);
  void RepositionAllItem() { RepositionAllItem(animateSmoothly); }
  void RepositionAllItem(bool smoothly);
  void EachItem(const EachFn& fn);
  void ClearItems();
  virtual engine::Vector2 GetItemPosition(int32_t index) = 0;
  float ScrollLocalPosition() const { return mContentFactor.x + mNormalizedPosition * mContentFactor.y; }
  float LocalPositionToNormalized(float p) const { return (p - mContentFactor.x) * mContentFactor.z; }
  float NormalizedToLocalPosition(float n) const { return mContentFactor.x + mContentFactor.y * n; }
  void RecoveryScrollMovement();
  void RemoveInitItem(int32_t index);
  virtual void Dispose();

  // The fields a scene sets, declared alike by both faces.
  template <class C>
  static void DeclareFields(engine::Reflector<C>& r) {
    using engine::Visibility;
    r.Field("mItemPrefab", &WrapCore::mItemPrefab, Visibility::Private);
    r.Field("mItemCacheSize", &WrapCore::mItemCacheSize, Visibility::Private);
    r.Field("initItemPerFrame", &WrapCore::initItemPerFrame);
    r.Field("requestTimeOut", &WrapCore::requestTimeOut);
    r.Field("mAlign", &WrapCore::mAlign, Visibility::Private);
    r.Field("alignOffset", &WrapCore::alignOffset);
    r.Field("mHolderObject", &WrapCore::mHolderObject, Visibility::Private);
    r.Field("mCullItem", &WrapCore::mCullItem, Visibility::Private);
    r.Field("animateSmoothly", &WrapCore::animateSmoothly);
  }

  ChangeFlag changeFlag() const { return mChangeFlag; }
  WrapStyle wrapStyle() const { return mWrapStyle; }
  int32_t indexTarget() const { return mIndexTarget; }
  bool horizontal() const { return mHorizontal; }
  engine::Transform* content() const { return mContent.Get(); }
  ScrollModel* scrollRect() const;

 protected:
  // ---- geometry, from the subclasses
  virtual bool IsReverse(bool horizontal) = 0;
  virtual float GetContentSize() = 0;
  virtual int32_t GetWrapTarget(int32_t index) = 0;
  virtual float GetAlignIndex(float center) = 0;
  virtual bool IsVisible(int32_t index, bool fully);
  virtual void ApplyItemPosition(engine::GameObject* item, int32_t index, bool smoothly);
  // Layout pass: the view rect and size, the face's arrangement, the position.
  virtual void UpdateLayout();
  // Bounds pass: the face sizes the content (SizeContent).
  virtual void UpdateBounds();

  // ---- the face
  // The component behind the view (its object holds the scroll rect and the view).
  virtual engine::Behaviour& self() = 0;
  // The face's scroll rect on the view's own object, or null.
  virtual engine::Component* FindScrollRect() = 0;
  // Pivot and anchors of the content for the layout direction.
  virtual void ArrangeContent(bool reverseX, bool reverseY) = 0;
  // Gives the content its length L along the axis; returns (start, extent) along it.
  virtual engine::Vector2 SizeContent(float length) = 0;
  virtual void ItemActive(engine::GameObject* item, bool visible, bool smoothly) = 0;
  virtual void ItemPosition(engine::GameObject* item, engine::Vector2 position, bool smoothly) = 0;

  // The per-frame step, from the face's LateUpdate.
  void LateStep();
  // When the component is created: the holder object set in a scene becomes the holder.
  void TakeHolderObject();
  void Unsubscribe();
  // Lets go of every object the view holds (the face's ReleaseHeld).
  void DropRefs();

  // The view size along the axis.
  float ViewLength() const { return mHorizontal ? mViewSize.x : mViewSize.y; }

  engine::Ref<engine::GameObject> mItemPrefab;
  int32_t mItemCacheSize = 8;
  Align mAlign = Align::None;
  engine::Ref<engine::Object> mHolderObject;
  bool mCullItem = false;
  std::vector<engine::Ref<engine::GameObject>> mItems;
  int32_t mItemCount = 0;
  int32_t mRealCount = 0;
  int32_t mIndex = 0;
  int32_t mIndexTarget = 0;
  int32_t mAlignItemIndex = -1;
  WrapInitQueue mInitItem;
  double mWaitTime = 0;
  ChangeFlag mChangeFlag = ChangeFlag::Reset;
  WrapStyle mWrapStyle = WrapStyle::None;
  engine::Ref<engine::Transform> mContent;
  bool mHorizontal = false;
  ScrollMovement mMovementType = ScrollMovement::Unrestricted;
  engine::Rect mViewRect;
  engine::Vector2 mViewSize;
  float mNormalizedPosition = 0;
  engine::Vector3 mContentFactor;

 private:
  void AddFlag(ChangeFlag bit);
  bool HasFlag(ChangeFlag bit) const;
  IWrapViewHolder* LiveHolder() const;
  void CheckItemCache(bool reset);
  void InternalReset();
  void SetContent(engine::Transform* content);
  void Wrap();
  void WrapAlign();
  void CheckAlignIndex();
  void AddInitItem(int32_t index);
  bool InWindow(int32_t index) const;
  // Fills index i; false ends this frame's filling.
  bool FillItem(int32_t index);
  void Wait(double seconds);
  void Deactivate(int32_t slot);
  void Swap(int32_t slotA, int32_t slotB);
  // An edit that keeps no object from j on: every one is hidden, and the whole window
  // (the edit reached its start) or j onwards is queued.
  void RefillFrom(int32_t index, int32_t j, int32_t s0);
  // Hides an object, takes it from under the content and destroys it.
  void Discard(engine::Ref<engine::GameObject>& slot);
  void OnScrollChanged(engine::Vector2 position);
  void OnScrollEvent(ScrollEventType type);
  int32_t Slot(int32_t index) const { return ((index % mItemCount) + mItemCount) % mItemCount; }

  WrapHolderRef holder_;
  // The attached scroll rect and the listeners on its events.
  engine::Ref<engine::Component> scroll_;
  engine::AuthoredEventBase::ListenerId valueListener_ = 0;
  engine::AuthoredEventBase::ListenerId eventListener_ = 0;
  // Counts resets, disposals and pool clears: a holder call that changed it ends the step.
  uint32_t generation_ = 0;
};

ENGINE_DECLARE_ENUM(WrapCore::Align);
ENGINE_DECLARE_ENUM(WrapCore::WrapStyle);
ENGINE_DECLARE_ENUM(WrapCore::ChangeFlag);

}  // namespace orlith
