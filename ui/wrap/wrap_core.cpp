/*
 * Runs the recycled view from LateStep: pending changes are applied first, then alignment and the
 * wrap target, and then a loop fills items one at a time until mIndex meets mIndexTarget. Scroll
 * events do no filling; they store the position, raise mWrapStyle or mark a layout pass for the
 * next step. Data edits shuffle object references between slots and queue indices in mInitItem,
 * which the loop serves before it moves the window. A changed generation_ after a holder call
 * means that the pool or window in use was replaced, so the step ends.
 */
#include "ui/wrap/wrap_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/engine_extend.h"
#include "core/ui_math.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;

namespace {

// Fills the cross axis in ScrollNormalized calls, where the view has no target of its own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

double Now() { return engine::Time::realtimeSinceStartup(); }

// The tolerance grows with the larger magnitude: near 1000, a gap under about 0.001 counts as
// equal. The tiny floor lets two zeros match, since the comparison is strict.
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8 * 1.401298e-45f);
}

}  // namespace

ENGINE_DEFINE_ENUM(WrapCore::Align, "UIWrapView.Align", "Orlith.UI", {"None", WrapCore::Align::None},
                   {"Smoothly", WrapCore::Align::Smoothly}, {"OneByOne", WrapCore::Align::OneByOne},
                   {"JustEvent", WrapCore::Align::JustEvent})
ENGINE_DEFINE_ENUM(WrapCore::WrapStyle, "UIWrapView.WrapStyle", "Orlith.UI", {"None", WrapCore::WrapStyle::None},
                   {"Move", WrapCore::WrapStyle::Move}, {"Force", WrapCore::WrapStyle::Force})
ENGINE_DEFINE_ENUM(WrapCore::ChangeFlag, "UIWrapView.ChangeFlag", "Orlith.UI", {"None", WrapCore::ChangeFlag::None},
                   {"Reset", WrapCore::ChangeFlag::Reset}, {"Layout", WrapCore::ChangeFlag::Layout},
                   {"Bounds", WrapCore::ChangeFlag::Bounds})

// ---- flags, holder, scroll rect

void WrapCore::AddFlag(ChangeFlag bit) {
  mChangeFlag = static_cast<ChangeFlag>(static_cast<int32_t>(mChangeFlag) | static_cast<int32_t>(bit));
}

bool WrapCore::HasFlag(ChangeFlag bit) const {
  return (static_cast<int32_t>(mChangeFlag) & static_cast<int32_t>(bit)) != 0;
}

IWrapViewHolder* WrapCore::LiveHolder() const { return holder_.Get(); }

void WrapCore::set_holder(IWrapViewHolder* holder) {
  if (holder_.Set(holder)) MarkReset();
}

void WrapCore::TakeHolderObject() {
  holder_.Take(mHolderObject.Get());
  if (!LiveHolder()) MarkReset();
}

ScrollModel* WrapCore::scrollRect() const { return dynamic_cast<ScrollModel*>(scroll_.Get()); }

void WrapCore::Unsubscribe() {
  if (ScrollModel* s = scrollRect()) {
    s->onValueChanged.RemoveListener(valueListener_);
    s->scrollEvent.RemoveListener(eventListener_);
  }
  // Cleared even when the scroll rect has died, so no stale id outlives the subscription.
  valueListener_ = eventListener_ = 0;
}

void WrapCore::DropRefs() {
  // Has to run before scroll_ is emptied, because it finds the model through that reference.
  Unsubscribe();
  scroll_ = {};
  holder_.Clear();
  mItemPrefab = {};
  mHolderObject = {};
  mItems.clear();
  mContent = {};
}

void WrapCore::OnScrollChanged(Vector2 q) {
  // A pending Force is left as it is.
  if (mWrapStyle == WrapStyle::None) mWrapStyle = WrapStyle::Move;
  ScrollModel* s = scrollRect();
  if (!s) return;
  const float along = mHorizontal ? q.x : q.y;
  // An unchanged view rect means plain scrolling, so the new position is taken even at 0 or 1.
  if (UIMath::RectEquals(mViewRect, s->ViewRect())) {
    mNormalizedPosition = along;
    return;
  }
  // Resized: a view resting at either end stays there.
  if (along > 1e-6f && along < 0.999999f) mNormalizedPosition = along;
  // The layout pass writes the stored position back to the scroll rect. With 0.4 stored, a resize
  // that reports 1 keeps 0.4, while one that reports 0.6 stores 0.6.
  MarkLayoutChanged();
}

