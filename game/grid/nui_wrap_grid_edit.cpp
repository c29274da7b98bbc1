// NUIWrapGridOld: insertion, removal and the real count. Every loop runs over the
// live window only, so edits cost the same at 10 rows as at 100,000.

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "game/grid/grid_math.h"
#include "game/grid/nui_wrap_grid_old.h"
#include "widgets/layout/nui_wrap_item_tween.h"

namespace orlith {

using engine::GameObject;
using engine::Vector3;

// Moves the objects of rows s to mIndex - 1 by n places, wrapping round. With s 5, mIndex 10 and n
// 2, row 5's object goes to row 7, and those of rows 8 and 9 come round to 5 and 6. Call it before
// changing `mIndex`, which sets the span.
void NUIWrapGridOld::Rotate(int32_t s, int64_t n) {
  const int64_t d = int64_t{mIndex} - s;
  if (d <= 0 || mItemCount < 1) return;
  // The second modulo makes a negative n usable: -2 over 5 rows becomes a shift of 3.
  const int64_t shift = ((n % d) + d) % d;
  if (shift == 0) return;
  // Gathered and scattered by row: a window that wraps past the ring's end is no
  // contiguous slot range.
  std::vector<engine::Ref<GameObject>> moved(static_cast<size_t>(d));
  for (int64_t k = 0; k < d; ++k) moved[static_cast<size_t>((k + shift) % d)] = mItems[static_cast<size_t>(Slot(s + k))];
  for (int64_t k = 0; k < d; ++k) mItems[static_cast<size_t>(Slot(s + k))] = moved[static_cast<size_t>(k)];
}

void NUIWrapGridOld::HideRow(int32_t row, bool smoothly) {
  if (GameObject* go = SlotObject(row)) NUIWrapItemTween::Active(go, false, smoothly);
  mInitItem.Cancel(row);
}

void NUIWrapGridOld::Insert(int32_t index, int32_t count) {
  if (index < 0 || count < 1 || index > mRealCount) return;
  mRealCount = ClampCount(int64_t{mRealCount} + count);
  mNeedCheckBounds = true;
  // Rows added at or after the window's end change only the count.
  if (mItemCount < 1 || index >= mIndex || mItems.empty()) return;
  ++edits_;
  const int64_t first = int64_t{mIndex} - mItemCount;
  const int32_t s = static_cast<int32_t>(std::max<int64_t>(first, index));
  Rotate(s, count);
  // An insertion above the window moves the window along with its rows: with 12 items and mIndex
  // 20, adding 3 rows at 2 makes mIndex 23.
  if (first > index) mIndex = ClampCount(int64_t{mIndex} + count);
  mIndexTarget = mIndex;
  RePositonAllItem();
  // The inserted rows that lie in the window as it now stands.
  const int64_t last = std::min<int64_t>(int64_t{index} + count, mIndex);
  // Empty when everything was inserted above the window: in that example it would run from 11 up
  // to 5.
  for (int64_t i = std::max<int64_t>({index, int64_t{mIndex} - mItemCount, 0}); i < last; ++i) {
    if (GameObject* go = SlotObject(i)) NUIWrapItemTween::Active(go, false, false);
    AddInitItem(static_cast<int32_t>(i));
  }
}

void NUIWrapGridOld::Insert(engine::Transform* target) {
  if (!target) return;
  const Vector3 p = transform()->InverseTransformPoint(target->position());
  const float dx = p.x - mOrgin.x, dy = p.y - mOrgin.y;
  const int64_t line = NearSaturated(mIsHorizontal ? dx / mGridWidth : dy / -mGridHeight);
  const float cross = mIsHorizontal ? dy / mGridHeight : dx / mGridWidth;
  const int64_t pl = perLine();
  const int64_t k = std::clamp<int64_t>(std::llabs(NearSaturated(cross)), 0, pl - 1);
  Insert(static_cast<int32_t>(std::clamp<int64_t>(line * pl + k, 0, mRealCount)), 1);
}

void NUIWrapGridOld::Remove(int32_t index, int32_t count) {
  if (count < 1 || mRealCount < 1 || index >= mRealCount) return;
  const int32_t a = std::max(index, 0);
  const int32_t n = std::min(count, mRealCount - a);
  if (mItemCount >= 1 && a < mIndex && !mItems.empty()) {
    ++edits_;
    const int32_t first = std::max(mIndex - mItemCount, 0);
    const int64_t end = int64_t{a} + n;
    // Objects are remembered by pointer because Rotate gives them other rows. Those still in the
    // window afterwards are queued again under their new row.
    std::unordered_set<const GameObject*> hidden;
    auto hide = [&](int32_t from, int64_t to) {
      for (int64_t r = from; r < to; ++r) {
        if (GameObject* go = SlotObject(r)) hidden.insert(go);
        HideRow(static_cast<int32_t>(r), animateSmoothly);
      }
      if (!Waiting()) Wait(0.2);
    };
    int32_t target = 0;
    // If live rows remain behind the removed ones, they close the gap: removing 3 at 10 with
    // mIndex 20 hides rows 10 to 12, moves row 13's object to 10 and sets mIndex to 17. Otherwise
    // the window ends at the first removed row.
    if (end < mRealCount && end < mIndex) {
      target = mIndex - n;
      const int32_t s = std::max(a, first);
      if (first < end) hide(s, end);
      Rotate(s, -int64_t{n});
    } else {
      target = a;
      hide(std::max(a, first), mIndex);
    }
    mIndex = mIndexTarget = target;
    if (!hidden.empty()) {
      for (const auto& [row, go] : WindowItems()) {
        if (go && hidden.count(go)) AddInitItem(row);
      }
    }
    RePositonAllItem();
  }
  // Lowered last, since the choice above compares `end` with the old count.
  mRealCount -= n;
  mNeedCheckBounds = true;
}

// Finds only objects in the live window; for others the answer is false and nothing changes.
bool NUIWrapGridOld::Remove(GameObject* item) {
  if (!item) return false;
  for (const auto& [row, go] : WindowItems()) {
    if (go == item) {
      Remove(row, 1);
      return true;
    }
  }
  return false;
}

void NUIWrapGridOld::set_realCount(int32_t count) {
  // A running wait is cleared even if the count stays the same; the Remove below may start a new
  // one.
  mWaitTime = 0;
  count = std::max(count, 0);
  if (count == mRealCount) return;
  if (count < mRealCount) {
    // Shrinking goes through Remove so that live rows past the new end are hidden.
    Remove(count, mRealCount - count);
  } else {
    mRealCount = count;
    mNeedCheckBounds = true;
  }
  Wrap();
}

}  // namespace orlith
