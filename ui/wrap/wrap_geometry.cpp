/*
 * Turns configured cell sizes and a view size into positions, lengths and index windows for wrap
 * grids, tagged grids and lists. For a grid, the count per line is settled first and passed to
 * GridLayout, whose GridCells then feeds the position, length, window and align functions. Tags go
 * through one TagWalk in ascending index order; the TagPlace records it returns later shift those
 * same grid results. Lists need only a signed spacing and an origin. The sign of a step carries
 * the direction throughout, so sizes are taken as absolute values and signs are put back
 * afterwards.
 */
#include "ui/wrap/wrap_geometry.h"

#include <limits>

#include "platform/engine/math/mathf.h"

namespace orlith::wrap {

using engine::Vector2;

namespace {

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp(v, kIntMin, kIntMax)); }

// ceil held to the int range; NaN is 0.
int32_t CeilSaturated(float v) {
  // std::clamp passes NaN through, and casting NaN to an integer is undefined, so it has to be
  // caught first.
  if (std::isnan(v)) return 0;
  // Clamped as double because float cannot hold the largest int32; it would round up to 2^31 and
  // the cast would overflow.
  return static_cast<int32_t>(std::clamp<double>(std::ceil(static_cast<double>(v)), kIntMin, kIntMax));
}

// k x floor(f) in 64 bits, then held to the int range.
int32_t LineEnd(int32_t countPerLine, float f) {
  return Saturate(int64_t{PerLine(countPerLine)} * engine::Mathf::FloorToIntSaturated(f));
}

// Stretching along one side: to the maximum when it lies between the cell and the
// room, to the room when the maximum is negative.
float Stretch(float cell, float max, float room) {
  // A cell that already fills the room is never shrunk, whatever the maximum says.
  if (cell >= room) return cell;
  // With cell 200 and room 300, a maximum of 250 gives 250, but 350 leaves 200: a maximum beyond
  // the room is not cut down to it.
  if (cell < max && max < room) return max;
  if (max < 0) return room;
  return cell;
}

}  // namespace

// ---- the grid

int64_t Lines(int64_t n, int32_t countPerLine) {
  if (countPerLine < 2) return n;
  const int64_t p = countPerLine;
  // Rounds up for either sign: 5 items at 3 per line take 2 lines, and -5 gives -1 because integer
  // division truncates towards zero.
  return n >= 0 ? (n + p - 1) / p : -((-n) / p);
}

int32_t GridCountPerLine(const GridConfig& config, Vector2 view, bool horizontal, int32_t previous) {
  const float a = std::fabs(horizontal ? config.cellWidth : config.cellHeight);
  const float b = std::fabs(horizontal ? config.cellHeight : config.cellWidth);
  // Written as a negated comparison so that a NaN size also keeps the previous count.
  if (!(a >= 1)) return previous;
  const int32_t count = config.gridCountPerLine;
  if (count > 0) return count;
  // The count handed back here is zero or negative; PerLine later reads it as one cell per line.
  if (!(b >= 1)) return count;
  const float f = std::floor((horizontal ? view.y : view.x) / b);
  if (!(f >= 1)) return 1;
  const int32_t fit = engine::Mathf::FloorToIntSaturated(f);
  // A negative count is an upper limit: -3 with room for 5 gives 3. The smallest int has no
  // positive counterpart, so it is replaced before negation.
  return count == 0 ? fit : std::min(fit, count == kIntMin ? static_cast<int32_t>(kIntMax) : -count);
}

int32_t GridPoolNeed(int32_t countPerLine, float along, float cellAlong) {
  const float a = std::fabs(cellAlong);
  if (!(a >= 1)) return 0;
  // A view of 500 with cells of 200 gives 3 + 2 = 5 lines, or 15 objects at 3 per line. The sum is
  // 64-bit because the saturated ceil may already be the largest int.
  const int64_t lines = int64_t{CeilSaturated(along / a)} + 2;
  return Saturate(int64_t{PerLine(countPerLine)} * lines);
}

