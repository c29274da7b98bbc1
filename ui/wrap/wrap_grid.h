// ui/wrap/wrap_grid.h
#pragma once
// WrapGridOf<View>: the grid layout over either wrap-view face (View is UIWrapView or
// NUIWrapView): lines of cells across the scroll axis, the lines following one
// another along it, every rule from wrap_geometry.h. The face adds only how an item
// is placed (ApplyItemPosition) and what a new fit space asks for. WrapGridTagOf
// adds section tags (Rect: the face's rect type) that stand before data indices and
// take their own length. Main thread only.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/reflection.h"
#include "ui/wrap/wrap_core.h"
#include "ui/wrap/wrap_geometry.h"

namespace orlith {

template <class View>
class WrapGridOf : public View {
 public:
  float cellWidth() const { return mCellWidth; }
  void set_cellWidth(float v) { SetLayout(mCellWidth, v); }
  float cellHeight() const { return mCellHeight; }
  void set_cellHeight(float v) { SetLayout(mCellHeight, v); }
  int32_t gridCountPerLine() const { return mGridCountPerLine; }
  void set_gridCountPerLine(int32_t v) { SetLayout(mGridCountPerLine, v); }
  float layoutPivot() const { return mLayoutPivot; }
  void set_layoutPivot(float v) { SetLayout(mLayoutPivot, v); }
  float cellMaxWidth() const { return mCellMaxWidth; }
  void set_cellMaxWidth(float v) { SetLayout(mCellMaxWidth, v); }
  float cellMaxHeight() const { return mCellMaxHeight; }
  void set_cellMaxHeight(float v) { SetLayout(mCellMaxHeight, v); }
  engine::Vector2 cellFitSpace() const { return mCellFitSpace; }
  void set_cellFitSpace(engine::Vector2 v) {
    if (!wrap::FitSpaceChanged(mCellFitSpace, v)) return;
    mCellFitSpace = v;
    OnFitSpaceChanged();
  }
  int32_t curCountPerLine() const { return mCurCountPerLine; }
  engine::Vector4 cellSize() const { return mCellSize; }

  engine::Vector2 GetItemPosition(int32_t index) override {
    return wrap::GridPosition(Cells(), this->horizontal(), index);
  }

  // The scene fields and the script-facing properties, declared alike by both faces.
  template <class C>
  static void DeclareGrid(engine::Reflector<C>& r) {
    using engine::Visibility;
    using G = WrapGridOf;
    r.Field("mCellWidth", &G::mCellWidth, Visibility::Private);
    r.Field("mCellHeight", &G::mCellHeight, Visibility::Private);
    r.Field("mGridCountPerLine", &G::mGridCountPerLine, Visibility::Private);
    r.Field("mLayoutPivot", &G::mLayoutPivot, Visibility::Private);
    r.Field("mCellMaxWidth", &G::mCellMaxWidth, Visibility::Private);
    r.Field("mCellMaxHeight", &G::mCellMaxHeight, Visibility::Private);
    r.Field("mCellFitSpace", &G::mCellFitSpace, Visibility::Private);
    r.Property("cellWidth", &G::cellWidth, &G::set_cellWidth);
    r.Property("cellHeight", &G::cellHeight, &G::set_cellHeight);
    r.Property("gridCountPerLine", &G::gridCountPerLine, &G::set_gridCountPerLine);
    r.Property("layoutPivot", &G::layoutPivot, &G::set_layoutPivot);
    r.Property("cellMaxWidth", &G::cellMaxWidth, &G::set_cellMaxWidth);
    r.Property("cellMaxHeight", &G::cellMaxHeight, &G::set_cellMaxHeight);
    r.Property("cellFitSpace", &G::cellFitSpace, &G::set_cellFitSpace);
  }

 protected:
  // The canvas asks for a bounds pass when stretched, the widget for a layout pass.
  virtual void OnFitSpaceChanged() = 0;

  wrap::GridConfig Config() const {
    return {mCellWidth, mCellHeight, mGridCountPerLine, mLayoutPivot, mCellMaxWidth, mCellMaxHeight};
  }
  wrap::GridCells Cells() const { return {mCellSize, mOrgin, mCurCountPerLine}; }
  // The item's size: the cell less the fit space where stretched, else its own.
  engine::Vector2 PlacedSize(engine::Vector2 current) const {
    return wrap::GridPlacedSize(Cells(), Config(), mCellFitSpace, current);
  }

