/*
 * Answers placement requests from an array of free rectangles in which only the first count_
 * entries mean anything. Find is const and takes nothing, so the chosen rectangle must go to
 * Allocation before the next place is sought. Allocation cuts it out of each free rectangle it
 * overlaps and stores the pieces that remain.
 */
#include "assets/packing/rect_space.h"

#include <climits>
#include <cstdlib>

namespace orlith {

void RectSpace::Reset(int32_t w, int32_t h) {
  space_[0] = {0, 0, w, h};
  count_ = 1;
}

std::optional<RectSpace::Choice> RectSpace::Find(int32_t w, int32_t h, bool allowRotation) const {
  int64_t bestArea = INT32_MAX, bestShort = 0;
  std::optional<Choice> best;
  const int64_t need = int64_t{w} * h;
  auto consider = [&](int64_t leftover, int64_t shortSide, Choice c) {
    // Strict comparisons keep the earlier candidate on a full tie. Placing 40x30 in a free 100x50
    // leaves 3800 either way; upright has a short side of 20 and turned 10, so turned wins.
    if (leftover < bestArea || (leftover == bestArea && shortSide < bestShort)) {
      bestArea = leftover;
      bestShort = shortSide;
      best = c;
    }
  };
  for (int32_t i = 0; i < count_; ++i) {
    const RectBlock& r = space_[static_cast<size_t>(i)];
    const int64_t leftover = int64_t{r.w} * r.h - need;
    if (r.w >= w && r.h >= h) {
      int64_t s = std::min(std::llabs(int64_t{r.w} - w), std::llabs(int64_t{r.h} - h));
      consider(leftover, s, {{r.x, r.y, w, h}, false});
    }
    if (allowRotation && r.h >= w && r.w >= h) {
      int64_t s = std::min(std::llabs(int64_t{r.w} - h), std::llabs(int64_t{r.h} - w));
      consider(leftover, s, {{r.x, r.y, h, w}, true});
    }
  }
  return best;
}

void RectSpace::Allocation(const RectBlock& e) {
  const int64_t ex = e.x, ey = e.y, eRight = ex + e.w, eBottom = ey + e.h;
  const int32_t n = count_;
  int32_t added = 0;  // rectangles appended behind position n
  auto append = [&](int32_t x, int32_t y, int64_t w, int64_t h) {
    if (w > 0 && h > 0) space_[static_cast<size_t>(n + added++)] = {x, y, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  };
  // Backwards, so the last entry moved into a hole has already been tested. The pieces start at n,
  // out of reach of these moves.
  for (int32_t i = count_ - 1; i >= 0; --i) {
    const RectBlock r = space_[static_cast<size_t>(i)];
    const int64_t rRight = int64_t{r.x} + r.w, rBottom = int64_t{r.y} + r.h;
    if (!(rRight > ex && eRight > r.x && rBottom > ey && eBottom > r.y)) continue;
    space_[static_cast<size_t>(i)] = space_[static_cast<size_t>(--count_)];
    if (n + added + 4 > capacity()) space_.resize(space_.size() + SPACE_SIZE_EXP);
    // Cutting {0,0,40,30} from a free 100x100 gives {0,30,100,70} below and {40,0,60,100} right,
    // which overlap; above and left have no extent and are dropped.
    append(r.x, r.y, r.w, ey - r.y);                                       // above
    append(r.x, static_cast<int32_t>(eBottom), r.w, rBottom - eBottom);   // below
    append(r.x, r.y, ex - r.x, r.h);                                       // left
    append(static_cast<int32_t>(eRight), r.y, rRight - eRight, r.h);       // right
  }
  // Prune containment (touching edges count) among the appended pieces only; the
  // list may keep overlaps, which the fit tolerates.
  RectBlock* a = space_.data() + n;
  for (int32_t i = 0; i < added; ++i) {
    for (int32_t j = i + 1; j < added;) {
      if (a[i].Contains(a[j])) {
        // j stays put, because the piece moved into its slot is untested. Of two equal pieces one
        // survives.
        a[j] = a[--added];
      } else if (a[j].Contains(a[i])) {
        a[i] = a[--added];
        j = i + 1;
      } else {
        ++j;
      }
    }
  }
  // count_ is at most n here, so copying forwards never overwrites an unread piece.
  for (int32_t k = 0; k < added; ++k) space_[static_cast<size_t>(count_ + k)] = a[k];
  count_ += added;
}

}  // namespace orlith