// The slack between need and twice the need keeps small view changes from resizing the pool: with
// a need of 15, sizes 15 to 30 stay.
bool PoolNeedReplaces(int32_t requested, int32_t need) {
  return requested != need && (requested < need || int64_t{requested} > 2 * int64_t{need});
}

GridCells GridLayout(const GridConfig& config, Vector2 view, bool horizontal, int32_t p) {
  const float A = horizontal ? config.cellWidth : config.cellHeight;
  const float B = horizontal ? config.cellHeight : config.cellWidth;
  const float M = horizontal ? view.x : view.y;
  const float C = horizontal ? view.y : view.x;
  float a = std::fabs(A), b = std::fabs(B);
  const int32_t k = PerLine(p);
  float roomAcross = C, roomAlong = M;
  if (p > 1) {
    roomAcross = C / static_cast<float>(p);
    // Shares the view among the whole lines that fit: 1000 with cells of 300 gives 333.3 each. The
    // a < M test keeps the floor at one or more, so it is never a division by zero.
    if (a < M) roomAlong = M / std::floor(M / a);
  }
  a = Stretch(a, horizontal ? config.cellMaxWidth : config.cellMaxHeight, roomAlong);
  b = Stretch(b, horizontal ? config.cellMaxHeight : config.cellMaxWidth, roomAcross);
  const float line = b * static_cast<float>(k);
  GridCells cells;
  cells.countPerLine = p;
  if (horizontal) {
    const float sx = config.cellWidth < 0 ? -a : a;
    const float sy = config.cellHeight < 0 ? -b : b;
    // The pivot shares out the space left across: view 700, three cells of 200 and pivot 0.5 give
    // -150, leaving 50 free at both ends. Pivot 0 puts the line against the start edge, pivot 1
    // against the far edge.
    float oy = (line - view.y) * config.layoutPivot - b / 2;
    if (config.cellHeight < 0) oy = -oy;
    cells.cellSize = {sx, sy, a, b};
    cells.origin = {sx / 2, oy};
  } else {
    const float sy = config.cellHeight < 0 ? -a : a;
    const float sx = config.cellWidth < 0 ? -b : b;
    float ox = b / 2 + (view.x - line) * config.layoutPivot;
    if (config.cellWidth < 0) ox = -ox;
    cells.cellSize = {sx, sy, b, a};
    // Negated because GridPosition subtracts the y step; cell 0 then begins exactly at the
    // content's start edge.
    cells.origin = {ox, -sy / 2};
  }
  return cells;
}

bool GridReverse(const GridConfig& config, bool horizontal) {
  return horizontal ? config.cellWidth < 0 : config.cellHeight < 0;
}

Vector2 GridPosition(const GridCells& cells, bool horizontal, int32_t i) {
  const float ox = cells.origin.x, oy = cells.origin.y;
  const float sx = cells.cellSize.x, sy = cells.cellSize.y;
  const int32_t p = cells.countPerLine;
  // Also keeps a count of zero away from the division and remainder below.
  if (p < 2) {
    const float n = static_cast<float>(i);
    return horizontal ? Vector2(ox + sx * n, oy) : Vector2(ox, oy - sy * n);
  }
  const float line = static_cast<float>(i / p), place = static_cast<float>(i % p);
  return horizontal ? Vector2(ox + sx * line, oy - sy * place) : Vector2(ox + sx * place, oy - sy * line);
}

float GridContentLength(const GridCells& cells, bool horizontal, int32_t count) {
  return GridCellLength(cells, horizontal) * static_cast<float>(Lines(count, cells.countPerLine));
}

