// game/grid/nui_wrap_grid_old.h
#pragma once
// NUIWrapGridOld: the older recycling grid. It shows a long list or grid of data
// rows inside a clipped toolkit panel with a fixed ring of item objects: row i is
// shown by the object in slot i mod c while it lies in the live window
// [max(viewEnd - c, 0), viewEnd). The frame step moves viewEnd one row (or line) at
// a time towards the target that the target step (Wrap) reads off the view, and
// asks the drivers (a NUIWrapGridHolder, then the script component's functions) to
// fill each row. Waits run on real time.
//
// Counts and indices are held to 0 .. 2^31 - 1 (sums in 64 bits); the item cache is
// capped at kMaxCacheSize. Drivers may reset, dispose or edit the grid inside a
// call: the step re-checks the slots, c and the row after each call and ends when
// they changed. The clip-move and drag-finished subscriptions are joined once per
// panel and scroll view and left on Dispose and on destroy.
//
// Writes of the steps, isHorizontal and gridCountPerLine reposition without a new
// origin (the Center origin stays where the old steps put it). Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "components/core/lua_cmp.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/vector.h"
#include "platform/script/lua.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/widget.h"
#include "ui/wrap/wrap_holder_ref.h"
#include "ui/wrap/wrap_init_queue.h"
#include "widgets/layout/view_listeners.h"

namespace orlith {

class NUIWrapGridOld;

// The grid's native driver, in slot order.
class NUIWrapGridHolder {
 public:
  virtual bool OnWrapGridInitItem(NUIWrapGridOld* grid, engine::GameObject* item, int32_t readIndex) = 0;
  virtual void OnWrapGridAlignItem(NUIWrapGridOld* grid, int32_t readIndex) = 0;
  virtual bool OnWrapGridRequestCount(NUIWrapGridOld* grid) = 0;

