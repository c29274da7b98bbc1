// widgets/layout/nui_wrap_table.h
#pragma once
// NUIWrapTable: the widget toolkit's recycled table of items of differing heights.
// The component's own transform is the content, below a clipping panel that
// usually carries a scroll view. It shows a long run of data items in one column
// with a ring of N item objects (data index i in slot i mod N while i is in the
// live window [max(0, viewEnd - N), viewEnd)): each item is measured from its
// widgets after the holder filled it, stacked under (or, with upDirection, over)
// its neighbour with padding.y between them, and aligned across the view. One
// item is added or re-filled per frame, at whichever end has run short of content
// (looking ahead along the scroll view's momentum).
//
// Records are held by pointer, so the rotations of Remove and Insert move pointers
// and a held record stays valid. The ring's length is a power of two of at least
// 16; the records past N are spares. Holders may reset, dispose, edit the table or
// change its template inside a fill or count call: reset, dispose and the template
// change wait for the next step, and the step ends unless the filled index kept its
// place, record and object. Waits run on real time. The clip-move and drag-finished
// subscriptions are joined once per table and left on Dispose and on destroy.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/vector.h"
#include "platform/script/lua.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "ui/wrap/iwrap_view.h"
#include "ui/wrap/wrap_holder_ref.h"
#include "ui/wrap/wrap_init_queue.h"
#include "widgets/layout/view_listeners.h"

namespace orlith {

class NUIWrapTable : public engine::ScriptBehaviour, public IWrapView {
  ENGINE_SCRIPT(NUIWrapTable, engine::ScriptBehaviour)

 public:
  // Horizontal alignment of a cell; None and Center both centre it.
  enum class Align : int32_t { None = 0, Head = 1, Center = 2, Tail = 3 };

  // One ring slot.
  struct Item {
    engine::Ref<engine::GameObject> go;
    bool isShow = false;
    float x = 0, y = 0;        // centre as last placed (table space)
    float min = 0, max = 0;    // bottom and top edge
    float width = 0, height = 0;
  };

  NUIWrapTable() = default;

  float requestTimeOut = 10;
  bool animateSmoothly = false;
  float addItemWaitTime = 0;
  // Kept for scripts; the table never reads them.
  engine::Ref<engine::Object> holderData;
  engine::Ref<engine::Component> mLuaCmp;
  bool transferSelf = false;
  std::string onItemInit, onItemAlign, onRequestCount;

  // ---- IWrapView
  engine::GameObject* itemPrefab() const override { return mItemPrefab.Get(); }
  void set_itemPrefab(engine::GameObject* prefab) override;
  int32_t itemCacheSize() const override { return mItemCacheSize; }
  void set_itemCacheSize(int32_t size) override;
  bool cullItem() const override { return mCullItem; }
  void set_cullItem(bool cull) override;
  int32_t alignItemIndex() override { return mAlignItemIndex; }
  IWrapViewHolder* holder() const override { return mHolder.Get(); }
  void set_holder(IWrapViewHolder* holder) override;
  bool needReset() const override { return mNeedReset; }
  void set_needReset(bool reset) override { mNeedReset = reset; }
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
  // The item showing `item`; false when it is not live or not in the window.
  bool Remove(engine::GameObject* item);
  void Insert(int32_t index) { Insert(index, 1); }
  void Insert(int32_t index, int32_t count);
  void Dispose();

  // ---- the rest
  Align cellAlign() const { return mCellAlign; }
  void set_cellAlign(Align align);
  engine::Vector2 padding() const { return mPadding; }
  void set_padding(engine::Vector2 padding);
  bool upDirection() const { return mUpDirection; }
  void set_upDirection(bool up);
  bool inactive() const { return mInactive; }
  void set_inactive(bool inactive);
  bool alignItem() const { return mAlignItem; }
  void set_alignItem(bool v) { mAlignItem = v; }
  bool alignOne() const { return mAlignOne; }
  void set_alignOne(bool v) { mAlignOne = v; }
  float alignOffset() const { return mAlignOffset; }
  void set_alignOffset(float v) { mAlignOffset = v; }
  void DestroyAllChild();
  void OnMove(toolkit::Panel* panel);
  void OnAlignItem() {}

  // State a test or a script reads.
  int32_t moveDirection() const { return mMoveDirection; }
  bool needConstraint() const { return mNeedConstraint; }
  float itemMinY() const { return mItemMinY; }
  float itemMaxY() const { return mItemMaxY; }
  engine::Vector2 viewSide() const { return mViewSide; }
  // The ring array's length (N and the spares).
  int32_t ringLength() const { return static_cast<int32_t>(mItems.size()); }
  // The record of data index i's slot, or null outside the window.
  const Item* RecordOf(int32_t index) const;
  int32_t initQueueLength() const { return mInitItem.length(); }
  toolkit::Panel* panel() const { return mPanel.Get(); }
  toolkit::ScrollView* scrollView() const { return mScrollView.Get(); }
  // Whether the table listens to the panel's clip moves and the scroll view's drag ends.
  bool listening() const { return listeners_.listening(); }

