/*
 * Recycles a bounded set of item objects of varying height along a scrolling list, keeping records
 * for a window of at most mItemCount indices that ends just before mIndex. Panel moves and edits
 * lead to Wrap, which compares the extent of the shown items with the view and sets
 * mMoveDirection. Step then fills at most one item per call: FillItem has the holder fill the
 * object, places it through CheckPosition and calls Wrap again. Reset must run first, as it sets
 * mItemCount. Holder callbacks may edit the table, so reset, disposal and prefab changes wait
 * until the callback has returned.
 */
#include "widgets/layout/nui_wrap_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/engine_extend.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/widget.h"
#include "widgets/layout/wrap_holder_lua.h"
#include "widgets/layout/nui_wrap_item_tween.h"

namespace orlith {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Mathf::Approximately;

namespace {

constexpr float kFloatMax = 3.4028235e38f;

double Now() { return engine::Time::realtimeSinceStartup(); }

// 16 for up to 16, else the next power of two.
int32_t RingLength(int32_t n) {
  if (n <= 16) return 16;
  // Doubles in 64 bits so the loop cannot overflow, then caps at 2^30, the largest power of two an
  // int32_t holds. 17 gives 32.
  int64_t length = 16;
  while (length < n) length *= 2;
  return static_cast<int32_t>(std::min<int64_t>(length, int64_t{1} << 30));
}

}  // namespace

ENGINE_DEFINE_TYPE(NUIWrapTable, "NUIWrapTable", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(NUIWrapTable::Align, "NUIWrapTable.Align", "Orlith.Widgets", {"None", NUIWrapTable::Align::None},
                   {"Head", NUIWrapTable::Align::Head}, {"Center", NUIWrapTable::Align::Center},
                   {"Tail", NUIWrapTable::Align::Tail})

ENGINE_REFLECT(NUIWrapTable) {
  using C = NUIWrapTable;
  using engine::Visibility;
  r.Field("mPanel", &C::mPanel, Visibility::Private);
  r.Field("mHolderObject", &C::mHolderObject, Visibility::Private);
  r.Field("mItemPrefab", &C::mItemPrefab, Visibility::Private);
  r.Field("mItemCacheSize", &C::mItemCacheSize, Visibility::Private);
  r.Field("requestTimeOut", &C::requestTimeOut);
  r.Field("mCullItem", &C::mCullItem, Visibility::Private);
  r.Field("animateSmoothly", &C::animateSmoothly);
  r.Field("mUpDirection", &C::mUpDirection, Visibility::Private);
  r.Field("mInactive", &C::mInactive, Visibility::Private);
  r.Field("mCellAlign", &C::mCellAlign, Visibility::Private);
  r.Field("mPadding", &C::mPadding, Visibility::Private);
  r.Field("mAlignItem", &C::mAlignItem, Visibility::Private);
  r.Field("mAlignOne", &C::mAlignOne, Visibility::Private);
  r.Field("mAlignOffset", &C::mAlignOffset, Visibility::Private);
  r.Field("addItemWaitTime", &C::addItemWaitTime);
  r.Field("holderData", &C::holderData);
  r.Field("mLuaCmp", &C::mLuaCmp);
  r.Field("transferSelf", &C::transferSelf);
  r.Field("onItemInit", &C::onItemInit);
  r.Field("onItemAlign", &C::onItemAlign);
  r.Field("onRequestCount", &C::onRequestCount);

  r.Method("Reset", &C::Reset);
  r.Method("GetItem", &C::GetItemRef);
  r.Method("InitItem", &C::InitItem);
  r.Method("InitAllItem", &C::InitAllItem);
  // Insert is overloaded, so each cast picks the version to bind under the shared name. Remove
  // also takes an item object and is bound by hand in Register.
  r.Method("Insert", static_cast<void (C::*)(int32_t)>(&C::Insert));
  r.Method("Insert", static_cast<void (C::*)(int32_t, int32_t)>(&C::Insert));
  r.Method("AlignItem", &C::AlignItem);
  r.Method("Dispose", &C::Dispose);
  r.Property("itemPrefab", &C::ItemPrefabRef, &C::SetItemPrefabRef);
  r.Property("itemCacheSize", &C::itemCacheSize, &C::set_itemCacheSize);
  r.Property("cullItem", &C::cullItem, &C::set_cullItem);
  r.Property("cellAlign", &C::cellAlign, &C::set_cellAlign);
  r.Property("padding", &C::padding, &C::set_padding);
  r.Property("upDirection", &C::upDirection, &C::set_upDirection);
  r.Property("inactive", &C::inactive, &C::set_inactive);
  r.Property("alignItem", &C::alignItem, &C::set_alignItem);
  r.Property("alignOne", &C::alignOne, &C::set_alignOne);
  r.Property("alignOffset", &C::alignOffset, &C::set_alignOffset);
  r.Property("needReset", &C::needReset, &C::set_needReset);
  r.Property("realCount", &C::realCount, &C::set_realCount);
  r.Property("waitTime", &C::waitTime, &C::set_waitTime);
  r.Property("alignItemIndex", &C::alignItemIndex);
  r.Property("itemCount", &C::itemCount);
  r.Property("viewEnd", &C::viewEnd);
}

namespace {

// Remove(index), Remove(index, count) or Remove(item object) -> bool; any other
// arguments are refused as one method.
int ScriptRemove(lua_State* L) {
  const int n = lua_gettop(L);
  auto* self = n >= 1 ? script::CheckObject<NUIWrapTable>(L, 1) : nullptr;
  // The test is on the Lua type, not on convertibility, so a numeric string such as "2" is refused
  // and not read as an index.
  if (self && n == 2 && lua_type(L, 2) == LUA_TNUMBER) {
    self->Remove(script::CheckInteger(L, 2));
    return 0;
  }
  if (self && n == 3 && lua_type(L, 2) == LUA_TNUMBER && lua_type(L, 3) == LUA_TNUMBER) {
    self->Remove(script::CheckInteger(L, 2), script::CheckInteger(L, 3));
    return 0;
  }
  if (self && n == 2 && script::IsObjectUserdata(L, 2)) {
    if (auto* go = dynamic_cast<GameObject*>(script::ToRawObject(L, 2))) {
      // A destroyed object is passed as null, which Remove answers with false, so the script gets
      // a result and not an error.
      lua_pushboolean(L, self->Remove(go->destroyed() ? nullptr : go));
      return 1;
    }
  }
  script::InvalidArguments(L, "NUIWrapTable", "Remove");
}

}  // namespace

void NUIWrapTable::Register(lua_State* L, const std::function<void(lua_State*)>& classBlock) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  r.Function("Remove", &ScriptRemove);
  r.Property("holder", &detail::GetWrapHolder<NUIWrapTable>, &detail::SetWrapHolder<NUIWrapTable>);
  if (classBlock) classBlock(L);
  r.EndClass();
}

// ---- lifecycle

void NUIWrapTable::Awake() {
  mTrans = Ref<engine::Transform>(transform());
  mGo = Ref<GameObject>(gameObject());
  mHolder.Take(mHolderObject.Get());
}

// Resets at once only when there is something to show: a template with a holder, or children
// already in place when there is no template. Otherwise mNeedReset stays set for Step.
void NUIWrapTable::Start() {
  if (!mNeedReset) return;
  const bool withTemplate = mItemPrefab.Live();
  if ((withTemplate && mHolder.Get()) || (!withTemplate && transform()->childCount() > 0)) Reset();
}

void NUIWrapTable::ReleaseHeld() {
  Unsubscribe();
  mPanel = {};
  mScrollView = {};
  mHolderObject = {};
  mHolder.Clear();
  mItemPrefab = {};
  nextPrefab_ = {};
  holderData = {};
  mLuaCmp = {};
  mItems.clear();
  mTrans = {};
  mGo = {};
  ScriptBehaviour::ReleaseHeld();
}

void NUIWrapTable::Subscribe() {
  listeners_.Follow(this, mPanel.Get(), mScrollView.Get(), [this](toolkit::Panel* moved) { OnMove(moved); },
                    [this] { OnAlignItem(); });
}

void NUIWrapTable::Unsubscribe() { listeners_.Leave(); }

// ---- properties

void NUIWrapTable::set_itemPrefab(GameObject* prefab) {
  // A new template destroys every child, including the object the holder is working on, so during
  // a callback the prefab is only noted and ApplyPending sets it later.
  if (holderCalls_ > 0) {
    pendingPrefab_ = true;
    nextPrefab_ = Ref<GameObject>(prefab);
    return;
  }
  if (prefab == mItemPrefab.Get()) return;
  mItemPrefab = Ref<GameObject>(prefab);
  DestroyAllChild();
  for (std::unique_ptr<Item>& slot : mItems) slot = std::make_unique<Item>();
  mNeedReset = true;
}

void NUIWrapTable::set_itemCacheSize(int32_t size) {
  if (size == mItemCacheSize) return;
  mItemCacheSize = size;
  mNeedReset = true;
}

void NUIWrapTable::set_cullItem(bool cull) {
  if (cull == mCullItem) return;
  mCullItem = cull;
  Wrap();
}

void NUIWrapTable::set_holder(IWrapViewHolder* holder) {
  if (mHolder.Set(holder)) mNeedReset = true;
}

void NUIWrapTable::set_cellAlign(Align align) {
  if (align == mCellAlign) return;
  mCellAlign = align;
  RePosition(true);
}

void NUIWrapTable::set_padding(Vector2 padding) {
  if ((padding - mPadding).sqrMagnitude() < 1e-10f) return;
  mPadding = padding;
  RePosition(true);
}

void NUIWrapTable::set_upDirection(bool up) {
  if (up == mUpDirection) return;
  mUpDirection = up;
  mNeedReset = true;
}

void NUIWrapTable::set_inactive(bool inactive) {
  if (inactive == mInactive) return;
  mInactive = inactive;
  mNeedReset = true;
}

// mWaitTime is a deadline on the Now clock, with 0 for none. Setting 0.5 at time 100 stores 100.5,
// and reading at 100.2 gives 0.3.
float NUIWrapTable::waitTime() const {
  if (mWaitTime <= 0) return 0;
  return static_cast<float>(std::max(0.0, mWaitTime - Now()));
}

void NUIWrapTable::set_waitTime(float seconds) { mWaitTime = seconds > 0 ? Now() + seconds : 0; }

void NUIWrapTable::Wait(double seconds) { mWaitTime = Now() + seconds; }

bool NUIWrapTable::Waiting() const { return mWaitTime > Now(); }

IWrapView::Items NUIWrapTable::items() const {
  Items out;
  if (mItemCount <= 0 || mItems.empty()) return out;
  // The window start is held at 0 while the list is still short: with mItemCount 5, an mIndex of 8
  // gives 3 to 7 and an mIndex of 2 gives 0 to 1.
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) {
    const Item* r = mItems[static_cast<size_t>(Slot(i))].get();
    out.emplace_back(i, r ? r->go.Get() : nullptr);
  }
  return out;
}