  void UpdateLayout() override {
    View::UpdateLayout();
    mWrapPos = std::numeric_limits<float>::infinity();
    const bool h = this->horizontal();
    const wrap::GridConfig config = Config();
    mCurCountPerLine = wrap::GridCountPerLine(config, this->mViewSize, h, mCurCountPerLine);
    const int32_t need = wrap::GridPoolNeed(mCurCountPerLine, this->ViewLength(), h ? mCellWidth : mCellHeight);
    if (need > 0 && wrap::PoolNeedReplaces(this->itemCacheSize(), need)) this->set_itemCacheSize(need);
    const wrap::GridCells cells = wrap::GridLayout(config, this->mViewSize, h, mCurCountPerLine);
    mCellSize = cells.cellSize;
    mOrgin = cells.origin;
  }
  bool IsVisible(int32_t index, bool fully) override {
    const bool h = this->horizontal();
    const float q = GetItemPosition(index)[h ? 0 : 1];
    return wrap::CellVisible(q, wrap::GridCellLength(Cells(), h), this->ScrollLocalPosition(), this->ViewLength(),
                             fully);
  }
  bool IsReverse(bool horizontal) override { return wrap::GridReverse(Config(), horizontal); }
  float GetContentSize() override {
    return wrap::GridContentLength(Cells(), this->horizontal(), this->realCount());
  }
  int32_t GetWrapTarget(int32_t index) override {
    const bool h = this->horizontal();
    const wrap::GridCells cells = Cells();
    if (wrap::GridStep(cells, h) == 0) return index;  // no step: the window stays
    const bool force = this->wrapStyle() == WrapCore::WrapStyle::Force;
    if (!wrap::WrapDue(this->ScrollLocalPosition(), mWrapPos, 0.25f * wrap::GridCellLength(cells, h), force)) {
      return index;
    }
    return wrap::GridWrapTarget(cells, Config(), h, this->mViewSize, this->ScrollLocalPosition());
  }
  float GetAlignIndex(float center) override { return wrap::GridAlignIndex(Cells(), this->horizontal(), center); }

  float mCellWidth = 200;
  float mCellHeight = 200;
  int32_t mGridCountPerLine = 0;
  float mLayoutPivot = 0.5f;
  float mCellMaxWidth = 0;
  float mCellMaxHeight = 0;
  engine::Vector2 mCellFitSpace;
  engine::Vector2 mOrgin;
  engine::Vector4 mCellSize;
  int32_t mCurCountPerLine = 0;
  float mWrapPos = std::numeric_limits<float>::infinity();

 private:
  template <class T>
  void SetLayout(T& field, T v) {
    if (field == v) return;
    field = v;
    this->MarkLayoutChanged();
  }
};

// The grid with section tags: a tag's rect stands before data index `index` and
// takes its own length along the axis; the items after it start a fresh line.
template <class Grid, class Rect>
class WrapGridTagOf : public Grid {
 public:
  struct Tag {
    engine::Ref<Rect> rect;
    int32_t index = 0;
    float dist = 0;
    float num = 0;
    // By index (compared, never subtracted).
    int32_t CompareTo(const Tag& other) const { return index < other.index ? -1 : (other.index < index ? 1 : 0); }
  };

  void SetTag(Rect* rect, int32_t index) {
    engine::Transform* content = this->content();
    if (index < 0 || !rect || !content) return;
    int32_t placed = -1;
    bool reparent = false;
    for (int32_t k = static_cast<int32_t>(mTags.size()) - 1; k >= 0; --k) {
      Tag& tag = mTags[k];
      const bool sameRect = tag.rect.Get() == rect;
      if (sameRect && tag.index == index) return;
      if (!sameRect && tag.index != index) continue;
      if (placed >= 0) {
        mTags.erase(mTags.begin() + k);
        --placed;  // it stood after k
        continue;
      }
      placed = k;
      if (sameRect) {
        tag.index = index;
      } else {
        tag.rect = engine::Ref<Rect>(rect);
        reparent = true;
      }
    }
    if (placed < 0) {
      mTags.push_back({engine::Ref<Rect>(rect), index, 0, 0});
      reparent = true;
    }
    if (reparent) rect->transform()->SetParent(content, false);
    mNeedSort = true;
    this->MarkBoundsChanged();
  }
  // The first match from the end goes; its rect is left as it is.
  void RemoveTag(int32_t index) {
    RemoveLast([index](const Tag& t) { return t.index == index; });
  }
  void RemoveTag(Rect* rect) {
    RemoveLast([rect](const Tag& t) { return t.rect.Get() == rect; });
  }
  void ClearTag() {
    for (size_t k = mTags.size(); k-- > 0;) {
      if (Rect* rect = mTags[k].rect.Get()) rect->gameObject()->SetActive(false);
    }
    mTags.clear();
    this->MarkBoundsChanged();
  }
  int32_t GetTagIndex(int32_t tagIndex) const {
    if (tagIndex < 0 || tagIndex >= static_cast<int32_t>(mTags.size())) return -1;
    const Tag& tag = mTags[tagIndex];
    return tag.rect.Live() ? tag.index : -1;
  }
  int32_t tagCount() const { return static_cast<int32_t>(mTags.size()); }
  const std::vector<Tag>& tags() const { return mTags; }
  float contentSize() const { return mContentSize; }

  // The last live tag in index order with index <= i.
  bool FindTag(int32_t index, Tag& out) const { return Found(FindByIndex(index), out); }
  // The last live tag in list order whose end lies at or before `distance` in the
  // direction of the layout (sigma x dist <= sigma x distance).
  bool FindTag(float distance, Tag& out) const { return Found(FindByDistance(distance), out); }