 protected:
  ~NUIWrapGridHolder() = default;
};

class NUIWrapGridOld : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUIWrapGridOld, engine::ScriptBehaviour)

 public:
  enum class Align : int32_t { None = 0, Head = 1, Center = 2, Tail = 3 };
  // Our cap on itemCacheSize: past it the ring's power of two and its arrays run away.
  static constexpr int32_t kMaxCacheSize = 4096;

  // View rectangle in the grid frame.
  struct ViewRect {
    float left = 0, right = 0, bottom = 0, top = 0;
  };

  NUIWrapGridOld() = default;

  float requestTimeOut = 10;
  bool animateSmoothly = false;
  float addItemWaitTime = 0;
  bool transferSelf = false;
  std::string onItemInit = "OnWrapGridInitItem";
  std::string onItemAlign = "OnWrapGridAlignItem";
  std::string onRequestCount = "OnWrapGridRequestCount";
  engine::Ref<engine::Object> holderData;

  // ---- properties
  engine::GameObject* itemPrefab() const { return mItemPrefab.Get(); }
  void set_itemPrefab(engine::GameObject* prefab);
  int32_t itemCacheSize() const { return mItemCacheSize; }
  void set_itemCacheSize(int32_t size);
  bool cullItem() const { return mCullItem; }
  void set_cullItem(bool cull);
  Align orginAlign() const { return mOrginAlign; }
  void set_orginAlign(Align align);
  engine::Vector3 orginOffset() const { return mOrginOffset; }
  void set_orginOffset(engine::Vector3 offset);
  bool isHorizontal() const { return mIsHorizontal; }
  void set_isHorizontal(bool horizontal);
  float gridWidth() const { return mGridWidth; }
  void set_gridWidth(float width);
  float gridHeight() const { return mGridHeight; }
  void set_gridHeight(float height);
  int32_t gridCountPerLine() const { return mGridCountPerLine; }
  void set_gridCountPerLine(int32_t count);
  bool alignItem() const { return mAlignItem; }
  void set_alignItem(bool align);
  float alignOffset() const { return mAlignOffset; }
  void set_alignOffset(float offset) { mAlignOffset = offset; }
  int32_t alignItemIndex();
  NUIWrapGridHolder* holder() const { return mHolder.Get(); }
  void set_holder(NUIWrapGridHolder* holder);
  bool needReset() const { return mNeedReset; }
  void set_needReset(bool reset) { mNeedReset = reset; }
  int32_t itemCount() const { return mItemCount; }
  int32_t viewEnd() const { return mIndex; }
  int32_t realCount() const { return mRealCount; }
  void set_realCount(int32_t count);
  LuaCmp* luaCmp() const { return mLuaCmp.Get(); }
  void set_luaCmp(LuaCmp* cmp);
  float waitTime() const;
  void set_waitTime(float seconds);

  // ---- operations
  void Reset();
  void Dispose();
  engine::GameObject* GetItem(int32_t index) const;
  void RePositonAllItem();
  void InitItem(int32_t index) { AddInitItem(index); }
  void InitAllItem();
  void Insert(int32_t index, int32_t count);
  void Insert(int32_t index) { Insert(index, 1); }
  void Insert(engine::Transform* target);
  void Remove(int32_t index, int32_t count);
  void Remove(int32_t index) { Remove(index, 1); }
  bool Remove(engine::GameObject* item);
  void AlignItem(int32_t index = -1);
  void CheckAlignIndex();
  void OnAlignItem() { AlignItem(-1); }
  void OnMove(toolkit::Panel* panel);
  bool IsVisible(engine::Vector3 position) const;
  void DestroyAllChild();

  // ---- geometry
  void ResetOrgin();
  engine::Vector3 GetItemPosition(int32_t index) const;
  void CheckBounds();
  // The view in the grid frame; `scrolled` adds the clip offset, `recompute` renews
  // the panel-to-grid matrix first. Needs a panel.
  ViewRect GetViewRect(bool scrolled, bool recompute);

  // State a test or a script reads.
  int32_t indexTarget() const { return mIndexTarget; }
  engine::Vector3 orgin() const { return mOrgin; }
  int32_t perLine() const { return mGridCountPerLine < 1 ? 1 : mGridCountPerLine; }
  int32_t ringLength() const { return static_cast<int32_t>(mItems.size()); }
  int32_t initQueueLength() const { return mInitItem.length(); }
  int32_t initQueuePending() const { return mInitItem.pending(); }
  bool needConstraint() const { return mNeedConstraint; }
  toolkit::Widget* boundWidget() const { return mBoundWidget.Get(); }
  toolkit::Panel* panel() const { return mPanel.Get(); }
  toolkit::ScrollView* scrollView() const { return mScrollView.Get(); }
  bool listening() const { return listeners_.listening(); }
  // (row, object) of the live window, ascending; the object may be null.
  std::vector<std::pair<int32_t, engine::GameObject*>> WindowItems() const;

  // Script-facing forms.
  engine::Ref<engine::GameObject> ItemPrefabRef() const { return mItemPrefab; }
  void SetItemPrefabRef(engine::Ref<engine::GameObject> prefab) { set_itemPrefab(prefab.Get()); }
  engine::Ref<engine::GameObject> GetItemRef(int32_t index) const { return engine::Ref<engine::GameObject>(GetItem(index)); }
  engine::Ref<LuaCmp> LuaCmpRef() const { return mLuaCmp; }
  void SetLuaCmpRef(engine::Ref<LuaCmp> cmp) { set_luaCmp(cmp.Get()); }

  // The script class "NUIWrapGridOld" with its variable "items".
  static void Register(lua_State* L);
  // Adds the read-only variable "items" to the open class table.
  static void ExtendRegister(lua_State* L);
  static void NUIWrapGridReg(lua_State* L);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override { Step(); }
  void OnDestroy() override { Unsubscribe(); }
  void ReleaseHeld() override;

 private:
  void Step();
  void Wrap();
  // Fills row r; false ends the step.
  bool Fill(int32_t row);
  // After a fill: true to go on within this step.
  bool Pace();
  bool CallFill(engine::GameObject* item, int32_t row);
  bool CallRequest();
  void ReportAlign(int32_t row);
  void AddInitItem(int32_t index);
  bool InWindow(int32_t index) const;
  void HideRow(int32_t row, bool smoothly);
  // Rotates the objects of rows s .. viewEnd - 1 by n (right when positive).
  void Rotate(int32_t s, int64_t n);
  void Subscribe();
  void Unsubscribe();
  void Wait(double seconds);
  bool Waiting() const;
  // Panel centre in world space and view size in the panel's frame.
  void ViewCentre(engine::Vector3& world, engine::Vector2& size) const;
  engine::Vector3 WorldToGrid(engine::Vector3 world) const;
  int32_t Slot(int64_t row) const { return static_cast<int32_t>(row % mItemCount); }
  engine::GameObject* SlotObject(int64_t row) const;

  engine::Ref<toolkit::Panel> mPanel;
  engine::Ref<engine::Object> mHolderObject;
  engine::Ref<engine::GameObject> mItemPrefab;
  int32_t mItemCacheSize = 8;
  bool mCullItem = false;
  bool mIsHorizontal = false;
  float mGridWidth = 200;
  float mGridHeight = 200;
  int32_t mGridCountPerLine = 0;
  Align mOrginAlign = Align::None;
  engine::Vector3 mOrginOffset;
  bool mAlignItem = false;
  float mAlignOffset = 0;
  engine::Ref<LuaCmp> mLuaCmp;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<engine::GameObject> mGo;
  std::vector<engine::Ref<engine::GameObject>> mItems;
  engine::Ref<toolkit::ScrollView> mScrollView;
  engine::Vector3 mOrgin;
  engine::Vector4 mBaseClipRegion;
  int32_t mItemCount = 0;
  int32_t mRealCount = 0;
  double mWaitTime = 0;
  bool mNeedReset = true;
  bool mNeedConstraint = false;
  bool mNeedCheckBounds = false;
  int32_t mIndex = 0;
  int32_t mIndexTarget = 0;
  int32_t mAlignItemIndex = 0;
  engine::Matrix4x4 mPanelToLocal;
  WrapInitQueue mInitItem;
  HolderRef<NUIWrapGridHolder> mHolder;
  engine::Ref<toolkit::Widget> mBoundWidget;

  // Bumped by every reset, dispose, edit and template change: a driver call that
  // changes it ends the step.
  uint64_t edits_ = 0;
  ViewListeners listeners_;
};

ENGINE_DECLARE_ENUM(NUIWrapGridOld::Align);

}  // namespace orlith