// Stricter than the window alone: mIndex can stand above mRealCount until Step winds it back, and
// indices past the count have no data to initialise.
bool NUIWrapTable::InWindow(int32_t index) const {
  return mItemCount > 0 && index >= 0 && index < mIndex && index < mRealCount && index >= mIndex - mItemCount;
}

GameObject* NUIWrapTable::GetItem(int32_t index) const {
  const Item* r = RecordOf(index);
  return r && index < mRealCount ? r->go.Get() : nullptr;
}

const NUIWrapTable::Item* NUIWrapTable::RecordOf(int32_t index) const {
  if (mItemCount <= 0 || index < 0 || index >= mIndex || index < mIndex - mItemCount) return nullptr;
  if (static_cast<size_t>(Slot(index)) >= mItems.size()) return nullptr;
  return mItems[static_cast<size_t>(Slot(index))].get();
}

void NUIWrapTable::AlignItem(int32_t index, bool instant) {
  (void)index;
  (void)instant;
}

namespace {

// Taken from under the table first: nothing later in the frame adopts an object about to go.
void Discard(GameObject* go) {
  go->SetActive(false);
  go->transform()->SetParent(nullptr, false);
  engine::Destroy(go);
}

}  // namespace

void NUIWrapTable::DestroyAllChild() {
  engine::Transform* t = transform();
  // Runs from the last child, as Discard unparents each one and would shift the indices of those
  // after it.
  for (int k = t->childCount() - 1; k >= 0; --k) Discard(t->GetChild(k)->gameObject());
}

