/*
 * Drives a recycling grid in two halves that meet in mIndex, the end of the live window, and
 * mIndexTarget, where that end should go. Setters either reposition at once or raise mNeedReset,
 * and Reset rebuilds the ring and measures the origin before Wrap may choose a target. Wrap reads
 * the view and writes only the target, and declines to choose another until the window has
 * arrived. Step, run each frame, walks mIndex there through Fill, which has the drivers load an
 * object and then places it. Since drivers can change the grid from inside a call, edits_ and the
 * window values are compared before and after.
 */
#include "game/grid/nui_wrap_grid_old.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "core/engine_extend.h"
#include "game/grid/grid_math.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "widgets/layout/nui_wrap_item_tween.h"

namespace orlith {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(NUIWrapGridOld, "NUIWrapGridOld", "Game")
ENGINE_DEFINE_ENUM(NUIWrapGridOld::Align, "NUIWrapGridOld.Align", "Game", {"None", NUIWrapGridOld::Align::None},
                   {"Head", NUIWrapGridOld::Align::Head}, {"Center", NUIWrapGridOld::Align::Center},
                   {"Tail", NUIWrapGridOld::Align::Tail})

ENGINE_REFLECT(NUIWrapGridOld) {
  using C = NUIWrapGridOld;
  using engine::Visibility;
  // Fields bind straight to the member, while the properties further down go through their
  // setters. Only the property route clamps, repositions or raises mNeedReset.
  r.Field("mPanel", &C::mPanel, Visibility::Private);
  r.Field("mHolderObject", &C::mHolderObject, Visibility::Private);
  r.Field("mItemPrefab", &C::mItemPrefab, Visibility::Private);
  r.Field("mItemCacheSize", &C::mItemCacheSize, Visibility::Private);
  r.Field("requestTimeOut", &C::requestTimeOut);
  r.Field("mCullItem", &C::mCullItem, Visibility::Private);
  r.Field("animateSmoothly", &C::animateSmoothly);
  r.Field("mIsHorizontal", &C::mIsHorizontal, Visibility::Private);
  r.Field("mGridWidth", &C::mGridWidth, Visibility::Private);
  r.Field("mGridHeight", &C::mGridHeight, Visibility::Private);
  r.Field("mGridCountPerLine", &C::mGridCountPerLine, Visibility::Private);
  r.Field("mOrginAlign", &C::mOrginAlign, Visibility::Private);
  r.Field("mOrginOffset", &C::mOrginOffset, Visibility::Private);
  r.Field("mAlignItem", &C::mAlignItem, Visibility::Private);
  r.Field("mAlignOffset", &C::mAlignOffset, Visibility::Private);
  r.Field("addItemWaitTime", &C::addItemWaitTime);
  r.Field("mLuaCmp", &C::mLuaCmp, Visibility::Private);
  r.Field("transferSelf", &C::transferSelf);
  r.Field("onItemInit", &C::onItemInit);
  r.Field("onItemAlign", &C::onItemAlign);
  r.Field("onRequestCount", &C::onRequestCount);
  r.Field("holderData", &C::holderData);

  r.Method("Reset", &C::Reset);
  r.Method("Dispose", &C::Dispose);
  // Bound to the Ref-returning form, so script receives a Ref and not a raw pointer.
  r.Method("GetItem", &C::GetItemRef);
  r.Method("InitItem", &C::InitItem);
  r.Method("InitAllItem", &C::InitAllItem);
  r.Method("RePositonAllItem", &C::RePositonAllItem);
  r.Property("itemPrefab", &C::ItemPrefabRef, &C::SetItemPrefabRef);
  r.Property("itemCacheSize", &C::itemCacheSize, &C::set_itemCacheSize);
  r.Property("cullItem", &C::cullItem, &C::set_cullItem);
  r.Property("isHorizontal", &C::isHorizontal, &C::set_isHorizontal);
  r.Property("gridWidth", &C::gridWidth, &C::set_gridWidth);
  r.Property("gridHeight", &C::gridHeight, &C::set_gridHeight);
  r.Property("gridCountPerLine", &C::gridCountPerLine, &C::set_gridCountPerLine);
  r.Property("orginAlign", &C::orginAlign, &C::set_orginAlign);
  r.Property("orginOffset", &C::orginOffset, &C::set_orginOffset);
  r.Property("alignItem", &C::alignItem, &C::set_alignItem);
  r.Property("alignOffset", &C::alignOffset, &C::set_alignOffset);
  // Registered with a getter alone, like itemCount and viewEnd below: these are results of the
  // steps, not inputs.
  r.Property("alignItemIndex", &C::alignItemIndex);
  r.Property("luaCmp", &C::LuaCmpRef, &C::SetLuaCmpRef);
  r.Property("needReset", &C::needReset, &C::set_needReset);
  r.Property("itemCount", &C::itemCount);
  r.Property("viewEnd", &C::viewEnd);
  r.Property("realCount", &C::realCount, &C::set_realCount);
  r.Property("waitTime", &C::waitTime, &C::set_waitTime);
}

namespace {

// Real time, so a pause or a changed time scale does not stretch the waits.
double Now() { return engine::Time::realtimeSinceStartup(); }

// 16 for up to 16, else the next power of two (n is at most kMaxCacheSize or a child count).
int32_t Capacity(int64_t n) {
  // A count of 20 gives 32, while 16 stays at 16. The 64-bit length lets the doubling pass the
  // int32 range before the clamp.
  int64_t length = 16;
  while (length < n) length *= 2;
  return ClampCount(length);
}

// Taken from under the grid first: nothing later in the frame adopts an object about to go.
void Discard(GameObject* go) {
  // Destroy takes effect only later in the frame, so the object is hidden and unparented now;
  // child counts taken afterwards no longer include it.
  go->SetActive(false);
  go->transform()->SetParent(nullptr, false);
  engine::Destroy(go);
}

}  // namespace

// ---- lifecycle

void NUIWrapGridOld::Awake() {
  mTrans = Ref<engine::Transform>(transform());
  mGo = Ref<GameObject>(gameObject());
  // Must precede Start, which looks at mHolder to decide whether the grid has a driver.
  mHolder.Take(mHolderObject.Get());
}

// Resets early when there is already something to show: a template with a driver, or ready-made
// children without a template. Otherwise mNeedReset stays raised and the first Step does the
// reset.
void NUIWrapGridOld::Start() {
  if (!mNeedReset) return;
  const bool withTemplate = mItemPrefab.Live();
  const bool driven = mLuaCmp.Live() || mHolder.Get();
  if ((withTemplate && driven) || (!withTemplate && transform()->childCount() > 0)) Reset();
}

// The listeners go first because their callbacks capture this and read the panel and scroll view
// released below. The base class releases last.
void NUIWrapGridOld::ReleaseHeld() {
  Unsubscribe();
  mPanel = {};
  mScrollView = {};
  mHolderObject = {};
  mHolder.Clear();
  mItemPrefab = {};
  mLuaCmp = {};
  holderData = {};
  mItems.clear();
  mBoundWidget = {};
  mTrans = {};
  mGo = {};
  ScriptBehaviour::ReleaseHeld();
}

// Both callbacks hold a bare this, so they must be left before the grid goes away; OnDestroy,
// Dispose and ReleaseHeld each do so.
void NUIWrapGridOld::Subscribe() {
  listeners_.Follow(this, mPanel.Get(), mScrollView.Get(), [this](toolkit::Panel* moved) { OnMove(moved); },
                    [this] { OnAlignItem(); });
}

void NUIWrapGridOld::Unsubscribe() { listeners_.Leave(); }

// ---- properties

void NUIWrapGridOld::set_itemPrefab(GameObject* prefab) {
  if (prefab == mItemPrefab.Get()) return;
  mItemPrefab = Ref<GameObject>(prefab);
  // Objects made from the former template cannot be reused. The slots are emptied as well, so that
  // Fill creates new ones on demand.
  DestroyAllChild();
  for (Ref<GameObject>& slot : mItems) slot = {};
  mNeedReset = true;
  ++edits_;
}

// Holds the size to 0 .. kMaxCacheSize and only flags the change; the ring itself is resized by
// the Reset in the next Step. Asking for 5000 logs a warning and stores 4096, asking for -3 stores
// 0.
void NUIWrapGridOld::set_itemCacheSize(int32_t size) {
  if (size > kMaxCacheSize) {
    engine::Log::Warning("UIWrapGrid[" + gameObject()->name() + "] itemCacheSize " + std::to_string(size) +
                         " is held to " + std::to_string(kMaxCacheSize));
    size = kMaxCacheSize;
  }
  size = std::max(size, 0);
  if (size == mItemCacheSize) return;
  mItemCacheSize = size;
  mNeedReset = true;
}

void NUIWrapGridOld::set_cullItem(bool cull) {
  if (cull == mCullItem) return;
  mCullItem = cull;
  Wrap();
}

void NUIWrapGridOld::set_orginAlign(Align align) {
  if (align == mOrginAlign) return;
  mOrginAlign = align;
  // The origin must be renewed before the rows move, since GetItemPosition builds each cell on
  // mOrgin.
  ResetOrgin();
  RePositonAllItem();
}

void NUIWrapGridOld::set_orginOffset(Vector3 offset) {
  // Shifts shorter than 1e-5 units count as no change, which spares a full reposition for rounding
  // noise.
  if ((offset - mOrginOffset).sqrMagnitude() < 1e-10f) return;
  mOrginOffset = offset;
  ResetOrgin();
  RePositonAllItem();
}

void NUIWrapGridOld::set_isHorizontal(bool horizontal) {
  if (horizontal == mIsHorizontal) return;
  mIsHorizontal = horizontal;
  RePositonAllItem();
}

void NUIWrapGridOld::set_gridWidth(float width) {
  if (width == mGridWidth) return;
  mGridWidth = width;
  RePositonAllItem();
}

void NUIWrapGridOld::set_gridHeight(float height) {
  if (height == mGridHeight) return;
  mGridHeight = height;
  RePositonAllItem();
}

void NUIWrapGridOld::set_gridCountPerLine(int32_t count) {
  if (count == mGridCountPerLine) return;
  mGridCountPerLine = count;
  RePositonAllItem();
}

void NUIWrapGridOld::set_holder(NUIWrapGridHolder* holder) {
  if (mHolder.Set(holder)) mNeedReset = true;
}

void NUIWrapGridOld::set_luaCmp(LuaCmp* cmp) {
  if (cmp == mLuaCmp.Raw()) return;
  mLuaCmp = Ref<LuaCmp>(cmp);
  // A different driver may hold different rows, so the window is rebuilt from row 0 instead of
  // being kept.
  mNeedReset = true;
}

// mWaitTime is a deadline on the real-time clock, not a duration: with a deadline of 12.5 at time
// 12 this returns 0.5, and once it has passed, 0.
float NUIWrapGridOld::waitTime() const {
  const double left = mWaitTime - Now();
  return left > 0 ? static_cast<float>(left) : 0.0f;
}

// Zero or a negative value clears the deadline, so the next Step may fill at once.
void NUIWrapGridOld::set_waitTime(float seconds) { mWaitTime = seconds > 0 ? Now() + seconds : 0; }

void NUIWrapGridOld::Wait(double seconds) { mWaitTime = Now() + seconds; }

bool NUIWrapGridOld::Waiting() const { return mWaitTime > Now(); }

// ---- the window

GameObject* NUIWrapGridOld::SlotObject(int64_t row) const {
  // Slot takes the row modulo mItemCount, so an empty ring has to be turned away before the
  // division.
  if (mItemCount < 1) return nullptr;
  const size_t s = static_cast<size_t>(Slot(row));
  return s < mItems.size() ? mItems[s].Get() : nullptr;
}

// True for rows that are both in the window and backed by data. With mItemCount 8, mIndex 12 and
// mRealCount 10, that is rows 4 to 9.
bool NUIWrapGridOld::InWindow(int32_t index) const {
  return mItemCount > 0 && index >= 0 && index < mIndex && index < mRealCount &&
         int64_t{index} >= int64_t{mIndex} - mItemCount;
}

GameObject* NUIWrapGridOld::GetItem(int32_t index) const { return InWindow(index) ? SlotObject(index) : nullptr; }

// Unlike InWindow this keeps rows at or past mRealCount, which lets Wrap hide objects left over
// after the count shrinks.
std::vector<std::pair<int32_t, GameObject*>> NUIWrapGridOld::WindowItems() const {
  std::vector<std::pair<int32_t, GameObject*>> out;
  if (mItemCount < 1) return out;
  for (int32_t i = std::max(mIndex - mItemCount, 0); i < mIndex; ++i) out.emplace_back(i, SlotObject(i));
  return out;
}

void NUIWrapGridOld::DestroyAllChild() {
  engine::Transform* t = transform();
  engine::Transform* bounds = mBoundWidget.Live() ? mBoundWidget->transform() : nullptr;
  // Counts down because Discard unparents each child at once and shifts the ones after it. The
  // bounds widget is spared, as CheckBounds reuses it.
  for (int k = t->childCount() - 1; k >= 0; --k) {
    engine::Transform* child = t->GetChild(k);
    if (child != bounds) Discard(child->gameObject());
  }
}

// ---- reset and dispose

void NUIWrapGridOld::Reset() {
  // Raised first, so a driver call that leads here makes the interrupted Fill or Step see the
  // change and stop.
  ++edits_;
  mWaitTime = 0;
  mNeedReset = mNeedConstraint = mNeedCheckBounds = false;
  if (!mTrans.Live()) mTrans = Ref<engine::Transform>(transform());
  if (!mGo.Live()) mGo = Ref<GameObject>(gameObject());
  engine::Transform* t = mTrans.Get();
  // A panel on the grid's own object wins over the one found from its transform; a panel still
  // alive from an earlier reset is kept.
  if (!mPanel.Live()) {
    toolkit::Panel* own = gameObject()->GetComponent<toolkit::Panel>().Get();
    mPanel = Ref<toolkit::Panel>(own ? own : toolkit::Panel::Find(t));
  }
  mScrollView = {};
  if (toolkit::Panel* p = mPanel.Get()) {
    mBaseClipRegion = p->baseClipRegion();
    mScrollView = p->gameObject()->GetComponent<toolkit::ScrollView>();
    Subscribe();
    // Stored because GetViewRect with recompute off, as ResetOrgin calls it below, relies on this
    // matrix.
    mPanelToLocal = t->worldToLocalMatrix() * p->transform()->localToWorldMatrix();
    // Back to the home position; the clip move this fires sees the old window.
    engine::Transform* pt = p->transform();
    const Vector2 offset = p->clipOffset();
    const Vector3 lp = pt->localPosition();
    pt->set_localPosition({lp.x + offset.x, lp.y + offset.y, lp.z});
    p->set_clipOffset({0, 0});
    if (toolkit::ScrollView* v = mScrollView.Get()) {
      v->DisableSpring();
      v->set_currentMomentum({0, 0, 0});
      // Restriction stays off while the rows are being filled; Step turns it back on through
      // mNeedConstraint once the window reaches its target.
      v->restrictWithinPanel = false;
      mNeedConstraint = true;
      v->UpdateScrollbars(false);
    }
  }
  mIndex = mIndexTarget = 0;
  mAlignItemIndex = -1;
  const bool withTemplate = mItemPrefab.Live();
  engine::Transform* bounds = mBoundWidget.Live() ? mBoundWidget->transform() : nullptr;
  std::vector<engine::Transform*> children;
  if (!withTemplate) {
    // Children already on their way out (a template change this frame) are not items.
    for (int k = 0; k < t->childCount(); ++k) {
      engine::Transform* child = t->GetChild(k);
      if (child != bounds && !child->gameObject()->destroying()) children.push_back(child);
    }
  }
  mItemCount = withTemplate ? mItemCacheSize : static_cast<int32_t>(children.size());
  // With a driver the count starts at 0 and the rows come through CallRequest. Without one the
  // children themselves are the data, one row each.
  mRealCount = mLuaCmp.Live() || mHolder.Get() ? 0 : mItemCount;
  // The ring keeps a length between n and 2n, so small size changes cause no churn. With n = 16 a
  // ring of 64 drops slots 32 to 63, and one of 32 is left alone.
  const int32_t n = Capacity(std::max(mItemCount, mItemCacheSize));
  mInitItem.Restart(n);
  if (static_cast<int32_t>(mItems.size()) < n) {
    mItems.resize(static_cast<size_t>(n));
  } else if (mItems.size() > 2 * static_cast<size_t>(n)) {
    for (size_t k = 2 * static_cast<size_t>(n); k < mItems.size(); ++k) {
      if (GameObject* go = mItems[k].Get()) Discard(go);
    }
    mItems.resize(2 * static_cast<size_t>(n));
  }
  for (size_t k = 0; k < children.size(); ++k) mItems[k] = Ref<GameObject>(children[k]->gameObject());
  // Every slot goes dark, those past c too: a larger c left them at stale cells.
  for (Ref<GameObject>& slot : mItems) {
    if (GameObject* go = slot.Get()) go->SetActive(false);
  }
  // The order matters: CheckBounds places its widget from mOrgin, and Wrap measures the rows
  // against it.
  ResetOrgin();
  CheckBounds();
  Wrap();
}

// Empties the grid and leaves it idle: with mItemCount at 0, Step fills nothing and Wrap picks no
// target. A later Reset builds the ring and the subscriptions again.
void NUIWrapGridOld::Dispose() {
  ++edits_;
  mIndex = mIndexTarget = mItemCount = mRealCount = 0;
  mAlignItemIndex = -1;
  mWaitTime = 0;
  // Cleared so that the next Step does not rebuild what is being taken down here.
  mNeedReset = mNeedConstraint = false;
  mInitItem.Drop();
  if (!mTrans.Live()) mTrans = Ref<engine::Transform>(transform());
  Unsubscribe();
  DestroyAllChild();
  mItems.clear();
}

// ---- geometry

NUIWrapGridOld::ViewRect NUIWrapGridOld::GetViewRect(bool scrolled, bool recompute) {
  // Finds the bottom-left and top-right corners of the view and maps both into the grid's frame. A
  // clipped panel supplies them from its clip region, an unclipped one from its world corners or
  // the screen size.
  toolkit::Panel* p = mPanel.Get();
  Vector3 bl, tr;
  if (p->clipping() != toolkit::Clipping::None) {
    // The region holds the centre in x and y and the size in z and w, hence the halves. Leaving
    // out the clip offset gives the view at its home position.
    const Vector4 region = p->baseClipRegion();
    const Vector2 offset = scrolled ? p->clipOffset() : Vector2{0, 0};
    const Vector2 centre{region.x + offset.x, region.y + offset.y};
    bl = {centre.x - region.z / 2, centre.y - region.w / 2, 0};
    tr = {centre.x + region.z / 2, centre.y + region.w / 2, 0};
    if (p->transform() != transform()) {
      // Wrap asks for this because the grid may have moved relative to the panel; other callers
      // accept the matrix from the last renewal.
      if (recompute) mPanelToLocal = transform()->worldToLocalMatrix() * p->transform()->localToWorldMatrix();
      bl = mPanelToLocal.MultiplyPoint3x4(bl);
      tr = mPanelToLocal.MultiplyPoint3x4(tr);
    }
  } else {
    if (!scrolled && !p->camera.Live()) {
      const float hw = static_cast<float>(engine::Screen::width()) / 2;
      const float hh = static_cast<float>(engine::Screen::height()) / 2;
      bl = {-hw, -hh, 0};
      tr = {hw, hh, 0};
    } else {
      const toolkit::RectBase::Corners& c = p->worldCorners();
      bl = c[0];
      tr = c[2];
    }
    const engine::Matrix4x4 toLocal =
        p->transform() == transform() ? p->transform()->worldToLocalMatrix() : transform()->worldToLocalMatrix();
    bl = toLocal.MultiplyPoint3x4(bl);
    tr = toLocal.MultiplyPoint3x4(tr);
  }
  return {bl.x, tr.x, bl.y, tr.y};
}

// Places the centre of row 0 against the home view, so scrolling does not shift the origin. Along
// the scroll axis it sits half a cell inside the leading edge, which is the opposite edge when the
// step is negative.
void NUIWrapGridOld::ResetOrgin() {
  if (!mPanel.Live() || mOrginAlign == Align::None) {
    mOrgin = mOrginOffset;
    return;
  }
  const ViewRect v = GetViewRect(false, false);
  const int32_t pl = perLine();
  const float gw = mGridWidth, gh = mGridHeight;
  float x = 0, y = 0;
  if (mIsHorizontal) {
    x = (gw < 0 ? v.right : v.left) + gw / 2;
    if (mOrginAlign == Align::Tail) {
      // Tail puts the last cell of a full line against the edge. With 3 per line and a height of
      // 100, row 0 lies 250 above the bottom and row 2 lies 50 above it.
      y = v.bottom + (gh > 0 && pl > 1 ? pl - 0.5f : 0.5f) * std::fabs(gh);
    } else if (mOrginAlign == Align::Head) {
      y = v.top - (gh < 0 && pl > 1 ? pl - 0.5f : 0.5f) * std::fabs(gh);
    } else {
      // Centres a full line on the view: 3 cells of height 100 start 100 above the middle and end
      // 100 below it.
      y = (v.bottom + v.top + (pl >= 2 ? gh * static_cast<float>(pl - 1) : 0.0f)) / 2;
    }
  } else {
    y = (gh < 0 ? v.bottom : v.top) - gh / 2;
    if (mOrginAlign == Align::Tail) {
      x = v.right - (gw > 0 && pl > 1 ? pl - 0.5f : 0.5f) * std::fabs(gw);
    } else if (mOrginAlign == Align::Head) {
      x = v.left + (gw < 0 && pl > 1 ? pl - 0.5f : 0.5f) * std::fabs(gw);
    } else {
      x = (v.left + v.right - (pl >= 2 ? gw * static_cast<float>(pl - 1) : 0.0f)) / 2;
    }
  }
  mOrgin = Vector3{x, y, 0} + mOrginOffset;
}

Vector3 NUIWrapGridOld::GetItemPosition(int32_t index) const {
  const float gw = mGridWidth, gh = mGridHeight;
  const int32_t g = mGridCountPerLine;
  const float line = static_cast<float>(g < 2 ? index : index / g);
  const float cross = static_cast<float>(g < 2 ? 0 : index % g);
  if (mIsHorizontal) return {mOrgin.x + gw * line, mOrgin.y - gh * cross, mOrgin.z};
  return {mOrgin.x + gw * cross, mOrgin.y - gh * line, mOrgin.z};
}

// Keeps one widget as large as all mRealCount rows, not just the live ones, so the scroll view can
// measure content that has no objects yet. It is created on first need and then reused.
void NUIWrapGridOld::CheckBounds() {
  mNeedCheckBounds = false;
  if (!mBoundWidget.Live()) {
    Ref<GameObject> go = EngineExtend::AddChild(gameObject(), "_Bounds", true);
    if (!go.Live()) return;
    mBoundWidget = go->AddComponent<toolkit::Widget>();
    if (toolkit::Widget* w = mBoundWidget.Get()) w->set_depth(0);
  }
  toolkit::Widget* w = mBoundWidget.Get();
  if (!w) return;
  const float gw = mGridWidth, gh = mGridHeight;
  using toolkit::Pivot;
  // The pivot is the corner where row 0 lies, so the widget grows in the direction the rows run,
  // also with negative steps.
  w->set_pivot(gw >= 0 ? (gh >= 0 ? Pivot::TopLeft : Pivot::BottomLeft) : (gh >= 0 ? Pivot::TopRight : Pivot::BottomRight));
  const Vector3 o = mOrgin, off = mOrginOffset;
  // Moves from the centre of row 0 to the outer corner of its cell. mOrgin already includes
  // mOrginOffset, which is taken out again here, so the offset moves the rows but not the bounds.
  w->transform()->set_localPosition({o.x - gw / 2 - off.x, o.y + gh / 2 - off.y, o.z - off.z});
  const int32_t g = mGridCountPerLine;
  // Rounded up so that a part-filled last line counts in full: 10 rows at 3 per line need 4 lines.
  const int64_t lines = g < 2 ? mRealCount : (int64_t{mRealCount} + g - 1) / g;
  const float along = static_cast<float>(lines), across = static_cast<float>(perLine());
  const float width = std::fabs(gw) * (mIsHorizontal ? along : across);
  const float height = std::fabs(gh) * (mIsHorizontal ? across : along);
  w->set_width(TruncSaturated(width));
  w->set_height(TruncSaturated(height));
  if (toolkit::ScrollView* v = mScrollView.Get()) v->InvalidateBounds();
}

// Moves the live rows to their current cells without asking the drivers to fill them again. With
// no row filled yet there is nothing to move.
void NUIWrapGridOld::RePositonAllItem() {
  if (mIndex < 1) return;
  for (const auto& [row, go] : WindowItems()) {
    if (go) NUIWrapItemTween::Position(go, Vector2(GetItemPosition(row)), animateSmoothly);
  }
  // The bounds and the scroll restriction are left to the next Step, while Wrap runs now because a
  // changed cell size can change how many rows fit.
  mNeedConstraint = mNeedCheckBounds = true;
  Wrap();
}

// Accepts cells up to one full step outside the view, the same margin Wrap uses, so a row is shown
// before its edge scrolls in. Without a panel there is no view to test and everything counts as
// visible.
bool NUIWrapGridOld::IsVisible(Vector3 position) const {
  toolkit::Panel* p = mPanel.Get();
  if (!p) return true;
  // The cast writes nothing, since GetViewRect changes a member only when recompute is set.
  const ViewRect v = const_cast<NUIWrapGridOld*>(this)->GetViewRect(true, false);
  const float aw = std::fabs(mGridWidth), ah = std::fabs(mGridHeight);
  return v.left - aw <= position.x && position.x <= v.right + aw && v.bottom - ah <= position.y &&
         position.y <= v.top + ah;
}

void NUIWrapGridOld::OnMove(toolkit::Panel* panel) {
  (void)panel;
  if (toolkit::Panel* p = mPanel.Get()) {
    const Vector4 region = p->baseClipRegion();
    // A plain scroll moves the clip offset and leaves this region alone. A changed region means
    // the view was resized or shifted, so an aligned origin has to be measured afresh.
    if (!(region == mBaseClipRegion)) {
      mBaseClipRegion = region;
      ResetOrgin();
      RePositonAllItem();
    }
  }
  Wrap();
  if (mAlignItem) CheckAlignIndex();
}

// ---- the target step

void NUIWrapGridOld::Wrap() {
  // While mIndex is still on its way the target stays put, and culling waits as well. Step needs a
  // settled target to finish its walk.
  if (!mPanel.Live() || mItemCount < 1 || mNeedReset || mIndex != mIndexTarget) return;
  // The window ends past the rows that exist, so Step is sent back to the end of the data.
  if (mIndex > mRealCount) {
    mIndexTarget = mRealCount;
    return;
  }
  const ViewRect v = GetViewRect(true, true);
  const float gw = mGridWidth, gh = mGridHeight;
  const float aw = std::fabs(gw), ah = std::fabs(gh);
  // The view widened by one cell on each side; rows are loaded and kept within this margin.
  const float L = v.left - aw, R = v.right + aw, B = v.bottom - ah, T = v.top + ah;
  const int64_t pl = perLine(), c = mItemCount, e = mIndex;
  const float step = mIsHorizontal ? aw : ah;
  // Rows needed to cover the widened view. A view 600 high with a step of 200 widens to 1000 and
  // needs 5 lines. A step near zero takes kMaxCount instead, so the first branch settles the
  // target and no later branch divides by zero.
  const int64_t need =
      engine::Mathf::Approximately(step, 0) ? kMaxCount : FloorSaturated((mIsHorizontal ? R - L : T - B) / step) * pl;
  int64_t target = mIndexTarget;
  // The ring is too small to cover the view, so the window is simply the first c rows and does not
  // follow the scroll.
  if (c < need) {
    target = c;
  } else if (e < need) {
    target = need;
  } else if (mIsHorizontal) {
    const float x = mOrgin.x + gw * static_cast<float>(e / pl);
    if (gw > 0 && x < R) {
      target = e + pl * CeilSaturated((R - x) / gw);
    } else if (gw <= 0 && x > L) {
      target = e + pl * CeilSaturated((L - x) / gw);
    } else if (e > c) {
      // Row e - c - 1 is the one just before the window. If its cell lies inside the margin, the
      // window goes back by as many lines as are uncovered. The negative-step branches swap the
      // edges so that the quotient stays positive.
      const float x1 = mOrgin.x + gw * static_cast<float>((e - c - 1) / pl);
      if (gw > 0 && x1 > L) {
        target = e - pl * CeilSaturated((x1 - L) / gw);
      } else if (gw <= 0 && x1 < R) {
        target = e - pl * CeilSaturated((x1 - R) / gw);
      }
    }
  } else {
    // The cell line of row e, the next one to load. With y at -1000, B at -1200 and a height of
    // 200, one line is missing and the target grows by pl.
    const float y = mOrgin.y - gh * static_cast<float>(e / pl);
    if (gh > 0 && y > B) {
      target = e + pl * CeilSaturated((y - B) / gh);
    } else if (gh <= 0 && y < T) {
      target = e + pl * CeilSaturated((y - T) / gh);
    } else if (e > c) {
      const float y1 = mOrgin.y - gh * static_cast<float>((e - c - 1) / pl);
      if (gh > 0 && y1 < T) {
        target = e - pl * CeilSaturated((T - y1) / gh);
      } else if (gh <= 0 && y1 > B) {
        target = e - pl * CeilSaturated((B - y1) / gh);
      }
    }
  }
  // Going back near the start can give a negative target, which the clamp turns into 0.
  mIndexTarget = ClampCount(target);
  if (!mCullItem) return;
  for (const auto& [row, go] : WindowItems()) {
    if (!go) continue;
    const Vector3 cell = GetItemPosition(row);
    // Rows past mRealCount are hidden wherever their cell lies, since no data stands behind them.
    const bool visible = row < mRealCount && L <= cell.x && cell.x <= R && B <= cell.y && cell.y <= T;
    NUIWrapItemTween::Active(go, visible, false);
  }
}

// ---- the frame step

void NUIWrapGridOld::AddInitItem(int32_t index) {
  // Rows outside the window are dropped without notice: no object shows them, and they are filled
  // anyway when the window reaches them.
  if (InWindow(index)) mInitItem.Push(index);
}

void NUIWrapGridOld::InitAllItem() {
  if (mItemCount < 1) return;
  for (int32_t i = std::max(mIndex - mItemCount, 0); i < std::min(mRealCount, mIndex); ++i) AddInitItem(i);
}

// Runs until the target is reached, a driver refuses or changes the grid, or Pace ends the frame's
// share. A pending reset or bounds check goes ahead even during a wait.
void NUIWrapGridOld::Step() {
  if (mNeedReset) {
    Reset();
  } else if (mNeedCheckBounds) {
    CheckBounds();
  }
  if (Waiting() || mItemCount < 1) return;
  for (;;) {
    int32_t row = 0;
    // Queued re-fills come before any window movement, and the window is tested again on taking
    // because it may have moved since the row was queued.
    if (mInitItem.Take(row, [this](int32_t i) { return InWindow(i); })) {
      // a queued re-fill
    } else if (mIndex == mIndexTarget) {
      if (mNeedConstraint) {
        // The rows have settled, so the restriction is restored and the view pulled back inside
        // the bounds once, along the scroll axis only.
        mNeedConstraint = false;
        if (toolkit::ScrollView* v = mScrollView.Get()) {
          v->restrictWithinPanel = true;
          v->InvalidateBounds();
          v->RestrictWithinBounds(false, mIsHorizontal, !mIsHorizontal);
        }
      }
      return;
    } else if (mIndex < mIndexTarget) {
      if (mIndex < mRealCount) {
        // A gap wider than the ring would fill rows only to overwrite them, so the window jumps.
        // With c = 8, mIndex 8, target 100 and 200 rows it restarts at 92 and fills 92 to 99.
        if (int64_t{mIndexTarget} - mIndex > mItemCount) {
          if (mIndexTarget < mRealCount) {
            mIndex = std::min(mIndexTarget - mItemCount, mRealCount - 1);
          } else {
            // The target lies at or past the end of the data, so the walk first covers the last c
            // known rows. More are requested once mIndex reaches mRealCount.
            mIndexTarget = mRealCount;
            mIndex = std::max(mRealCount - mItemCount, mIndex);
          }
        }
        row = mIndex;
      } else {
        // Snapshot for the comparison after the call, since the driver may re-enter the grid.
        const uint64_t edits = edits_;
        const int32_t c = mItemCount, e = mIndex;
        const bool more = CallRequest();
        // The driver reset, disposed or edited the grid: this step is over.
        if (edits != edits_ || c != mItemCount || e != mIndex) return;
        if (!more) {
          // Dropping the target to mIndex ends the walk and lets Wrap choose again on the next
          // move.
          mIndexTarget = mIndex;
          return;
        }
        if (mRealCount > mIndex) {
          row = mIndex;
        } else if (mIndex == mRealCount) {
          // The driver accepted but the count has not grown yet, so it is not asked again until
          // requestTimeOut has passed. The restriction is lifted for the meantime and
          // mNeedConstraint brings it back.
          Wait(requestTimeOut);
          mNeedConstraint = true;
          if (toolkit::ScrollView* v = mScrollView.Get(); v && v->restrictWithinPanel) {
            v->restrictWithinPanel = false;
            v->DisableSpring();
          }
          return;
        } else {
          mIndexTarget = mIndex;
          return;
        }
      }
    } else {
      // The same jump going back: with c = 8, mIndex 100 and target 20, mIndex becomes 28 and rows
      // 19 down to 12 are filled, each slot once.
      if (int64_t{mIndex} - mIndexTarget > mItemCount) {
        mIndex = ClampCount(int64_t{mItemCount} + std::max(mIndexTarget, 1));
      }
      // Going back loads the row just before the window. A negative row means the window already
      // begins at row 0, so the walk ends there, cut to mRealCount if it reached beyond the data.
      row = mIndex - mItemCount - 1;
      if (row < 0) {
        if (mIndex <= mRealCount) {
          mIndexTarget = mIndex;
        } else {
          mIndex = mIndexTarget = mRealCount;
        }
        return;
      }
    }
    if (!Fill(row) || !Pace()) return;
  }
}

// Readies the slot's object, has the drivers load it, and moves the window only after they accept.
// A refused row therefore never counts as shown.
bool NUIWrapGridOld::Fill(int32_t row) {
  const int32_t slot = Slot(row);
  GameObject* go = mItems[static_cast<size_t>(slot)].Get();
  if (!go) {
    GameObject* prefab = mItemPrefab.Get();
    Ref<GameObject> made;
    if (prefab) made = EngineExtend::AddChild(gameObject(), prefab, prefab->name() + "_" + std::to_string(slot), false);
    if (!made.Live()) {
      // Giving up the target and waiting a second keeps a missing or failing template from being
      // tried, and logged, every frame.
      mIndexTarget = mIndex;
      Wait(1.0);
      engine::Log::Warning("UIWrapGrid[" + gameObject()->name() + "] instance itemPrefab[" +
                           (prefab ? prefab->name() : std::string("null")) + "] failed!!!");
      return false;
    }
    mItems[static_cast<size_t>(slot)] = made;
    go = made.Get();
  }
  // The Ref tells after the call whether the object survived, which the raw pointer cannot.
  const Ref<GameObject> held(go);
  const uint64_t edits = edits_;
  const int32_t c = mItemCount, e = mIndex;
  auto refuse = [&] {
    if (GameObject* o = held.Get()) o->SetActive(false);
    mIndexTarget = mIndex;
    Wait(addItemWaitTime > 0 ? addItemWaitTime : 0.2);
  };
  bool filled = false;
  try {
    filled = CallFill(go, row);
  } catch (...) {
    // A throwing driver is a refusal: the object stays hidden and the row waits.
    if (edits == edits_) refuse();
    throw;
  }
  // The driver may have reset, disposed or edited the grid, or destroyed the object.
  const bool kept = edits == edits_ && c == mItemCount && e == mIndex &&
                    static_cast<size_t>(slot) < mItems.size() && mItems[static_cast<size_t>(slot)].Get() == go &&
                    held.Live();
  // Nothing is restored here: the grid has changed under the call, and its new state must not be
  // overwritten with old values.
  if (!kept) return false;
  if (!filled) {
    refuse();
    return false;
  }
  // Row mIndex extends the end, row mIndex - c - 1 extends the start, and any other row is a
  // re-fill that leaves the window alone. With c = 8 and mIndex 12, row 12 takes slot 4 from row
  // 4, while row 3 takes slot 3 from row 11.
  if (row == mIndex) {
    ++mIndex;
  } else if (int64_t{row} == int64_t{mIndex} - mItemCount - 1) {
    --mIndex;
  }
  const Vector3 cell = GetItemPosition(row);
  // Placed without a tween, because a recycled object comes from an unrelated cell, and before it
  // is activated, so it does not appear at the old one.
  NUIWrapItemTween::Position(go, Vector2(cell), false);
  NUIWrapItemTween::Active(go, !mCullItem || IsVisible(cell), animateSmoothly);
  return true;
}

// A positive addItemWaitTime allows one row per wait, a negative one runs through to the target in
// a single step. Zero fills up to the next line boundary: at 3 per line it goes on at mIndex 4 and
// 5 and stops at 6.
bool NUIWrapGridOld::Pace() {
  if (addItemWaitTime > 0) {
    Wait(addItemWaitTime);
    return false;
  }
  if (addItemWaitTime < 0) return true;
  return mGridCountPerLine >= 2 && mIndex % mGridCountPerLine != 0;
}

// ---- driver calls

bool NUIWrapGridOld::CallFill(GameObject* item, int32_t row) {
  // Every driver present must accept: the holder is asked first and its refusal spares the script
  // call. With no driver the row is accepted as it is, which suits grids built from their own
  // children.
  const uint64_t edits = edits_;
  if (NUIWrapGridHolder* h = mHolder.Get()) {
    if (!h->OnWrapGridInitItem(this, item, row)) return false;
    // The holder changed the grid, so item and row may no longer belong together and the script
    // must not see them.
    if (edits != edits_) return false;
  }
  LuaCmp* cmp = mLuaCmp.Get();
  if (!cmp || onItemInit.empty()) return true;
  bool result = false;
  const Ref<GameObject> itemRef(item);
  const bool called = transferSelf
                          ? cmp->CallFunction(onItemInit, LuaCmp::Out(result), Ref<NUIWrapGridOld>(this), itemRef, row)
                          : cmp->CallFunction(onItemInit, LuaCmp::Out(result), itemRef, row);
  // A call that did not go through counts as a refusal.
  return called && result;
}

bool NUIWrapGridOld::CallRequest() {
  if (NUIWrapGridHolder* h = mHolder.Get()) {
    // One yes is enough here, unlike in CallFill, and the script is asked only when the holder
    // declines. With no driver the answer is no, which ends the walk at the known rows.
    if (h->OnWrapGridRequestCount(this)) return true;
  }
  LuaCmp* cmp = mLuaCmp.Get();
  if (!cmp || onRequestCount.empty()) return false;
  bool result = false;
  const bool called = transferSelf ? cmp->CallFunction(onRequestCount, LuaCmp::Out(result), Ref<NUIWrapGridOld>(this))
                                   : cmp->CallFunction(onRequestCount, LuaCmp::Out(result));
  return called && result;
}

// A notice without an answer, so both drivers receive it.
void NUIWrapGridOld::ReportAlign(int32_t row) {
  if (NUIWrapGridHolder* h = mHolder.Get()) h->OnWrapGridAlignItem(this, row);
  LuaCmp* cmp = mLuaCmp.Get();
  if (!cmp || onItemAlign.empty()) return;
  if (transferSelf) {
    cmp->CallFunction(onItemAlign, Ref<NUIWrapGridOld>(this), row);
  } else {
    cmp->CallFunction(onItemAlign, row);
  }
}

}  // namespace orlith