void WrapCore::OnScrollEvent(ScrollEventType type) {
  // The end of a drag needs a wrap pass even if nothing moved: LateStep aligns only while
  // mWrapStyle is set, and WrapAlign does nothing during the drag itself.
  if (type == ScrollEventType::EndDrag && mWrapStyle == WrapStyle::None) mWrapStyle = WrapStyle::Move;
}

// ---- properties

void WrapCore::set_itemPrefab(GameObject* prefab) {
  if (prefab == mItemPrefab.Get()) return;
  // Also changes generation_, so a holder that swaps the template inside a callback ends the
  // running step.
  ClearItems();
  mItemPrefab = Ref<GameObject>(prefab);
  MarkReset();
}

void WrapCore::set_itemCacheSize(int32_t size) {
  if (size == mItemCacheSize) return;
  mItemCacheSize = size;
  CheckItemCache(false);
}

void WrapCore::set_cullItem(bool cull) {
  if (cull == mCullItem) return;
  mCullItem = cull;
  mWrapStyle = WrapStyle::Force;
  // Switching on is left to the next Wrap, which hides what is out of view. Switching off has to
  // show the window here, because Wrap leaves visibility alone when culling is off.
  if (cull || mItemCount <= 0) return;
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) {
    if (GameObject* item = mItems[Slot(i)].Get()) ItemActive(item, true, false);
  }
}

int32_t WrapCore::alignItemIndex() {
  if (mAlign != Align::None && mAlignItemIndex >= 0) return mAlignItemIndex;
  // With alignment off the frame step does not update the index, so it is worked out on request,
  // and the holder is not told.
  CheckAlignIndex();
  return mAlignItemIndex;
}

void WrapCore::set_needReset(bool reset) {
  (void)reset;
  // Passing false marks a reset too; a pending reset cannot be cancelled through this setter.
  MarkReset();
}

void WrapCore::set_align(Align align) {
  if (align == mAlign) return;
  mAlign = align;
  // mAlign is already set at this point, which CheckAlignIndex needs in order to report the item
  // to the holder.
  if (align != Align::None) CheckAlignIndex();
}

float WrapCore::waitTime() const {
  if (mWaitTime <= 0) return 0;
  return static_cast<float>(std::max(0.0, mWaitTime - Now()));
}

// Kept as an absolute deadline: 2 seconds set at time 100 gives 102, and waitTime reads 0.5 at
// 101.5. Zero or less ends a wait.
void WrapCore::set_waitTime(float seconds) { mWaitTime = seconds > 0 ? Now() + seconds : 0; }

void WrapCore::Wait(double seconds) { mWaitTime = Now() + seconds; }

WrapCore::Items WrapCore::items() const {
  Items out;
  if (mItemCount <= 0) return out;
  // The object in a pair is null while its slot is empty.
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) out.emplace_back(i, mItems[Slot(i)].Get());
  return out;
}

bool WrapCore::InWindow(int32_t index) const {
  // The window end can pass the count after a removal, so both are tested: with mIndex 12, 8 slots
  // and 10 items, indices 4 to 9 are inside.
  return mItemCount > 0 && index >= 0 && index < mIndex && index < mRealCount && index >= mIndex - mItemCount;
}

GameObject* WrapCore::GetItem(int32_t index) const {
  if (!InWindow(index)) return nullptr;
  return mItems[Slot(index)].Get();
}

// ---- the pool

void WrapCore::Deactivate(int32_t slot) {
  if (GameObject* item = mItems[slot].Get()) item->SetActive(false);
}

void WrapCore::Swap(int32_t a, int32_t b) { std::swap(mItems[a], mItems[b]); }

void WrapCore::Discard(Ref<GameObject>& slot) {
  if (GameObject* item = slot.Get()) {
    item->SetActive(false);
    // Without this, a reset later in the frame of a view that has no prefab would count the object
    // among the content's children and adopt it again.
    item->transform()->SetParent(nullptr, false);
    engine::Destroy(item);
  }
  slot = {};
}

// The slots stay in place but empty, so FillItem makes new objects for them when they are next
// needed.
void WrapCore::ClearItems() {
  for (size_t k = mItems.size(); k-- > 0;) Discard(mItems[k]);
  ++generation_;
}

