// ui/wrap/wrap_geometry.h
#pragma once
// The geometry of the wrap grids and lists, written once as pure functions that the
// canvas and widget faces both call: cells per line, pool need, stretching, steps and
// origin, item positions, content length, wrap targets, align indices, visibility,
// the section-tag walk and the focus values of a list. Content-local coordinates:
// x grows to the right, y upwards; a vertical layout runs down (negative y) unless
// reversed. Divisions by a zero step are answered without dividing (the window
// stays, indices are 0). No state, no objects.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/math/vector.h"

namespace orlith::wrap {

// ---- the grid

// The fields a scene sets on a grid (defaults from construction).
struct GridConfig {
  float cellWidth = 200;
  float cellHeight = 200;
  int32_t gridCountPerLine = 0;
  float layoutPivot = 0.5f;
  float cellMaxWidth = 0;
  float cellMaxHeight = 0;
};

// What a layout pass puts in force.
struct GridCells {
  // x, y: signed step between neighbouring cells; z, w: cell width and height.
  engine::Vector4 cellSize;
  engine::Vector2 origin;  // centre of cell 0
  int32_t countPerLine = 0;
};

// k: cells per line, at least one.
inline int32_t PerLine(int32_t countPerLine) { return std::max(countPerLine, 1); }
// Lines taken by n items (n itself below two per line).
int64_t Lines(int64_t n, int32_t countPerLine);

// Cells per line for the view; `previous` stays when the cell along the axis is
// below one unit, and with a count of 0 or less when the cell across is.
int32_t GridCountPerLine(const GridConfig& config, engine::Vector2 view, bool horizontal, int32_t previous);
// Objects a pool needs for a view `along` long: a view-full plus two lines.
int32_t GridPoolNeed(int32_t countPerLine, float along, float cellAlong);
// A requested pool size is replaced when below the need or above twice it.
bool PoolNeedReplaces(int32_t requested, int32_t need);
// Steps, sizes and origin for a view of `view` size (cells per line decided).
GridCells GridLayout(const GridConfig& config, engine::Vector2 view, bool horizontal, int32_t countPerLine);
bool GridReverse(const GridConfig& config, bool horizontal);
engine::Vector2 GridPosition(const GridCells& cells, bool horizontal, int32_t index);
float GridContentLength(const GridCells& cells, bool horizontal, int32_t count);
// The signed step along the axis and the cell length along it.
inline float GridStep(const GridCells& cells, bool horizontal) { return horizontal ? cells.cellSize.x : cells.cellSize.y; }
inline float GridCellLength(const GridCells& cells, bool horizontal) {
  return horizontal ? cells.cellSize.z : cells.cellSize.w;
}
// The window's end for scroll position s: the line past the far edge plus one.
int32_t GridWrapTarget(const GridCells& cells, const GridConfig& config, bool horizontal, engine::Vector2 view,
                       float s);
float GridAlignIndex(const GridCells& cells, bool horizontal, float c);
// A cell centred at q, `cell` long, meets the view [s, s + viewLen] (fully: lies in it),
// a whole cell allowed either side.
bool CellVisible(float q, float cell, float s, float viewLen, bool fully);
// The size an item is given: the cell less the fit space where stretched, else
// `current` (the item's own size).
engine::Vector2 GridPlacedSize(const GridCells& cells, const GridConfig& config, engine::Vector2 fitSpace,
                               engine::Vector2 current);
// The cell step in force differs from the configured size.
bool GridStretched(const GridCells& cells, const GridConfig& config);
// A fit space counts as changed from a squared distance of 9.9999994e-11 up.
bool FitSpaceChanged(engine::Vector2 stored, engine::Vector2 value);

// The hysteresis of the wrap targets: true (and s noted) when the window is to be
// evaluated again.
bool WrapDue(float s, float& wrapPos, float threshold, bool force);

// ---- section tags

// One tag as the geometry sees it.
struct TagPlace {
  int32_t index = 0;
  float dist = 0;  // end of the tag along the axis from the content start, signed
  float num = 0;   // item cells the tags up to this one take up
};

// The tag pass: walks tags in index order, leaving a gap for each.
class TagWalk {
 public:
  TagWalk(const GridCells& cells, bool horizontal);
  // Steps over a tag `ext` long standing before `index`; returns its dist and num.
  TagPlace Step(int32_t index, float ext);
  // Local position of the tag just stepped over, from its local rect's x and y.
  engine::Vector2 Place(float rectX, float rectY, float ext) const;
  // The tag just stepped over is shown.
  void Shown() {
    placedEnd_ = total_;
    lastShown_ = prev_;
  }
  // Where the walk stands (a tag of no length here would get these).
  TagPlace Current() const { return {prev_, total_, num_}; }
  // The content length: the item lines after the last shown tag are counted too.
  float ContentLength(int32_t count) const;

