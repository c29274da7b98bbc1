/*
 * Arranges child objects in a grid inside the rectangle on the same object. Setters only mark the
 * layout as due; Update compares the rectangle's region with the one last used, stores it and
 * calls ResetPosition, which picks the children, orders them, settles the line direction, count
 * and cell size, and hands each cell centre to Place. Place then moves the item at once or starts
 * a spring. The layout reads the stored region, not the rectangle, so the region has to be stored
 * first.
 */
#include "widgets/layout/nui_adapt_grid.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/scroll/springs.h"
#include "widgets/layout/self_anchor.h"

namespace orlith {

using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using Arrangement = NUIAdaptGrid::Arrangement;
using Direction = NUIAdaptGrid::Direction;
using Sorting = NUIAdaptGrid::Sorting;

ENGINE_DEFINE_ENUM(NUIAdaptGrid::Arrangement, "Orlith.NUIAdaptGrid.Arrangement", "Orlith.Widgets",
                   {"Auto", Arrangement::Auto}, {"Horizontal", Arrangement::Horizontal},
                   {"Vertical", Arrangement::Vertical})
ENGINE_DEFINE_ENUM(NUIAdaptGrid::Direction, "Orlith.NUIAdaptGrid.Direction", "Orlith.Widgets",
                   {"Forward", Direction::Forward}, {"Reverse", Direction::Reverse}, {"Center", Direction::Center})
ENGINE_DEFINE_ENUM(NUIAdaptGrid::Sorting, "Orlith.NUIAdaptGrid.Sorting", "Orlith.Widgets", {"None", Sorting::None},
                   {"Alphabetic", Sorting::Alphabetic}, {"Custom", Sorting::Custom})

ENGINE_DEFINE_TYPE(NUIAdaptGrid, "Orlith.NUIAdaptGrid", "Orlith.Widgets")

ENGINE_REFLECT(NUIAdaptGrid) {
  // Writing one of these fields by name does not request a layout; the properties below go through
  // setters that do when the value changes.
  r.Field("mCellWidth", &NUIAdaptGrid::mCellWidth, engine::Visibility::Protected);
  r.Field("mCellHeight", &NUIAdaptGrid::mCellHeight, engine::Visibility::Protected);
  r.Field("mCellMaxWidth", &NUIAdaptGrid::mCellMaxWidth, engine::Visibility::Protected);
  r.Field("mCellMaxHeight", &NUIAdaptGrid::mCellMaxHeight, engine::Visibility::Protected);
  r.Field("mFitCellWidth", &NUIAdaptGrid::mFitCellWidth, engine::Visibility::Protected);
  r.Field("mFitCellHeight", &NUIAdaptGrid::mFitCellHeight, engine::Visibility::Protected);
  r.Field("mCellFitSpace", &NUIAdaptGrid::mCellFitSpace, engine::Visibility::Protected);
  r.Field("mArrangement", &NUIAdaptGrid::mArrangement, engine::Visibility::Protected);
  r.Field("mDirection", &NUIAdaptGrid::mDirection, engine::Visibility::Protected);
  r.Field("mSorting", &NUIAdaptGrid::mSorting, engine::Visibility::Protected);
  r.Field("mCountPerLine", &NUIAdaptGrid::mCountPerLine, engine::Visibility::Protected);
  r.Field("mHideInactive", &NUIAdaptGrid::mHideInactive, engine::Visibility::Protected);
  r.Field("animateSmoothly", &NUIAdaptGrid::animateSmoothly);
  r.Property("cellWidth", &NUIAdaptGrid::cellWidth, &NUIAdaptGrid::set_cellWidth);
  r.Property("cellHeight", &NUIAdaptGrid::cellHeight, &NUIAdaptGrid::set_cellHeight);
  r.Property("cellMaxWidth", &NUIAdaptGrid::cellMaxWidth, &NUIAdaptGrid::set_cellMaxWidth);
  r.Property("cellMaxHeight", &NUIAdaptGrid::cellMaxHeight, &NUIAdaptGrid::set_cellMaxHeight);
  r.Property("fitCellWidth", &NUIAdaptGrid::fitCellWidth, &NUIAdaptGrid::set_fitCellWidth);
  r.Property("fitCellHeight", &NUIAdaptGrid::fitCellHeight, &NUIAdaptGrid::set_fitCellHeight);
  r.Property("cellFitSpace", &NUIAdaptGrid::cellFitSpace, &NUIAdaptGrid::set_cellFitSpace);
  r.Property("arrangement", &NUIAdaptGrid::arrangement, &NUIAdaptGrid::set_arrangement);
  r.Property("direction", &NUIAdaptGrid::direction, &NUIAdaptGrid::set_direction);
  r.Property("sorting", &NUIAdaptGrid::sorting, &NUIAdaptGrid::set_sorting);
  r.Property("hideInactive", &NUIAdaptGrid::hideInactive, &NUIAdaptGrid::set_hideInactive);
  r.Property("countPerLine", &NUIAdaptGrid::countPerLine, &NUIAdaptGrid::set_countPerLine);
  r.Property("isHorizontal", &NUIAdaptGrid::isHorizontal);
  r.Method("Reposition", &NUIAdaptGrid::Reposition);
}

namespace {

constexpr float kSpringStrength = 15;
constexpr float kMoved = 1e-4f;  // squared distance from which an item is animated

// A cell side from its nominal size c, its maximum and the share of the line.
float Pick(float c, float max, float share) {
  // A cell is not shrunk to its share, so a large one may overflow. With c 200 and a share of 250,
  // no maximum gives 250 and a maximum of 220 gives 220.
  if (c >= share) return c;
  if (c < max && max < share) return max;
  if (max > 0) return c;
  return share;
}

// The share of one of the lines that fit across `span` at cells of `c`.
float LineShare(float c, float max, float span) {
  // Past this test the span holds at least one whole cell, so the division below is not by zero.
  // Cells of 200 across 900 fit 4 times, for a share of 225.
  if (c >= span) return c;
  return Pick(c, max, span / std::floor(span / c));
}

}  // namespace

void NUIAdaptGrid::set_cellFitSpace(Vector2 v) {
  if (v == mCellFitSpace) return;  // the engine's near-equality
  mCellFitSpace = v;
  if (mFitCellWidth || mFitCellHeight) mReposition = true;
}

void NUIAdaptGrid::Reposition() {
  // This uses the region Update last stored; if the rectangle has changed since, the next Update
  // lays out again.
  if (mRect.Live() && gameObject()->activeInHierarchy()) {
    ResetPosition();
  } else {
    mReposition = true;
  }
}

void NUIAdaptGrid::ResetPosition() {
  mReposition = false;
  Transform* self = transform();
  if (self->childCount() == 0) return;
  std::vector<Transform*> items;
  for (int32_t i = 0; i < self->childCount(); ++i) {
    Transform* c = self->GetChild(i);
    if (!c) continue;
    if (mHideInactive && !c->gameObject()->activeSelf()) continue;
    items.push_back(c);
  }
  if (items.empty()) return;
  // Custom sorting without a comparison falls through both branches and keeps the child order.
  if (mSorting == Sorting::Custom && onCustomSort) {
    toolkit::ChildLayout::StableSort(items, onCustomSort);
  } else if (mSorting == Sorting::Alphabetic) {
    toolkit::ChildLayout::StableSort(items, &toolkit::ChildLayout::SortByName);
  }

  // From here sizes are positive, and the signs of mCellWidth and mCellHeight serve only as
  // directions.
  const float cw = std::fabs(mCellWidth), ch = std::fabs(mCellHeight);
  const float W = std::fabs(mRegion.width), H = std::fabs(mRegion.height);
  // Moves the origin to the low edge when the region's size is negative: x 100 with width -40
  // becomes 60, with W 40.
  float x0 = mRegion.x + std::min(mRegion.width, 0.0f);
  float y0 = mRegion.y + std::min(mRegion.height, 0.0f);

  switch (mArrangement) {
    case Arrangement::Horizontal: mHorizontal = true; break;
    case Arrangement::Vertical: mHorizontal = false; break;
    default: {
      const float k = static_cast<float>(mCountPerLine >= 2 ? mCountPerLine : 1);
      // Horizontal means that a line is a column, filled along y before x advances. Auto chooses
      // it when k cells fit the height and either k cells do not fit the width or the region is
      // over three times as wide as high. With cells of 200, k 1 and a region of 900 by 250 it is
      // horizontal, as 900 > 750.
      mHorizontal = ch * k <= H && (cw * k > W || W > 3 * H);
    }
  }
  int32_t n = mCountPerLine;
  if (n <= 0) {
    const float q = mHorizontal ? H / ch : W / cw;
    n = engine::Mathf::FloorToInt(q);  // an infinite or NaN quotient gives the int minimum
    if (n <= 0) n = 1;
    // A negative setting is a minimum: if 2 fit and the setting is -3, n becomes 3. Three cells of
    // 200 then take 600 even in a height of 450, since Pick does not shrink them.
    if (mCountPerLine < 0 && n < -mCountPerLine) n = -mCountPerLine;
  }
  mCurCountPerLine = n;

  float e = 0, h = 0;
  // With one cell per line both sides are offered the whole region. Otherwise the side along the
  // line is shared by exactly n cells, and the other by as many lines as fit.
  if (n == 1) {
    e = Pick(cw, mCellMaxWidth, W);
    h = Pick(ch, mCellMaxHeight, H);
  } else if (mHorizontal) {
    h = Pick(ch, mCellMaxHeight, H / static_cast<float>(n));
    e = LineShare(cw, mCellMaxWidth, W);
  } else {
    e = Pick(cw, mCellMaxWidth, W / static_cast<float>(n));
    h = LineShare(ch, mCellMaxHeight, H);
  }

  const float m = static_cast<float>(items.size());
  const float lines = std::ceil(m / static_cast<float>(n));
  const bool leftward = mCellWidth < 0, upward = mCellHeight < 0;
  float x = 0, y = 0, sx = 0, sy = 0;
  if (mDirection == Direction::Center) {
    // C columns and R rows make up the centred block. A line counts as n cells even when fewer
    // items fill it. Four columns of 200 in a width of 900 start 50 in from the left.
    const float C = mHorizontal ? lines : static_cast<float>(n);
    const float R = mHorizontal ? static_cast<float>(n) : lines;
    x = x0 + (W - e * C) * 0.5f + (leftward ? e * C : 0);
    sx = leftward ? -e : e;
    y = y0 + (H - h * R) * 0.5f + (!upward ? h * R : 0);
    sy = !upward ? -h : h;
  } else {
    float Wp = W, U = H;
    if (mHorizontal) {
      // Only the axis along the line is centred here; on the other axis the block starts at an
      // edge of the region.
      U = h * static_cast<float>(n);
      y0 += (H - U) * 0.5f;
    } else {
      Wp = e * static_cast<float>(n);
      x0 += (W - Wp) * 0.5f;
    }
    if (mDirection == Direction::Forward) {
      x = x0 + (leftward ? Wp : 0);
      sx = leftward ? -e : e;
      y = !upward ? y0 + U : y0;
      sy = !upward ? -h : h;
    } else {
      // Reverse starts from the opposite corner and flips both steps, so the same cells are filled
      // from the other end.
      x = !leftward ? x0 + Wp : x0;
      sx = !leftward ? -e : e;
      y = !upward ? y0 : y0 + U;
      sy = !upward ? h : -h;
    }
  }
  // Positions are cell centres, hence half a step in from the starting edge: edge 50 and step 200
  // give 150, then 350.
  const Vector2 start(x + sx / 2, y + sy / 2);
  Vector2 at = start;

  bool animate = false;
  // The first layout that has items after creation or a disable moves them at once. The flag is
  // used up only here, so a layout that returned early for lack of items leaves it set.
  if (mIgnoreAnim) {
    mIgnoreAnim = false;
  } else {
    animate = animateSmoothly;
  }

  for (size_t i = 0; i < items.size(); ++i) {
    Place(items[i], at.x, at.y, e, h, animate);
    // n is at least 1 here, so the remainder is defined. With n 3, the third item ends its line
    // and the fourth starts the next.
    if ((i + 1) % static_cast<size_t>(n) == 0) {
      if (mHorizontal) {
        at.y = start.y;
        at.x += sx;
      } else {
        at.x = start.x;
        at.y += sy;
      }
    } else if (mHorizontal) {
      at.y += sy;
    } else {
      at.x += sx;
    }
  }

  if (auto sv = GetComponent<toolkit::ScrollView>()) {
    using Movement = toolkit::ScrollView::Movement;
    // A scroll view with any other movement setting is left as it is.
    if (sv->movement == Movement::Horizontal || sv->movement == Movement::Vertical) {
      sv->movement = mHorizontal ? Movement::Horizontal : Movement::Vertical;
    }
  }
}

void NUIAdaptGrid::Place(Transform* item, float cx, float cy, float e, float h, bool animate) {
  if (auto rect = item->gameObject()->GetComponent<toolkit::RectBase>()) {
    const toolkit::RectBase::AnchorRegion now = rect->anchorRegion();
    const Vector4 current(now.centre.x, now.centre.y, now.width, now.height);
    // A fitted side is the cell less the spacing, so a cell of 225 with spacing 10 gives 215; a
    // side that is not fitted keeps its current size.
    const Vector4 target(cx, cy, mFitCellWidth ? e - mCellFitSpace.x : now.width,
                         mFitCellHeight ? h - mCellFitSpace.y : now.height);
    if (animate && (target - current).sqrMagnitude() >= kMoved) {
      if (SpringAnchorRegion* sp = SpringAnchorRegion::Begin(rect.Get(), target, kSpringStrength, true)) {
        sp->updateScrollView = true;
      }
    } else {
      rect->set_anchorRegion({{target.x, target.y}, target.z, target.w});
    }
    return;
  }
  // Without a rectangle only x and y of the position change; the cell size is not applied.
  const Vector3 p = item->localPosition();
  const Vector3 target(cx, cy, p.z);
  if (animate && (target - p).sqrMagnitude() >= kMoved) {
    toolkit::SpringPosition* sp = toolkit::SpringPosition::Begin(item->gameObject(), target, kSpringStrength);
    if (!sp) return;
    sp->ignoreTimeScale = true;
    if (!sp->updateScrollView) {
      // The spring looks its scroll view up when enabled, which Begin has done:
      // enable it again with the flag set.
      sp->updateScrollView = true;
      sp->set_enabled(false);
      sp->set_enabled(true);
    }
  } else {
    item->set_localPosition(target);
  }
}

void NUIAdaptGrid::OnEnable() {
  if (!mRect.Live()) mRect = GetComponent<toolkit::RectBase>();
}

void NUIAdaptGrid::OnDisable() { mIgnoreAnim = true; }

void NUIAdaptGrid::Update() {
  toolkit::RectBase* rect = mRect.Get();
  if (!rect) {
    // Without a rectangle the grid turns itself off; OnEnable looks for one again when it is next
    // enabled.
    set_enabled(false);
    return;
  }
  const engine::Rect region = rect->localRegion();
  // Written as a negated "less than" so that a NaN counts as moved. The comparison is with the
  // region of the last layout, so slow drift still adds up to a new one.
  auto moved = [](float a, float b) { return !(std::fabs(a - b) < 0.001f); };
  if (mReposition || moved(region.x, mRegion.x) || moved(region.y, mRegion.y) ||
      moved(region.width, mRegion.width) || moved(region.height, mRegion.height)) {
    mRegion = region;
    ResetPosition();
  }
}

void NUIAdaptGrid::ReleaseHeld() {
  mRect = {};
  onCustomSort = nullptr;
  toolkit::WidgetContainer::ReleaseHeld();
}

}  // namespace orlith