void WrapCore::CheckItemCache(bool reset) {
  const int32_t old = mItemCount;
  engine::Transform* content = mContent.Get();
  // A prefab pool has at least 8 slots whatever the setting; without a prefab the pool is exactly
  // the content's children.
  const int32_t n = mItemPrefab.Live() ? std::max(mItemCacheSize, 8) : (content ? content->childCount() : 0);
  mItemCount = n;
  if (static_cast<int32_t>(mItems.size()) < n) mItems.resize(n);
  if (reset) {
    if (n > 0 && !mItemPrefab.Live()) {
      for (int32_t k = 0; k < n; ++k) mItems[k] = Ref<GameObject>(content->GetChild(k)->gameObject());
      // Each adopted child stands for one data item.
      mRealCount = n;
    }
    // Every object, not only slots below n: a shrunk pool's spares were on screen.
    for (size_t k = 0; k < mItems.size(); ++k) Deactivate(static_cast<int32_t>(k));
    mInitItem.Restart(n);
  } else if (old != n && mIndex > old && old > 0 && n > 0) {
    for (int32_t index = mIndex - 1; index >= mIndex - old; --index) {
      if (index % old != index % n) Swap(index % old, index % n);
    }
    if (n > old) {
      // Growing from 8 to 10 slots with mIndex 20 widens the window from 12-19 to 10-19, so 11 and
      // 10 are queued.
      for (int32_t index = mIndex - old - 1; index >= std::max(0, mIndex - n); --index) AddInitItem(index);
    }
  }
  // Objects in slots at or above n show nothing now.
  for (size_t k = static_cast<size_t>(std::max(n, 0)); k < mItems.size(); ++k) Deactivate(static_cast<int32_t>(k));
  // Up to n hidden spares are kept for later growth: with n 8 and 20 slots, slots 16 to 19 are
  // destroyed.
  if (static_cast<int32_t>(mItems.size()) > 2 * n) {
    for (size_t k = static_cast<size_t>(2 * n); k < mItems.size(); ++k) Discard(mItems[k]);
    mItems.resize(static_cast<size_t>(2 * n));
  }
}

void WrapCore::SetContent(engine::Transform* content) {
  if (content == mContent.Get()) return;
  mContent = Ref<engine::Transform>(content);
  if (!content || mItemCount <= 0) return;
  for (int32_t k = std::min<int32_t>(mItemCount, static_cast<int32_t>(mItems.size())) - 1; k >= 0; --k) {
    if (GameObject* item = mItems[k].Get()) item->transform()->SetParent(content, false);
  }
}

// ---- reset and the change pass

void WrapCore::InternalReset() {
  engine::Component* found = FindScrollRect();
  auto* model = dynamic_cast<ScrollModel*>(found);
  engine::Behaviour& me = self();
  if (!model) {
    // A disabled component gets no LateUpdate, so it takes a direct call such as Reset to look for
    // the scroll rect again and enable the view.
    me.set_enabled(false);
    if (scroll_.Live()) {
      RecoveryScrollMovement();
      Unsubscribe();
    }
    scroll_ = {};
    mContent = {};
    engine::Log::Error("UIWrapView[" + me.ToString() + "] need ScrollRect!!!");
    return;
  }
  me.set_enabled(true);
  if (found != scroll_.Get()) {
    if (scroll_.Live()) {
      // The old scroll rect gets its movement type back and loses the listeners while scroll_
      // still points to it.
      RecoveryScrollMovement();
      Unsubscribe();
    }
    scroll_ = Ref<engine::Component>(found);
    // The listeners capture this, so they test the component first in case an event arrives after
    // the view is destroyed.
    Ref<engine::Behaviour> alive(&me);
    valueListener_ = model->onValueChanged.AddListener([alive, this](Vector2 q) {
      if (alive.Live()) OnScrollChanged(q);
    });
    eventListener_ = model->scrollEvent.AddListener([alive, this](ScrollEventType t) {
      if (alive.Live()) OnScrollEvent(t);
    });
    model->UpdateRect();
  }
  SetContent(model->contentTransform());
  if (!mContent.Live()) return;
  ++generation_;
  RecoveryScrollMovement();
  mIndex = mIndexTarget = 0;
  mWaitTime = 0;
  // Cleared before the layout work below, so a change that a scroll event marks during that work
  // stays pending for the next pass.
  mChangeFlag = ChangeFlag::None;
  mWrapStyle = WrapStyle::Force;
  mAlignItemIndex = -1;
  mHorizontal = model->horizontal;
  model->StopScroll(true);
  CheckItemCache(true);
  // Normalized 0 is left or bottom and 1 is right or top. A horizontal view therefore starts at 0
  // and a vertical one at 1, and reversal swaps each.
  mNormalizedPosition = mHorizontal == IsReverse(mHorizontal) ? 1.0f : 0.0f;
  UpdateLayout();
  UpdateBounds();
  RepositionAllItem(false);
}