 private:
  bool horizontal_;
  float a_, sigma_;
  int32_t perLine_, k_;
  float startAlong_, startAcross_;
  float total_ = 0, num_ = 0, placedEnd_ = 0;
  int32_t prev_ = 0, lastShown_ = 0;
};

// Item position, wrap target and align index moved by the tag g before them (none:
// the plain grid's).
engine::Vector2 TagItemPosition(const GridCells& cells, bool horizontal, int32_t index, const TagPlace* g);
int32_t TagWrapTarget(int32_t target, int32_t index, const TagPlace* g);
float TagAlignIndex(const GridCells& cells, bool horizontal, float c, const TagPlace* g);
// The distance along the layout direction that tags are found by (d of the align
// index, compared as sigma x d).
inline float TagLayoutDistance(bool horizontal, float c) { return horizontal ? c : -c; }
float TagSigma(const GridCells& cells, bool horizontal);

// Index of the last tag, of tags sorted by index, with index <= i; -1 for none.
template <class T>
int32_t FindSortedByIndex(const std::vector<T>& tags, int32_t i) {
  auto it = std::upper_bound(tags.begin(), tags.end(), i, [](int32_t v, const T& t) { return v < t.index; });
  return static_cast<int32_t>(it - tags.begin()) - 1;
}

// ---- the list

// Item 0 at the view's centre when the list is at its start.
engine::Vector2 ListOrigin(float space, engine::Vector2 view);
// 0 when the space is below one unit (the pool is left alone).
int32_t ListPoolNeed(float space, float viewLen);
engine::Vector2 ListPosition(float space, engine::Vector2 origin, bool horizontal, int32_t index);
float ListContentLength(float space, float viewLen, int32_t count);
float ListAlignIndex(float space, engine::Vector2 origin, bool horizontal, float c);
int32_t ListWrapTarget(float space, engine::Vector2 origin, bool horizontal, engine::Vector2 view, float s);

// The focus frame: the fractional index at the centre and the items per view.
struct Focus {
  float f = 0;
  float perView = 0;
  // Place of item i across the view, 0 at the start edge, 1 at the far edge.
  float Place(int32_t i) const { return std::clamp((perView / 2 - f + static_cast<float>(i)) / perView, 0.0f, 1.0f); }
  // Distance from the centre in item steps.
  float Key(int32_t i) const { return std::fabs(static_cast<float>(i) - f); }
};
// None when the space is 0 or the values are not finite (the pass is skipped).
std::optional<Focus> ListFocus(float space, engine::Vector2 origin, bool horizontal, float centre, float viewLen);

// Sorts focus records largest key first, stably, keys that are NaN last.
template <class R>
void SortFocus(std::vector<R>& records) {
  std::stable_sort(records.begin(), records.end(), [](const R& a, const R& b) {
    if (std::isnan(a.sort)) return false;
    if (std::isnan(b.sort)) return true;
    return a.sort > b.sort;
  });
}

}  // namespace orlith::wrap