  // Script-facing forms.
  engine::Ref<engine::GameObject> ItemPrefabRef() const { return mItemPrefab; }
  void SetItemPrefabRef(engine::Ref<engine::GameObject> prefab) { set_itemPrefab(prefab.Get()); }
  engine::Ref<engine::GameObject> GetItemRef(int32_t index) const { return engine::Ref<engine::GameObject>(GetItem(index)); }

  // The script class "NUIWrapTable"; classBlock runs while it is open.
  static void Register(lua_State* L, const std::function<void(lua_State*)>& classBlock = {});

 protected:
  void Awake() override;
  void Start() override;
  void Update() override { Step(); }
  void OnDestroy() override { Unsubscribe(); }
  void ReleaseHeld() override;

 private:
  // The view's (bottom, top) in table space; sets mViewSide to its (left, right).
  engine::Vector2 CheckViewBounds();
  // The view's bottom-left and top-right in table space; the panel-to-table
  // matrix is computed afresh when asked.
  void ViewCorners(bool recompute, engine::Vector3& bottomLeft, engine::Vector3& topRight);
  void ComputePanelToLocal();
  void Wrap();
  // 1 or -1 when the view from bottom to top reaches past the items; else 0.
  int32_t NeedAt(float bottom, float top) const;
  void Step();
  void ApplyPending();
  // Fills i; after the holder's call false ends the step.
  bool FillItem(int32_t index);
  void CheckPosition(int32_t index);
  void RePosition(bool checkX);
  void ApplyItemPosition(engine::GameObject* go, engine::Vector3 position);
  float CentreX(float width) const;
  // Stacks q after prev: below it when `below`, else above.
  void Stack(const Item& prev, Item& q, bool below) const;
  // Re-stacks the shown records after i (forward) or before it.
  void Ripple(int32_t index, bool forward);
  void WidenMinMax();
  void Hide(int32_t index, bool smoothly);
  // Hides from ... to - 1 and cancels their re-fills.
  void HideRange(int32_t from, int32_t to, bool smoothly);
  // Positions f ... f + length - 1: slot(f + k) takes the record of slot(f + (k + shift) mod length).
  void Rotate(int32_t f, int32_t length, int64_t shift);
  void AddInitItem(int32_t index);
  bool InWindow(int32_t index) const;
  void Subscribe();
  void Unsubscribe();
  void Wait(double seconds);
  bool Waiting() const;
  int32_t Slot(int32_t index) const { return ((index % mItemCount) + mItemCount) % mItemCount; }
  Item& Record(int32_t index) { return *mItems[static_cast<size_t>(Slot(index))]; }
  const Item& Record(int32_t index) const { return *mItems[static_cast<size_t>(Slot(index))]; }

  engine::Ref<toolkit::Panel> mPanel;
  engine::Ref<engine::Object> mHolderObject;
  engine::Ref<engine::GameObject> mItemPrefab;
  int32_t mItemCacheSize = 8;
  bool mCullItem = false;
  bool mUpDirection = false;
  bool mInactive = false;
  Align mCellAlign = Align::None;
  engine::Vector2 mPadding;
  bool mAlignItem = false;
  bool mAlignOne = false;
  float mAlignOffset = 0;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<engine::GameObject> mGo;
  std::vector<std::unique_ptr<Item>> mItems;
  engine::Ref<toolkit::ScrollView> mScrollView;
  int32_t mItemCount = 0;
  int32_t mRealCount = 0;
  double mWaitTime = 0;
  bool mNeedReset = true;
  bool mNeedConstraint = false;
  int32_t mIndex = 0;
  int32_t mMoveDirection = 0;
  int32_t mAlignItemIndex = -1;
  engine::Matrix4x4 mPanelToLocal = engine::Matrix4x4::identity;
  WrapInitQueue mInitItem;
  WrapHolderRef mHolder;
  engine::Vector2 mViewSide;
  float mItemMinY = 0, mItemMaxY = 0;

  // The subscriptions, each joined once: to this panel and this scroll view.
  ViewListeners listeners_;
  // Inside a holder call: reset, dispose and a template change wait for the next step.
  int32_t holderCalls_ = 0;
  bool pendingDispose_ = false;
  bool pendingPrefab_ = false;
  engine::Ref<engine::GameObject> nextPrefab_;
};

ENGINE_DECLARE_ENUM(NUIWrapTable::Align);

}  // namespace orlith