void WrapCore::Reset() {
  InternalReset();
  // With a holder the count starts again from 0. A reset through the change flag keeps the count
  // instead, unless the view has no prefab and recounts its children.
  mRealCount = LiveHolder() ? 0 : mItemCount;
}

void WrapCore::UpdateChanged() {
  if (mChangeFlag == ChangeFlag::None) return;
  if (mChangeFlag == ChangeFlag::Reset) {
    InternalReset();
    return;
  }
  ScrollModel* s = scrollRect();
  if (!s) return;
  // A new axis or content is noticed here only when some change is already pending, because of the
  // early return above.
  if (s->horizontal != mHorizontal) {
    mHorizontal = s->horizontal;
    MarkLayoutChanged();
  }
  engine::Transform* content = s->contentTransform();
  if (content != mContent.Get()) {
    SetContent(content);
    if (!content) return;
    MarkLayoutChanged();
  }
  // Layout goes before bounds, since sizing the content and ViewLength both read the view size it
  // measures.
  if (HasFlag(ChangeFlag::Layout)) {
    UpdateLayout();
    UpdateBounds();
    RepositionAllItem(animateSmoothly);
  } else if (HasFlag(ChangeFlag::Bounds)) {
    UpdateBounds();
  }
  mChangeFlag = ChangeFlag::None;
}

void WrapCore::UpdateLayout() {
  engine::Transform* content = mContent.Get();
  ScrollModel* s = scrollRect();
  if (!content || !s) return;
  mViewRect = s->ViewRect();
  engine::Transform* view = s->viewportTransform();
  const Vector2 size = mViewRect.size();
  if (content->parent() == view) {
    const engine::Vector3 scale = content->localScale();
    mViewSize = {size.x * scale.x, size.y * scale.y};
  } else {
    const engine::Vector3 vs = view->lossyScale(), cs = content->lossyScale();
    mViewSize = {size.x * vs.x / cs.x, size.y * vs.y / cs.y};
  }
  const bool rx = IsReverse(true), ry = IsReverse(false);
  ArrangeContent(rx, ry);
  const float ax = rx ? 1.0f : 0.0f, ay = ry ? 0.0f : 1.0f;
  // The cross axis is pinned to its start side: left (0) or top (1), swapped when reversed.
  s->set_normalizedPosition(mHorizontal ? Vector2(mNormalizedPosition, ay) : Vector2(ax, mNormalizedPosition));
}

void WrapCore::UpdateBounds() {
  const float length = GetContentSize();
  const Vector2 startExtent = SizeContent(length);
  const float viewLen = ViewLength();
  const float extent = startExtent.y;
  const float scrollable = extent > viewLen && !Approximately(extent, viewLen) ? extent - viewLen : 0.0f;
  // Holds start, scrollable length and its inverse for converting between local and normalized
  // positions. A vertical content of 500 in a view of 200 gives (-500, 300, 1/300), so normalized
  // 1 maps to -200. Content that fits gets 0 for both lengths, which avoids a division by zero.
  mContentFactor = {startExtent.x, scrollable, scrollable > 0 ? 1 / scrollable : 0.0f};
}

// ---- the per-frame step