// ---- reset and dispose

void NUIWrapTable::Reset() {
  // Resetting inside a holder call would change the records FillItem is still using, so it is left
  // to Step.
  if (holderCalls_ > 0) {
    mNeedReset = true;
    return;
  }
  if (!mTrans.Live()) mTrans = Ref<engine::Transform>(transform());
  if (!mGo.Live()) mGo = Ref<GameObject>(gameObject());
  mNeedReset = mNeedConstraint = false;
  mIndex = 0;
  mMoveDirection = 0;
  mItemMinY = mItemMaxY = 0;
  mWaitTime = 0;
  mAlignItemIndex = -1;
  engine::Transform* t = mTrans.Get();
  const bool withTemplate = mItemPrefab.Live();
  // With a template the window is as wide as the cache setting and objects are made on demand;
  // without one the existing children are the items. With a holder the count starts at 0, so the
  // first forward step asks it for data.
  mItemCount = withTemplate ? mItemCacheSize : t->childCount();
  mRealCount = mHolder.Get() ? 0 : mItemCount;
  if (!mPanel.Live()) {
    toolkit::Panel* own = gameObject()->GetComponent<toolkit::Panel>().Get();
    mPanel = Ref<toolkit::Panel>(own ? own : toolkit::Panel::Find(t));
  }
  mScrollView = {};
  if (toolkit::Panel* p = mPanel.Get()) {
    ComputePanelToLocal();
    engine::Transform* pt = p->transform();
    // Folds the clip offset into the panel's position, so scrolling starts from offset 0 while
    // their sum, and with it the clip window, stays put: position y 300 with offset -300 becomes 0
    // with 0.
    const Vector2 offset = p->clipOffset();
    Vector3 lp = pt->localPosition();
    pt->set_localPosition({lp.x + offset.x, lp.y + offset.y, lp.z});
    p->set_clipOffset({0, 0});
    mScrollView = p->gameObject()->GetComponent<toolkit::ScrollView>();
    if (toolkit::ScrollView* v = mScrollView.Get()) {
      // Stops motion left from the old content. The restriction stays off while the table fills,
      // and mNeedConstraint has Step turn it on again.
      v->DisableSpring();
      v->set_currentMomentum({0, 0, 0});
      v->restrictWithinPanel = false;
      mNeedConstraint = true;
      v->UpdateScrollbars(false);
    }
  }
  Subscribe();
  const int32_t n = std::max(mItemCount, 0);
  const int32_t length = RingLength(std::max(n, mItemCacheSize));
  mInitItem.Restart(length);
  if (static_cast<int32_t>(mItems.size()) < length) {
    mItems.resize(static_cast<size_t>(length));
  } else {
    // The ring shrinks only when longer than twice the needed length, which keeps spare objects
    // for reuse. With length 16, a ring of 64 is cut to 32 and the objects in the dropped slots
    // are discarded, while a ring of 32 is kept.
    if (static_cast<int32_t>(mItems.size()) > 2 * length) {
      for (size_t k = static_cast<size_t>(2 * length); k < mItems.size(); ++k) {
        if (mItems[k] && mItems[k]->go.Live()) Discard(mItems[k]->go.Get());
      }
      mItems.resize(static_cast<size_t>(2 * length));
    }
    for (size_t k = static_cast<size_t>(n); k < mItems.size(); ++k) {
      if (mItems[k] && mItems[k]->go.Live()) mItems[k]->go->SetActive(false);
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    std::unique_ptr<Item>& slot = mItems[static_cast<size_t>(k)];
    if (!slot) slot = std::make_unique<Item>();
    // Each record starts hidden; FillItem shows them again one at a time.
    slot->isShow = false;
    if (!withTemplate) slot->go = Ref<GameObject>(t->GetChild(k)->gameObject());
    if (GameObject* go = slot->go.Get()) go->SetActive(false);
  }
  // CheckViewBounds sets mViewSide, which CentreX reads. Wrap can choose a direction here only
  // because mNeedReset and mMoveDirection were cleared above.
  CheckViewBounds();
  Wrap();
}

void NUIWrapTable::Dispose() {
  if (holderCalls_ > 0) {
    pendingDispose_ = true;
    return;
  }
  mIndex = 0;
  mAlignItemIndex = -1;
  // A zero mItemCount makes Step and Wrap return early, so the table stays idle until the next
  // Reset.
  mItemCount = mRealCount = 0;
  mWaitTime = 0;
  mNeedReset = mNeedConstraint = false;
  mInitItem.Drop();
  mItemMinY = mItemMaxY = 0;
  mMoveDirection = 0;
  if (!mTrans.Live()) mTrans = Ref<engine::Transform>(transform());
  Unsubscribe();
  DestroyAllChild();
  mItems.clear();
}

void NUIWrapTable::ApplyPending() {
  // Disposal comes first, so a different prefab noted alongside it survives and its reset rebuilds
  // the table.
  if (pendingDispose_) {
    pendingDispose_ = false;
    Dispose();
  }
  if (pendingPrefab_) {
    pendingPrefab_ = false;
    Ref<GameObject> next = std::move(nextPrefab_);
    set_itemPrefab(next.Get());
  }
}

// ---- the view

void NUIWrapTable::ComputePanelToLocal() {
  if (toolkit::Panel* p = mPanel.Get()) {
    mPanelToLocal = transform()->worldToLocalMatrix() * p->transform()->localToWorldMatrix();
  }
}

// Needs a live panel. Without clipping the view is the panel's own corners; otherwise it is the
// clip region, with x and y as centre and z and w as size. Region (0, 0, 400, 600) with offset (0,
// -100) runs from (-200, -400) to (200, 200).
void NUIWrapTable::ViewCorners(bool recompute, Vector3& bottomLeft, Vector3& topRight) {
  toolkit::Panel* p = mPanel.Get();
  if (p->clipping() == toolkit::Clipping::None) {
    const toolkit::RectBase::Corners& c = p->worldCorners();
    const engine::Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    bottomLeft = toLocal.MultiplyPoint3x4(c[0]);
    topRight = toLocal.MultiplyPoint3x4(c[2]);
    return;
  }
  const engine::Vector4 region = p->baseClipRegion();
  const Vector2 offset = p->clipOffset();
  const Vector2 centre{region.x + offset.x, region.y + offset.y};
  const Vector2 tr{centre.x + region.z / 2, centre.y + region.w / 2};
  const Vector2 bl{tr.x - region.z, tr.y - region.w};
  bottomLeft = {bl.x, bl.y, 0};
  topRight = {tr.x, tr.y, 0};
  // A region on the table's own object is already in its space. Any other goes through
  // mPanelToLocal, which is refreshed only when recompute is set.
  if (p->transform() != transform()) {
    if (recompute) ComputePanelToLocal();
    bottomLeft = mPanelToLocal.MultiplyPoint3x4(bottomLeft);
    topRight = mPanelToLocal.MultiplyPoint3x4(topRight);
  }
}

// Stores left and right in mViewSide and returns bottom as x and top as y, all 0 without a panel.
Vector2 NUIWrapTable::CheckViewBounds() {
  mViewSide = {0, 0};
  if (!mPanel.Live()) return {0, 0};
  Vector3 bl, tr;
  ViewCorners(false, bl, tr);
  mViewSide = {bl.x, tr.x};
  return {bl.y, tr.y};
}

void NUIWrapTable::OnMove(toolkit::Panel* panel) {
  (void)panel;
  Wrap();
}

// Gives 1 to fill the next index, -1 for the index before the window and 0 when the shown items
// cover the view. In a downward table with items from 40 to 200 and a view from -100 to 100, 40 >
// -100 gives 1. The next index wins when both ends fall short.
int32_t NUIWrapTable::NeedAt(float bottom, float top) const {
  if (!mUpDirection) {
    if (mItemMinY > bottom) return 1;
    if (mItemMaxY < top) return -1;
  } else {
    if (mItemMaxY < top) return 1;
    if (mItemMinY > bottom) return -1;
  }
  return 0;
}

// Only picks the direction; Step does the filling. A direction already set is kept, so a pending
// fill is not replaced.
void NUIWrapTable::Wrap() {
  if (!mPanel.Live() || mItemCount < 1 || mNeedReset || mMoveDirection != 0) return;
  // The window runs past the data, so it is wound back before the view is looked at.
  if (mIndex > mRealCount) {
    mMoveDirection = -1;
    return;
  }
  Vector3 bl, tr;
  ViewCorners(true, bl, tr);
  mMoveDirection = NeedAt(bl.y, tr.y);
  if (mMoveDirection != 0) return;
  toolkit::ScrollView* v = mScrollView.Get();
  if (!v) return;
  const Vector3 momentum = v->currentMomentum();
  if (momentum.magnitude() <= 1e-4f) return;
  // The glide's remaining travel; a strength of 0 or past 1000 has none to look at.
  const float decay = std::log(1 - 0.001f * v->dampenStrength);
  if (decay == 0 || !std::isfinite(decay)) return;
  // decay is negative for strengths between 0 and 1000, so the view shifts against the momentum.
  // Strength 9 gives about -0.00904, and a momentum of 100 then shifts an unscaled table's view by
  // about -664.
  const float dy = transform()->worldToLocalMatrix().MultiplyVector(momentum / decay * 0.06f).y;
  mMoveDirection = NeedAt(bl.y + dy, tr.y + dy);
}

// ---- the per-frame step

void NUIWrapTable::AddInitItem(int32_t index) {
  if (InWindow(index)) mInitItem.Push(index);
}

void NUIWrapTable::InitAllItem() {
  for (int32_t i = std::max(0, mIndex - mItemCount); i < std::min(mIndex, mRealCount); ++i) AddInitItem(i);
}

// Deferred work goes first because it can change the window. Queued refreshes come before
// scrolling, and a wait holds up both.
void NUIWrapTable::Step() {
  ApplyPending();
  if (mNeedReset) Reset();
  if (Waiting() || mItemCount < 1) return;
  int32_t index = 0;
  // The window may have moved since the index was queued, so it is tested again. Direction 0 tells
  // CheckPosition that this is a refresh, which matters for item 0.
  if (mInitItem.Take(index, [this](int32_t i) { return InWindow(i); })) {
    mMoveDirection = 0;
    FillItem(index);
    return;
  }
  if (mMoveDirection == 0) {
    // Nothing is left to fill, so the scroll view may restrict itself again. Its bounds are
    // invalidated first, as items have been added or moved.
    if (mNeedConstraint) {
      mNeedConstraint = false;
      if (toolkit::ScrollView* v = mScrollView.Get()) {
        v->restrictWithinPanel = true;
        v->InvalidateBounds();
        v->RestrictWithinBounds(false);
      }
    }
    return;
  }
  if (mMoveDirection == 1) {
    index = mIndex;
    // The data has run out, so the holder is asked for more. Without a holder or a promise,
    // filling stops until Wrap finds a need again.
    if (mIndex >= mRealCount) {
      IWrapViewHolder* h = mHolder.Get();
      if (!h) {
        mMoveDirection = 0;
        return;
      }
      ++holderCalls_;
      const bool promised = h->OnWrapViewRequestCount(this);
      --holderCalls_;
      if (!promised) {
        mMoveDirection = 0;
        return;
      }
      if (pendingDispose_ || pendingPrefab_ || mNeedReset || mItemCount < 1) return;
      if (mIndex > mRealCount) {
        mMoveDirection = 0;
        return;
      }
      // Promised but not here yet. The direction stays 1, so the request is repeated after
      // requestTimeOut, or sooner if set_realCount clears the wait.
      if (mIndex == mRealCount) {
        Wait(requestTimeOut);
        return;
      }
      // Read again, as edits made during the callback can move mIndex.
      index = mIndex;
    }
  } else {
    // The index just before the window: with mIndex 8 and mItemCount 5 it is 2, and filling it
    // makes mIndex 7 and the window 2 to 6. A negative result means the window already starts at
    // 0.
    index = mIndex - mItemCount - 1;
    if (index < 0) {
      if (mIndex > mRealCount) mIndex = mRealCount;
      mMoveDirection = 0;
      return;
    }
  }
  FillItem(index);
}

// Makes the slot's object if needed, has the holder fill it, then moves the window and places the
// item. On false the window has not been advanced here, so the same index can be tried again.
bool NUIWrapTable::FillItem(int32_t index) {
  const int32_t slot = Slot(index);
  std::unique_ptr<Item>& owned = mItems[static_cast<size_t>(slot)];
  if (!owned) owned = std::make_unique<Item>();
  Item* r = owned.get();
  if (!r->go.Live()) {
    GameObject* prefab = mItemPrefab.Get();
    Ref<GameObject> made;
    if (prefab) made = EngineExtend::AddChild(gameObject(), prefab, prefab->name() + "_" + std::to_string(slot), false);
    if (!made.Live()) {
      // Waits a second before another attempt, so a missing or failing prefab does not log a
      // warning on each Step.
      mMoveDirection = 0;
      Wait(1);
      engine::Log::Warning("UIWrapTable[" + gameObject()->name() + "] instance itemPrefab[" +
                           (prefab ? prefab->name() : std::string("null")) + "] failed!!!");
      return false;
    }
    r->go = made;
  }
  GameObject* go = r->go.Get();
  if (IWrapViewHolder* h = mHolder.Get()) {
    // Snapshots for the check after the call. That check compares the ring's record with r before
    // reading through r, since an edit may have moved it.
    const int32_t e = mIndex, n = mItemCount;
    ++holderCalls_;
    const bool shown = h->OnWrapViewInitItem(this, go, index);
    --holderCalls_;
    // The holder may have edited the table or destroyed the object: go on only
    // when index kept its place, its record and its object.
    const bool kept = !pendingDispose_ && !pendingPrefab_ && !mNeedReset && mIndex == e && mItemCount == n &&
                      static_cast<size_t>(slot) < mItems.size() && mItems[static_cast<size_t>(slot)].get() == r &&
                      r->go.Get() == go && r->go.Live();
    if (!kept) {
      mMoveDirection = 0;
      return false;
    }
    if (!shown) {
      go->SetActive(false);
      mMoveDirection = 0;
      if (addItemWaitTime > 0) Wait(addItemWaitTime);
      return false;
    }
  }
  // A forward fill appends and a backward fill steps the window back; a refresh inside the window
  // matches neither. This must come before CheckPosition, which ignores indices outside the
  // window, as must isShow, since only shown records count towards the extent.
  if (index == mIndex) {
    mIndex = index + 1;
  } else if (index == mIndex - mItemCount - 1) {
    --mIndex;
  }
  NUIWrapItemTween::Active(go, true, animateSmoothly);
  r->isShow = true;
  CheckPosition(index);
  if (mIndex > mRealCount) {
    mMoveDirection = -1;
  } else {
    mMoveDirection = 0;
    Wrap();
  }
  toolkit::ScrollView* v = mScrollView.Get();
  // More fills are due, so the scroll view must not restrict itself to content that is still
  // growing.
  if (v && v->restrictWithinPanel && mMoveDirection != 0) {
    v->restrictWithinPanel = false;
    mNeedConstraint = true;
  }
  if (addItemWaitTime > 0) Wait(addItemWaitTime);
  return true;
}

// ---- placing

float NUIWrapTable::CentreX(float width) const {
  // With sides -200 and 200, padding 10 and width 100, Head gives -140 and Tail 140. Center and
  // None both give 0.
  const float left = mViewSide.x, right = mViewSide.y;
  switch (mCellAlign) {
    case Align::Tail:
      return right - mPadding.x - width / 2;
    case Align::Head:
      return left + mPadding.x + width / 2;
    default:
      return left + (right - left) / 2;
  }
}

// Places q one gap from its neighbour, using q's own height. Below a prev.min of 300, with padding
// 10 and height 50, q runs from 240 to 290.
void NUIWrapTable::Stack(const Item& prev, Item& q, bool below) const {
  if (below) {
    q.max = prev.min - mPadding.y;
    q.min = q.max - q.height;
  } else {
    q.min = prev.max + mPadding.y;
    q.max = q.min + q.height;
  }
}

void NUIWrapTable::ApplyItemPosition(GameObject* go, Vector3 position) {
  if (animateSmoothly && go->activeInHierarchy()) {
    toolkit::SpringPosition::Begin(go, position, 15);
    return;
  }
  // A spring still running would pull the item away from its new place, so it is turned off first.
  if (toolkit::SpringPosition* spring = go->GetComponent<toolkit::SpringPosition>().Get()) spring->set_enabled(false);
  go->transform()->set_localPosition(position);
}

// Restacks the shown items on one side of index, each against the one before it, and moves only
// those whose centre changed. Forward means below in a downward table and above in an upward one.
void NUIWrapTable::Ripple(int32_t index, bool forward) {
  const int32_t s0 = std::max(0, mIndex - mItemCount);
  const bool below = forward != mUpDirection;
  const Item* prev = &Record(index);
  for (int32_t j = forward ? index + 1 : index - 1; forward ? j < mIndex : j >= s0; j += forward ? 1 : -1) {
    Item& q = Record(j);
    if (!q.isShow) continue;
    Stack(*prev, q, below);
    const float c = q.min + (q.max - q.min) / 2;
    if (!Approximately(q.y, c)) {
      if (GameObject* go = q.go.Get()) ApplyItemPosition(go, go->transform()->localPosition() + Vector3(0, c - q.y, 0));
      q.y = c;
    }
    prev = &q;
  }
}

// With nothing shown the extent stays inverted, with a huge minimum and a hugely negative maximum,
// which NeedAt reads as a need for the next item.
void NUIWrapTable::WidenMinMax() {
  mItemMinY = kFloatMax;
  mItemMaxY = -kFloatMax;
  for (int32_t j = std::max(0, mIndex - mItemCount); j < mIndex; ++j) {
    const Item& q = Record(j);
    if (!q.isShow) continue;
    mItemMinY = std::min(mItemMinY, q.min);
    mItemMaxY = std::max(mItemMaxY, q.max);
  }
}

// Measures the item, places it against the nearest shown neighbour, then passes a change of
// position on to the items beyond it.
void NUIWrapTable::CheckPosition(int32_t i) {
  const int32_t s0 = std::max(0, mIndex - mItemCount);
  if (i < s0 || i >= mIndex) return;
  Item& p = Record(i);
  GameObject* go = p.go.Get();
  if (!go) return;
  const engine::Bounds b = toolkit::Widget::CalculateRelativeWidgetBounds(transform(), go->transform(), mInactive);
  p.width = 2 * b.extents.x;
  p.height = 2 * b.extents.y;
  enum class Ripples { None, Forward, Backward } ripple = Ripples::None;
  const Item* q = nullptr;
  // A refreshed item 0 is anchored to the view edge and the later items follow it. Otherwise the
  // first index of the window looks to later items and the rest look to earlier ones, skipping
  // hidden records.
  if (!(i == 0 && mMoveDirection == 0)) {
    if (i > s0) {
      for (int32_t j = i - 1; j >= s0 && !q; --j) q = Record(j).isShow ? &Record(j) : nullptr;
      if (q) {
        Stack(*q, p, !mUpDirection);
        ripple = Ripples::Forward;
      }
    } else {
      for (int32_t j = i + 1; j < mIndex && !q; ++j) q = Record(j).isShow ? &Record(j) : nullptr;
      if (q) {
        Stack(*q, p, mUpDirection);
        ripple = Ripples::Backward;
      }
    }
  }
  // Without a neighbour, a downward table starts at the view's top edge and an upward one at its
  // bottom.
  if (!q) {
    const Vector2 edges = CheckViewBounds();
    if (!mUpDirection) {
      p.max = edges.y;
      p.min = edges.y - p.height;
    } else {
      p.min = edges.x;
      p.max = edges.x + p.height;
    }
    ripple = i == 0 && mMoveDirection == 0 ? Ripples::Forward : Ripples::None;
  }
  const float x = CentreX(p.width);
  const float y = p.min + p.height / 2;
  const Vector3 lp = go->transform()->localPosition();
  // Aligns the centre of the bounds, not the pivot: if that centre lies 10 below the object's
  // position, a target y of 100 puts the object at 110.
  ApplyItemPosition(go, {x + lp.x - b.center.x, y + lp.y - b.center.y, lp.z - b.center.z});
  p.x = x;
  const bool moved = !Approximately(p.y, y);
  p.y = y;
  if (ripple != Ripples::None && moved) Ripple(i, ripple == Ripples::Forward);
  WidenMinMax();
}

// Restacks the window from its first shown item, which keeps its y. Stored x and y are placed
// centres, so each delta is new minus old: raising the padding from 10 to 20 in a downward table
// moves the second item by -10 and the third by -20.
void NUIWrapTable::RePosition(bool checkX) {
  if (mIndex < 1 || mItemCount < 1 || mItems.empty()) return;
  mItemMinY = kFloatMax;
  mItemMaxY = -kFloatMax;
  const bool below = !mUpDirection;
  const Item* prev = nullptr;
  for (int32_t j = std::max(0, mIndex - mItemCount); j < mIndex; ++j) {
    Item& q = Record(j);
    GameObject* go = q.go.Get();
    if (!q.isShow || !go) continue;
    Vector3 delta;
    if (prev) {
      Stack(*prev, q, below);
      const float c = q.min + (q.max - q.min) / 2;
      if (!Approximately(c, q.y)) {
        delta.y = c - q.y;
        q.y = c;
      }
    }
    mItemMinY = std::min(mItemMinY, q.min);
    mItemMaxY = std::max(mItemMaxY, q.max);
    if (checkX) {
      const float x = CentreX(q.width);
      if (!Approximately(x, q.x)) {
        delta.x = x - q.x;
        q.x = x;
      }
    }
    if (delta.x != 0 || delta.y != 0) ApplyItemPosition(go, go->transform()->localPosition() + delta);
    prev = &q;
  }
  mNeedConstraint = true;
  Wrap();
}

// ---- data edits

void NUIWrapTable::set_realCount(int32_t count) {
  if (count == mRealCount) return;
  // A new count may answer a pending request, so the wait ends. A lower count is handled as
  // removal of the tail.
  mWaitTime = 0;
  if (count < mRealCount) {
    Remove(count, mRealCount - count);
  } else {
    mRealCount = count;
  }
  Wrap();
}

void NUIWrapTable::Hide(int32_t index, bool smoothly) {
  Item& q = Record(index);
  if (!q.isShow) return;
  q.isShow = false;
  if (GameObject* go = q.go.Get()) NUIWrapItemTween::Active(go, false, smoothly);
}

void NUIWrapTable::HideRange(int32_t from, int32_t to, bool smoothly) {
  for (int32_t j = from; j < to; ++j) {
    Hide(j, smoothly);
    // A queued refresh must not bring a hidden item back.
    mInitItem.Cancel(j);
  }
}

// Turns the records of length slots from f in a cycle, so objects are reused and not remade;
// length must be above 0. With length 4, shift 2 gives f the record of f + 2, and shift -1 becomes
// 3, so f gets the last record.
void NUIWrapTable::Rotate(int32_t f, int32_t length, int64_t shift) {
  shift = ((shift % length) + length) % length;
  if (shift == 0) return;
  std::vector<std::unique_ptr<Item>> moved(static_cast<size_t>(length));
  for (int32_t k = 0; k < length; ++k) {
    moved[static_cast<size_t>(k)] = std::move(mItems[static_cast<size_t>(Slot(f + static_cast<int32_t>((k + shift) % length)))]);
  }
  for (int32_t k = 0; k < length; ++k) mItems[static_cast<size_t>(Slot(f + k))] = std::move(moved[static_cast<size_t>(k)]);
}

void NUIWrapTable::Remove(int32_t index, int32_t count) {
  if (count < 1 || mRealCount < 1 || index >= mRealCount) return;
  const int32_t a = std::max(0, index);
  const int32_t n = std::min(count, mRealCount - a);
  if (mItemCount >= 1 && a < mIndex && !mItems.empty()) {
    const int32_t s0 = std::max(0, mIndex - mItemCount);
    const int32_t end = a + n;
    const int32_t f = std::max(a, s0);
    // A wait already running is kept; otherwise 0.2 seconds pass before hidden objects can be
    // refilled.
    const bool pause = !Waiting();
    // Placed items remain after the removed range, so their records move into its place. With
    // mIndex 8, mItemCount 5 and 20 items, Remove(4, 2) hides 4 and 5, moves the records of 6 and
    // 7 there and sets mIndex to 6.
    if (end < mRealCount && end < mIndex) {
      if (s0 < end) {
        HideRange(f, end, animateSmoothly);
        if (pause) Wait(0.2);
      }
      Rotate(f, mIndex - f, n);
      mIndex -= n;
    } else {
      // No placed data remains after the range, so everything from f on is hidden and the window
      // now ends at a.
      HideRange(f, mIndex, animateSmoothly);
      if (pause) Wait(0.2);
      mIndex = a;
    }
    RePosition(false);
  }
  mRealCount -= n;
}

bool NUIWrapTable::Remove(GameObject* item) {
  if (!item || mItemCount < 1 || mItems.empty()) return false;
  // Only objects inside the current window are matched; any other gives false.
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) {
    if (Record(i).go.Get() == item) {
      Remove(i, 1);
      return true;
    }
  }
  return false;
}