// The step along the axis must not be zero; GetWrapTarget answers that case before calling. The
// view edge furthest along the layout is used, so view.x or view.y is added only when that edge is
// the upper one. View 500 at s = 0, step 200 and origin 100 give f = 4, or index 12 at 3 per line.
int32_t GridWrapTarget(const GridCells& cells, const GridConfig& config, bool horizontal, Vector2 view, float s) {
  float f = 0;
  if (horizontal) {
    if (config.cellWidth > 0) s += view.x;
    f = (cells.origin.x + s) / cells.cellSize.x + 1;
  } else {
    if (config.cellHeight < 0) s += view.y;
    f = 1 - (cells.origin.y + s) / cells.cellSize.y;
  }
  return LineEnd(cells.countPerLine, f);
}

float GridAlignIndex(const GridCells& cells, bool horizontal, float c) { return TagAlignIndex(cells, horizontal, c, nullptr); }

bool CellVisible(float q, float cell, float s, float viewLen, bool fully) {
  if (fully) return q - cell >= s && q + cell <= s + viewLen;
  // Reaches a whole cell from the centre, not half: a 200 cell centred at -150 still counts at s =
  // 0, though its edge is at -50.
  return q + cell >= s && q - cell <= s + viewLen;
}

Vector2 GridPlacedSize(const GridCells& cells, const GridConfig& config, Vector2 fitSpace, Vector2 current) {
  // A negative maximum means the item follows the room, so it is sized even when stretching
  // happened to leave the step unchanged.
  const bool width = config.cellMaxWidth < 0 || cells.cellSize.x != config.cellWidth;
  const bool height = config.cellMaxHeight < 0 || cells.cellSize.y != config.cellHeight;
  return {width ? cells.cellSize.z - fitSpace.x : current.x, height ? cells.cellSize.w - fitSpace.y : current.y};
}

bool GridStretched(const GridCells& cells, const GridConfig& config) {
  return cells.cellSize.x != config.cellWidth || cells.cellSize.y != config.cellHeight;
}

bool FitSpaceChanged(Vector2 stored, Vector2 value) { return !((value - stored).sqrMagnitude() < 9.9999994e-11f); }

bool WrapDue(float s, float& wrapPos, float threshold, bool force) {
  // wrapPos moves only when a call gets through, so small scrolls add up until they reach the
  // threshold. UpdateLayout sets it to infinity, which makes the next call pass.
  if (!force && std::fabs(s - wrapPos) < threshold) return false;
  wrapPos = s;
  return true;
}

// ---- section tags

TagWalk::TagWalk(const GridCells& cells, bool horizontal)
    : horizontal_(horizontal),
      a_(GridStep(cells, horizontal)),
      sigma_(a_ < 0 ? -1.0f : 1.0f),
      perLine_(cells.countPerLine),
      k_(PerLine(cells.countPerLine)) {
  const float ox = cells.origin.x, oy = cells.origin.y, sx = cells.cellSize.x, sy = cells.cellSize.y;
  startAlong_ = horizontal ? ox - sx / 2 : oy + sy / 2;
  startAcross_ = horizontal ? oy + sy / 2 : ox - sx / 2;
}

// Indices must not decrease between calls, hence the sort in CheckTag. Items since the previous
// tag are rounded up to whole lines. With step 200 and 3 per line, a 50 long tag at 0 and a 40
// long one at 5 end at 50 and 50 + 40 + 400 = 490, with num 0.75 and 1.35.
TagPlace TagWalk::Step(int32_t index, float ext) {
  total_ += sigma_ * ext + a_ * static_cast<float>(Lines(int64_t{index} - prev_, perLine_));
  if (a_ != 0) num_ += ext * static_cast<float>(k_) / std::fabs(a_);
  prev_ = index;
  return {index, total_, num_};
}

Vector2 TagWalk::Place(float rectX, float rectY, float ext) const {
  if (horizontal_) return {startAlong_ + total_ + rectX - (a_ < 0 ? ext : 0.0f), startAcross_ + rectY};
  return {startAcross_ - rectX, startAlong_ - total_ + rectY + (a_ > 0 ? ext : 0.0f)};
}

float TagWalk::ContentLength(int32_t count) const {
  // Measures from the last shown tag because hidden tags have also advanced total_. With no tag
  // shown, this is the plain grid length.
  return std::fabs(placedEnd_ + a_ * static_cast<float>(Lines(int64_t{count} - lastShown_, perLine_)));
}