void WrapCore::LateStep() {
  UpdateChanged();
  if (!mContent.Live()) return;
  if (mWrapStyle != WrapStyle::None) {
    if (mAlign != Align::None) {
      // JustEvent reports the centred item without moving the scroll.
      if (mAlign != Align::JustEvent) WrapAlign();
      CheckAlignIndex();
    }
    Wrap();
  }
  // A wait holds back filling alone; the changes, alignment and wrap target above still run.
  if (Now() < mWaitTime || mItemCount <= 0) return;
  const uint32_t generation = generation_;
  for (;;) {
    if (generation != generation_ || mItemCount <= 0 || !mContent.Live()) return;
    int32_t index = 0;
    // Refills queued by data edits go before window moves and are checked against the window as it
    // is now.
    if (mInitItem.Take(index, [this](int32_t i) { return InWindow(i); })) {
      if (!FillItem(index)) return;
      continue;
    }
    const int32_t n = mItemCount;
    int32_t e = mIndex, t = mIndexTarget;
    if (e == t) {
      // The target is reached, so a movement type loosened while waiting for data is put back.
      RecoveryScrollMovement();
      return;
    }
    if (e < t && e < mRealCount) {
      if (t - e > n) {  // a far jump fills only the last pool's worth
        // With 8 slots, a jump from 10 to 100 restarts at 92 and fills 92 to 99. If the target is
        // 61 but there are 60 items, it becomes 60 and 52 to 59 are filled.
        if (t > mRealCount) {
          mIndexTarget = mRealCount;
          e = std::max(e, mRealCount - n);
        } else {
          e = t - n;
        }
        mIndex = e;
        if (e < 0) {
          mIndexTarget = mIndex;
          return;
        }
      }
      if (!FillItem(e)) return;
      continue;
    }
    if (e < t) {
      IWrapViewHolder* h = LiveHolder();
      // The window has run past the data. With nobody to ask, the target is dropped and the view
      // pauses briefly.
      if (requestTimeOut <= 0 || !h) {
        mIndexTarget = mIndex;
        Wait(0.1);
        return;
      }
      const bool promised = h->OnWrapViewRequestCount(this);
      if (generation != generation_) return;
      if (!promised) {
        mIndexTarget = mIndex;
        Wait(0.1);
        return;
      }
      if (mIndex > mRealCount) {
        mIndexTarget = mIndex;
        return;
      }
      if (mIndex == mRealCount) {
        // More data is promised but not here yet. Filling sleeps until the time-out, or until
        // set_realCount clears the wait; the target stays past mIndex, so the holder is asked
        // again if nothing came.
        Wait(requestTimeOut);
        ScrollModel* s = scrollRect();
        if (s && s->movementType != ScrollMovement::Unrestricted) {
          // Saved only when it differs from Unrestricted, so a repeated request cannot overwrite
          // the type to be restored.
          mMovementType = s->movementType;
          s->movementType = ScrollMovement::Unrestricted;
        }
        return;
      }
      // The count grew during the holder call, so the new bounds are applied before the next item
      // is placed.
      UpdateChanged();
      if (generation != generation_ || !mContent.Live() || mItemCount <= 0) return;
      if (!FillItem(mIndex)) return;
      continue;
    }
    // e > t: the window moves back.
    if (e - t > n) {
      // A full window cannot end before n, as it would have to start below item 0.
      if (t < n) mIndexTarget = t = n;
      // With 8 slots, going from 100 back to 20 restarts at 28 and fills 19 down to 12, so every
      // slot is refilled once and the window ends as 12-19.
      mIndex = e = t + n;
    }
    // The window already starts at item 0, so nothing earlier can be filled and the end is just
    // cut to the count.
    if (e <= n) {
      if (e > mRealCount) mIndex = e = mRealCount;
      mIndexTarget = e;
      return;
    }
    if (!FillItem(e - n - 1)) return;
  }
}

bool WrapCore::FillItem(int32_t index) {
  const int32_t n = mItemCount;
  const int32_t slot = Slot(index);
  GameObject* item = mItems[slot].Get();
  if (!item) {
    GameObject* prefab = mItemPrefab.Get();
    Ref<GameObject> made;
    if (prefab && mContent.Live()) {
      made = EngineExtend::AddChild(mContent->gameObject(), prefab, std::to_string(slot), false);
    }
    if (!made.Live()) {
      // Dropping the target and waiting a second keeps the failed creation and its warning from
      // repeating every frame.
      mIndexTarget = mIndex;
      Wait(1);
      engine::Log::Warning("UIWrapGrid[" + self().gameObject()->name() + "] instance itemPrefab[" +
                           (prefab ? prefab->name() : std::string("null")) + "] failed!!!");
      return false;
    }
    mItems[slot] = made;
    item = made.Get();
  }
  if (IWrapViewHolder* h = LiveHolder()) {
    const uint32_t generation = generation_;
    Ref<GameObject> held(item);
    const bool shown = h->OnWrapViewInitItem(this, item, index);
    // The holder may have reset, disposed or edited the view, or moved this object.
    if (generation != generation_ || !held.Live() || mItemCount != n ||
        static_cast<int32_t>(mItems.size()) <= slot || mItems[slot].Get() != item) {
      return false;
    }
    if (!shown) {
      item->SetActive(false);
      // mIndex does not advance, so a refused item at the edge stays outside the window.
      mIndexTarget = mIndex;
      Wait(0.2);
      return false;
    }
  }
  // With 8 slots and mIndex 20, index 20 extends the window to 21 and index 11 moves it back to
  // 19. Indices 12 to 19 are refills in place and change neither mIndex nor the sibling order.
  if (index == mIndex) {
    mIndex = index + 1;
    item->transform()->SetAsLastSibling();
  } else if (index == mIndex - n - 1) {
    --mIndex;
    item->transform()->SetAsFirstSibling();
  }
  // Placed without a tween, because a reused object may come from the opposite end of the window.
  ApplyItemPosition(item, index, false);
  ItemActive(item, mCullItem ? IsVisible(index, false) : true, animateSmoothly);
  // Negative means no limit, and 0 or 1 means one item per frame. With 4, a window growing from
  // mIndex 5 stops at 8, and the next frame goes on to 12.
  if (initItemPerFrame < 0) return true;
  if (initItemPerFrame <= 1) return false;
  return mIndex % initItemPerFrame != 0;
}