void NUIWrapTable::Insert(int32_t index, int32_t count) {
  if (index < 0 || count < 1 || index > mRealCount) return;
  // Subtracting from the maximum tests for overflow without causing it.
  if (count > std::numeric_limits<int32_t>::max() - mRealCount) {
    engine::Log::Warning("UIWrapTable[" + gameObject()->name() + "] Insert(" + std::to_string(index) + ", " +
                         std::to_string(count) + ") passes the largest count; refused");
    return;
  }
  mRealCount += count;
  if (mItemCount < 1 || index >= mIndex || mItems.empty()) return;
  const int32_t f = std::max(mIndex - mItemCount, index);
  // The negative shift moves records to higher indices. With mIndex 8 and mItemCount 5, Insert(4,
  // 2) moves the records of 4 and 5 to 6 and 7, while those of 6 and 7 come round to 4 and 5, to
  // be hidden and queued for the new data.
  Rotate(f, mIndex - f, -static_cast<int64_t>(count));
  // Inserted ahead of the window: the same items stay shown under higher indices, and the loop
  // below finds nothing to refresh.
  if (index < mIndex - mItemCount) {
    mIndex = static_cast<int32_t>(std::min<int64_t>(int64_t{mIndex} + count, std::numeric_limits<int32_t>::max()));
  }
  // Only the window's share of the inserted range.
  const int64_t last = std::min<int64_t>(int64_t{index} + count, mIndex);
  for (int32_t i = std::max(index, std::max(0, mIndex - mItemCount)); i < last; ++i) {
    Hide(i, false);
    AddInitItem(i);
  }
  RePosition(false);
}

}  // namespace orlith