  // The tag pass: places and shows the tags within the data, hides the others, and
  // measures the content.
  void CheckTag() {
    const bool h = this->horizontal();
    const int32_t count = this->realCount();
    const wrap::GridCells cells = this->Cells();
    if (mTags.empty()) {
      mContentSize = wrap::GridContentLength(cells, h, count);
      return;
    }
    if (mNeedSort) {
      mNeedSort = false;
      std::stable_sort(mTags.begin(), mTags.end(), [](const Tag& a, const Tag& b) { return a.CompareTo(b) < 0; });
    }
    wrap::TagWalk walk(cells, h);
    for (Tag& tag : mTags) {
      Rect* rect = tag.rect.Get();
      if (!rect) {  // destroyed: takes no room, found by no search
        const wrap::TagPlace here = walk.Current();
        tag.dist = here.dist;
        tag.num = here.num;
        continue;
      }
      const engine::Rect r = TagRect(*rect);
      const float ext = h ? r.width : r.height;
      const wrap::TagPlace place = walk.Step(tag.index, ext);
      if (tag.index < count) {
        rect->gameObject()->SetActive(true);
        const engine::Vector2 p = walk.Place(r.x, r.y, ext);
        rect->transform()->set_localPosition({p.x, p.y, 0});
        walk.Shown();
      } else {
        rect->gameObject()->SetActive(false);
      }
      tag.dist = place.dist;
      tag.num = place.num;
    }
    mContentSize = walk.ContentLength(count);
  }

  void Reset() override {
    ClearTag();
    Grid::Reset();
  }
  void Dispose() override {
    Grid::Dispose();
    ClearTag();
  }
  engine::Vector2 GetItemPosition(int32_t index) override {
    const int32_t k = FindByIndex(index);
    const wrap::TagPlace place = Place(k);
    return wrap::TagItemPosition(this->Cells(), this->horizontal(), index, k >= 0 ? &place : nullptr);
  }

 protected:
  // The tag rect's local rectangle (x, y of its bottom-left corner, width, height).
  virtual engine::Rect TagRect(Rect& rect) = 0;

  void UpdateBounds() override {
    CheckTag();
    Grid::UpdateBounds();
  }
  float GetContentSize() override { return mContentSize; }
  int32_t GetWrapTarget(int32_t index) override {
    const int32_t t = Grid::GetWrapTarget(index);
    const int32_t k = t == index ? -1 : FindByIndex(t);
    const wrap::TagPlace place = Place(k);
    return wrap::TagWrapTarget(t, index, k >= 0 ? &place : nullptr);
  }
  float GetAlignIndex(float center) override {
    const int32_t k = FindByDistance(center);
    const wrap::TagPlace place = Place(k);
    return wrap::TagAlignIndex(this->Cells(), this->horizontal(), center, k >= 0 ? &place : nullptr);
  }

  std::vector<Tag> mTags;
  float mContentSize = 0;
  bool mNeedSort = false;

 private:
  wrap::TagPlace Place(int32_t k) const {
    if (k < 0) return {};
    return {mTags[k].index, mTags[k].dist, mTags[k].num};
  }
  bool Found(int32_t k, Tag& out) const {
    out = k >= 0 ? mTags[k] : Tag{};
    return k >= 0;
  }
  // Walks back over destroyed tags from k.
  int32_t Live(int32_t k) const {
    while (k >= 0 && !mTags[k].rect.Live()) --k;
    return k;
  }
  int32_t FindByIndex(int32_t index) const {
    if (!mNeedSort) return Live(wrap::FindSortedByIndex(mTags, index));
    // Unsorted since the last SetTag: the largest index <= index, by a scan.
    int32_t best = -1;
    for (int32_t k = static_cast<int32_t>(mTags.size()) - 1; k >= 0; --k) {
      const Tag& t = mTags[k];
      if (t.index <= index && t.rect.Live() && (best < 0 || mTags[best].index < t.index)) best = k;
    }
    return best;
  }
  int32_t FindByDistance(float c) const {
    const bool h = this->horizontal();
    const float sigma = wrap::TagSigma(this->Cells(), h);
    const float d = sigma * wrap::TagLayoutDistance(h, c);
    if (!mNeedSort) {
      auto it = std::upper_bound(mTags.begin(), mTags.end(), d,
                                 [sigma](float v, const Tag& t) { return v < sigma * t.dist; });
      return Live(static_cast<int32_t>(it - mTags.begin()) - 1);
    }
    for (int32_t k = static_cast<int32_t>(mTags.size()) - 1; k >= 0; --k) {
      if (sigma * mTags[k].dist <= d && mTags[k].rect.Live()) return k;
    }
    return -1;
  }
  template <class Match>
  void RemoveLast(Match match) {
    for (size_t k = mTags.size(); k-- > 0;) {
      if (match(mTags[k])) {
        mTags.erase(mTags.begin() + static_cast<std::ptrdiff_t>(k));
        this->MarkBoundsChanged();
        return;
      }
    }
  }
};

}  // namespace orlith