void WrapCore::Wrap() {
  // While the window is still moving the pass stays pending, since mWrapStyle is cleared only
  // further down.
  if (mChangeFlag == ChangeFlag::Reset || mIndex != mIndexTarget || mItemCount <= 0) return;
  if (mRealCount < mIndex) {
    mIndexTarget = mRealCount;
  } else {
    // With a time-out set, the target may lie one past the count; reaching for that missing index
    // is what makes LateStep ask the holder for more.
    mIndexTarget = std::clamp(GetWrapTarget(mIndex), 0, mRealCount + (requestTimeOut > 0 ? 1 : 0));
  }
  mWrapStyle = WrapStyle::None;
  if (!mCullItem) return;
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) {
    if (GameObject* item = mItems[Slot(i)].Get()) ItemActive(item, i < mRealCount && IsVisible(i, false), false);
  }
}

void WrapCore::WrapAlign() {
  ScrollModel* s = scrollRect();
  if (mChangeFlag == ChangeFlag::Reset || mItemCount <= 0 || mRealCount <= 0 || !mContent.Live() || !s ||
      s->IsDragging() || s->IsTargetMove()) {
    return;
  }
  const int axis = mHorizontal ? 0 : 1;
  // A rate of 0 stands for no usable glide and selects the ScrollNormalized path at the end.
  float rate = s->inertia && s->decelerationRate > 0.001f && s->decelerationRate < 1 ? s->decelerationRate : 0.0f;
  const float span = mHorizontal ? s->ContentRect().width - mViewRect.width : s->ContentRect().height - mViewRect.height;
  const float c = alignOffset + ViewLength() / 2;
  const float v = s->velocity[axis];
  // The item the glide would stop on; without a span the glide has no length.
  const float aim = rate > 0 && std::fabs(v) > 1 && span > 0 ? c + mContentFactor.y * v / (std::log(rate) * span) : c;
  // A velocity that decays by rate each second covers -v / ln(rate): at rate 0.135, whose log is
  // about -2, 1000 glides about 500. Content moves against the view, so aim adds the opposite
  // sign.
  float f = GetAlignIndex(ScrollLocalPosition() + aim);
  if (mAlign == Align::OneByOne) {
    rate = 0;
    // Moves at most one item from the last aligned one: from 3, a value of 7.2 becomes 4.
    if (std::fabs(f - mAlignItemIndex) > 1) f = f < mAlignItemIndex ? mAlignItemIndex - 1.0f : mAlignItemIndex + 1.0f;
  }
  const int32_t k = std::clamp(engine::Mathf::FloorToIntSaturated(f), 0, mRealCount - 1);
  const float p = GetItemPosition(k)[axis];
  // The normalized position that puts item k under the aligned centre.
  const float n = (p - c - mContentFactor.x) * mContentFactor.z;
  if (rate > 0) {
    const float d = engine::Mathf::Clamp01(n) - mNormalizedPosition;
    // The glide formula turned round, so that decay alone covers d: at rate 0.135, span 1000 and d
    // 0.1, the velocity is about -200 and the content travels 100.
    if (std::fabs(d) > 1e-9f && span > 0) s->velocity[axis] = std::log(rate) * span * d;
  } else {
    s->ScrollNormalized(mHorizontal ? n : kNaN, mHorizontal ? kNaN : n, 0.1f);
  }
}

