// tests/widgets/layout/step_list.h
#pragma once
// The fixed-step test geometry of the wrap views (a vertical list of kCell rows from
// the content's top down) on both faces, and a holder that labels items with the id
// of their data, which it keeps as a list edited alongside the view. Shared by the
// wrap-view tests and benchmarks.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "ui/wrap/ui_wrap_view.h"
#include "widgets/layout/nui_wrap_view.h"

namespace orlith::test {

using engine::Vector2;

// Rows of kCell along y, from the content's top down.
struct StepGeometry {
  static constexpr float kCell = 40;
  // The content length per item (the rows stay kCell apart); tests change it.
  static inline float lengthPerItem = kCell;
  static float ContentSize(const WrapCore& v) { return v.realCount() * lengthPerItem; }
  static Vector2 ItemPosition(int32_t index) { return {50, -(index + 0.5f) * kCell}; }
  static float AlignIndex(float center) { return -center / kCell; }
  // The window that starts at the first row in view.
  static int32_t WrapTarget(const WrapCore& v, float viewLen) {
    const float top = v.ScrollLocalPosition() + viewLen;
    return static_cast<int32_t>(std::floor(-top / kCell + 1e-4f)) + v.itemCount();
  }
};

class CanvasStepList : public UIWrapView {
  ENGINE_SCRIPT(CanvasStepList, UIWrapView)

 public:
  CanvasStepList() = default;
  Vector2 GetItemPosition(int32_t index) override { return StepGeometry::ItemPosition(index); }

 protected:
  bool IsReverse(bool) override { return false; }
  float GetContentSize() override { return StepGeometry::ContentSize(*this); }
  int32_t GetWrapTarget(int32_t) override { return StepGeometry::WrapTarget(*this, ViewLength()); }
  float GetAlignIndex(float center) override { return StepGeometry::AlignIndex(center); }
};

class WidgetStepList : public NUIWrapView {
  ENGINE_SCRIPT(WidgetStepList, NUIWrapView)

 public:
  WidgetStepList() = default;
  Vector2 GetItemPosition(int32_t index) override { return StepGeometry::ItemPosition(index); }

 protected:
  bool IsReverse(bool) override { return false; }
  float GetContentSize() override { return StepGeometry::ContentSize(*this); }
  int32_t GetWrapTarget(int32_t) override { return StepGeometry::WrapTarget(*this, ViewLength()); }
  float GetAlignIndex(float center) override { return StepGeometry::AlignIndex(center); }
};

// The data is a list of ids, edited alongside the view; each item is labelled with
// the id of the data it was filled with.
struct LabelHolder final : IWrapViewHolder {
  virtual ~LabelHolder() = default;
  std::vector<int32_t> ids;
  int32_t nextId = 0;
  std::map<const engine::GameObject*, int32_t> label;
  int fills = 0;
  int requests = 0;
  std::vector<int32_t> aligned;
  std::function<bool(IWrapView*, engine::GameObject*, int32_t)> onInit;
  std::function<bool(IWrapView*)> onRequest;

  bool OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) override {
    ++fills;
    label[item] = index < static_cast<int32_t>(ids.size()) ? ids[index] : -1;
    return onInit ? onInit(view, item, index) : true;
  }
  void OnWrapViewAlignItem(IWrapView*, int32_t index) override { aligned.push_back(index); }
  void Resize(int32_t n) {
    n = std::max(n, 0);
    while (static_cast<int32_t>(ids.size()) < n) ids.push_back(nextId++);
    ids.resize(n);
  }
  void Insert(int32_t at, int32_t n) {
    if (at < 0 || n <= 0 || at > static_cast<int32_t>(ids.size())) return;
    for (int32_t k = 0; k < n; ++k) ids.insert(ids.begin() + at, nextId++);
  }
  void Remove(int32_t at, int32_t n) {
    if (at < 0 || n <= 0 || at >= static_cast<int32_t>(ids.size())) return;
    ids.erase(ids.begin() + at, ids.begin() + std::min<int32_t>(at + n, static_cast<int32_t>(ids.size())));
  }
  void Move(int32_t from, int32_t to) {
    const int32_t n = static_cast<int32_t>(ids.size());
    if (from == to || from < 0 || to < 0 || from >= n || to >= n) return;
    const int32_t id = ids[from];
    ids.erase(ids.begin() + from);
    ids.insert(ids.begin() + to, id);
  }
  bool OnWrapViewRequestCount(IWrapView* view) override {
    ++requests;
    return onRequest ? onRequest(view) : false;
  }
};

}  // namespace orlith::test