Vector2 TagItemPosition(const GridCells& cells, bool horizontal, int32_t index, const TagPlace* g) {
  if (!g) return GridPosition(cells, horizontal, index);
  // Items after a tag are laid out as a new grid starting at its end: item 6 behind a tag at 5
  // takes the place of cell 1.
  const Vector2 q = GridPosition(cells, horizontal, index - g->index);
  return horizontal ? Vector2(q.x + g->dist, q.y) : Vector2(q.x, q.y - g->dist);
}

int32_t TagWrapTarget(int32_t target, int32_t index, const TagPlace* g) {
  // An unchanged target means the window stays, so it must not be shifted by the tags.
  if (target == index || !g) return target;
  return CeilSaturated(static_cast<float>(target) - g->num);
}

// A zero step counts as forward, as in TagWalk, so searches by distance compare in the same
// direction the dists were built.
float TagSigma(const GridCells& cells, bool horizontal) { return GridStep(cells, horizontal) < 0 ? -1.0f : 1.0f; }

float TagAlignIndex(const GridCells& cells, bool horizontal, float c, const TagPlace* g) {
  const float a = GridStep(cells, horizontal);
  if (a == 0) return 0;
  const float d = TagLayoutDistance(horizontal, c);
  const float k = static_cast<float>(PerLine(cells.countPerLine));
  if (!g) return d / a * k;
  // Undoes the tag shift: step 200, 3 per line and a tag at 5 ending at 490 turn a distance of 690
  // into 3 + 5 = 8.
  return (d - g->dist) / a * k + static_cast<float>(g->index);
}

// ---- the list

Vector2 ListOrigin(float space, Vector2 view) {
  return space >= 0 ? Vector2(view.x * 0.5f, view.y * -0.5f) : Vector2(view.x * -0.5f, view.y * 0.5f);
}

int32_t ListPoolNeed(float space, float viewLen) {
  if (!(std::fabs(space) >= 1)) return 0;
  return Saturate(int64_t{CeilSaturated(viewLen / std::fabs(space))} + 2);
}

Vector2 ListPosition(float space, Vector2 origin, bool horizontal, int32_t index) {
  const float n = static_cast<float>(index);
  return horizontal ? Vector2(origin.x + space * n, origin.y) : Vector2(origin.x, origin.y - space * n);
}

float ListContentLength(float space, float viewLen, int32_t count) {
  // Leaves half a view beyond the first and last items, so that both can reach the centre.
  return viewLen + std::fabs(space) * static_cast<float>(int64_t{count} - 1);
}

float ListAlignIndex(float space, Vector2 origin, bool horizontal, float c) {
  if (space == 0) return 0;
  // The half makes an item's centre read as i + 0.5, as in a grid with one cell per line.
  return (horizontal ? c - origin.x : origin.y - c) / space + 0.5f;
}

int32_t ListWrapTarget(float space, Vector2 origin, bool horizontal, Vector2 view, float s) {
  // ListOrigin's sign makes the half views add up or cancel, which selects the far edge for either
  // direction without a branch.
  const float f = horizontal ? (s + origin.x + view.x / 2) / space + 1 : 1 - (s + origin.y + view.y / 2) / space;
  return engine::Mathf::FloorToIntSaturated(f);
}

std::optional<Focus> ListFocus(float space, Vector2 origin, bool horizontal, float centre, float viewLen) {
  if (space == 0) return std::nullopt;
  Focus focus;
  focus.f = (horizontal ? centre - origin.x : origin.y - centre) / space;
  // Keeps the sign of space, so Focus::Place runs the other way in a reversed list.
  focus.perView = viewLen / space;
  // Focus::Place divides by perView, so a view of zero length is turned away too.
  if (!std::isfinite(focus.f) || !std::isfinite(focus.perView) || focus.perView == 0) return std::nullopt;
  return focus;
}

}  // namespace orlith::wrap