void WrapCore::CheckAlignIndex() {
  if (!mContent.Live() || mRealCount <= 0) return;
  const float f = GetAlignIndex(alignOffset + ViewLength() / 2 + ScrollLocalPosition());
  const int32_t k = std::clamp(engine::Mathf::FloorToIntSaturated(f), 0, mRealCount - 1);
  if (k == mAlignItemIndex) return;
  // Stored before the holder is told, so a call back into the view reads the new index and does
  // not report it twice.
  mAlignItemIndex = k;
  if (mAlign == Align::None) return;
  if (IWrapViewHolder* h = LiveHolder()) h->OnWrapViewAlignItem(this, k);
}

void WrapCore::AlignItem(int32_t index, bool instant) {
  if (!mContent.Live() || mRealCount <= 0) return;
  // Pending layout or bounds would make the position below stale. A reset in here can also lose
  // the content, hence the second check.
  UpdateChanged();
  ScrollModel* s = scrollRect();
  if (!mContent.Live() || mRealCount <= 0 || !s) return;
  // An index out of range, such as -1, centres the item already under the centre.
  if (index < 0 || index >= mRealCount) {
    CheckAlignIndex();
    index = mAlignItemIndex;
  }
  mWrapStyle = WrapStyle::Force;
  const float p = GetItemPosition(index)[mHorizontal ? 0 : 1];
  const float n = mContentFactor.z * (p - (ViewLength() / 2 + alignOffset) - mContentFactor.x);
  s->ScrollNormalized(mHorizontal ? n : kNaN, mHorizontal ? kNaN : n, instant ? 0.0f : 0.1f);
}

// ---- items

bool WrapCore::IsVisible(int32_t index, bool fully) {
  (void)fully;
  const float p = GetItemPosition(index)[mHorizontal ? 0 : 1];
  const float s = ScrollLocalPosition();
  // Tests the item's position alone, not its extent: with the view start at -200 and length 200,
  // positions from -200 up to but not including 0 pass.
  return s <= p && p < s + ViewLength();
}

void WrapCore::ApplyItemPosition(GameObject* item, int32_t index, bool smoothly) {
  ItemPosition(item, GetItemPosition(index), smoothly);
}

void WrapCore::RepositionAllItem(bool smoothly) {
  if (!mContent.Live() || mItemCount <= 0 || mItems.empty() || mIndex <= 0) return;
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) {
    if (GameObject* item = mItems[Slot(i)].Get()) ApplyItemPosition(item, i, smoothly);
  }
}

void WrapCore::EachItem(const EachFn& fn) {
  if (!fn || !mContent.Live() || mItemCount <= 0 || mItems.empty() || mIndex <= 0) return;
  const uint32_t generation = generation_;
  for (int32_t i = std::max(0, mIndex - mItemCount); i < mIndex; ++i) {
    // The callback gets null for an empty slot.
    fn(mItems[Slot(i)].Get(), i);
    if (generation != generation_ || mItemCount <= 0) return;
  }
}

void WrapCore::RecoveryScrollMovement() {
  // Unrestricted doubles as the mark for nothing to restore.
  if (mMovementType == ScrollMovement::Unrestricted) return;
  ScrollModel* s = scrollRect();
  // A type that was set on the scroll rect in the meantime is left alone.
  if (s && s->movementType == ScrollMovement::Unrestricted) s->movementType = mMovementType;
  mMovementType = ScrollMovement::Unrestricted;
}

// ---- the init queue

void WrapCore::AddInitItem(int32_t index) {
  if (InWindow(index)) mInitItem.Push(index);
}

void WrapCore::RemoveInitItem(int32_t index) { mInitItem.Cancel(index); }

void WrapCore::InitAllItem() {
  for (int32_t i = std::max(0, mIndex - mItemCount); i < std::min(mIndex, mRealCount); ++i) AddInitItem(i);
}

void WrapCore::Dispose() {
  mAlignItemIndex = -1;
  RecoveryScrollMovement();
  // Has to come before mItems is cleared, which by itself would drop the references and leave the
  // objects under the content.
  ClearItems();
  mItemCount = mRealCount = mIndex = mIndexTarget = 0;
  mWaitTime = 0;
  mChangeFlag = ChangeFlag::None;
  mItems.clear();
  mInitItem.Drop();
}

// ---- data edits

void WrapCore::set_realCount(int32_t count) {
  count = std::max(count, 0);
  if (count == mRealCount) return;
  // Ends a wait for promised data, so the next step can fill the new items.
  mWaitTime = 0;
  if (count < mRealCount) {
    // Going from 10 to 6 removes items 6 to 9, which also hides their objects.
    Remove(count, mRealCount - count);
  } else {
    mRealCount = count;
    MarkBoundsChanged();
  }
  mWrapStyle = WrapStyle::Force;
}

void WrapCore::RefillFrom(int32_t index, int32_t j, int32_t s0) {
  for (int32_t jj = j; jj < mIndex; ++jj) Deactivate(Slot(jj));
  if (index <= s0) {
    InitAllItem();
    return;
  }
  // Indices at or past the count are turned away by AddInitItem, so their objects stay hidden.
  for (int32_t jj = j; jj < mIndex; ++jj) AddInitItem(jj);
}

void WrapCore::Remove(int32_t index, int32_t count) {
  if (index < 0 || count <= 0 || index >= mRealCount) return;
  MarkBoundsChanged();
  const int32_t removed = std::min(count, mRealCount - index);
  mRealCount -= removed;
  const int32_t e = mIndex;
  if (mItemCount <= 0 || index >= e) return;
  const int32_t s0 = std::max(0, e - mItemCount);
  const int32_t j = std::max(index, s0);
  // In a window of 4-11, removing 2 items at 6 pairs slot 6 with 8, 7 with 9, 8 with 10 and 9 with
  // 11. Indices 10 and 11 are then refilled if the data reaches that far.
  int32_t k = j + removed;
  if (k < e) {
    // Objects after the removed run slide down one swap each; the freed tail is re-filled.
    for (int32_t jj = j; jj < e; ++jj) {
      if (k < e) {
        Swap(Slot(jj), Slot(k));
        ++k;
      } else {
        Deactivate(Slot(jj));
        if (jj < mRealCount) AddInitItem(jj);
      }
    }
    RepositionAllItem(animateSmoothly);
  } else {
    RefillFrom(index, j, s0);
  }
}

void WrapCore::Insert(int32_t index, int32_t count) {
  if (index < 0 || count <= 0 || index > mRealCount) return;
  // Raised before queueing, because AddInitItem drops indices at or past the count.
  mRealCount += count;
  MarkBoundsChanged();
  const int32_t e = mIndex;
  if (mItemCount <= 0 || index >= e) return;
  const int32_t s0 = std::max(0, e - mItemCount);
  const int32_t j = std::max(index, s0);
  const int32_t a = j + count;
  if (a < e) {
    // Runs downwards so that an object is taken from its slot before the slot receives another: in
    // a window of 4-11, inserting 2 at 6 sends the object at 9 to 11 before 9 takes the one from
    // 7.
    for (int32_t jj = e - 1; jj >= j; --jj) {
      if (jj > a) {
        Swap(Slot(jj), Slot(jj - count));
      } else {
        Deactivate(Slot(jj));
        AddInitItem(jj);
      }
    }
    RepositionAllItem(animateSmoothly);
  } else {
    RefillFrom(index, j, s0);
  }
}

void WrapCore::Move(int32_t from, int32_t to) {
  const int32_t n = mItemCount;
  if (from == to || from < 0 || to < 0 || n < 1 || from >= mRealCount || to >= mRealCount) return;
  const int32_t e = mIndex, d = e - n, s0 = std::max(0, d);
  if (to < from) {
    // Both ends lie on the same side of the window, so nothing shown changes.
    if (to >= e || from < d) return;
    const int32_t i = from < e ? from : e - 1;
    Ref<GameObject> moving = mItems[Slot(i)];
    const int32_t a = std::max(to, d);
    for (int32_t j = i; j > a; --j) mItems[Slot(j)] = mItems[Slot(j - 1)];
    mItems[Slot(a)] = moving;
    // In a window of 4-11, moving 9 to 6 reuses the object of 9 as it is. Moving 15 to 6 has no
    // object for 15, so the one from 11 lands on 6, hidden, and is queued for refill.
    if (from >= e || to < d) {
      Deactivate(Slot(a));
      AddInitItem(a);
    }
  } else {
    if (from >= e || to < d) return;
    const int32_t i = from >= d ? from : s0;
    Ref<GameObject> moving = mItems[Slot(i)];
    const int32_t b = std::min(to, e - 1);
    for (int32_t j = i; j < b; ++j) mItems[Slot(j)] = mItems[Slot(j + 1)];
    mItems[Slot(b)] = moving;
    // The same rule in the other direction: moving 2 to 7 slides 5-7 down by one and refills 7
    // with the object from 4.
    if (from < d || to >= e) {
      Deactivate(Slot(b));
      AddInitItem(b);
    }
  }
  RepositionAllItem(animateSmoothly);
}

}  // namespace orlith
