// tests/widgets/layout/wrap_rig.h
#pragma once
// A wrap view of either face on a scroll rig: a vertical list of 40-unit rows (the
// fixed-step test geometry below) in the rig's 100 x 100 view, items made from a
// template of the face's kind, and a holder that labels each item with the index it
// was filled for. Settle() steps frames until the window rests; ExpectShowsWindow
// checks that every index of the window is shown by the object in its slot,
// labelled with that index, and that no other pool object is active.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <algorithm>
#include <vector>

#include "scroll_rig.h"
#include "ui/wrap/ui_wrap_view.h"
#include "widgets/layout/nui_wrap_view.h"

namespace orlith::test {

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

class WrapRig {
 public:
  explicit WrapRig(Face face, int32_t count = 20, int32_t pool = 8) : face_(face), rig_(MakeRig(face)) {
    StepGeometry::lengthPerItem = StepGeometry::kCell;
    rig_->model().horizontal = false;
    engine::GameObject* host = ScrollObject();
    if (face == Face::Canvas) {
      engine::EnsureRegistered<CanvasStepList>();
      view_ = host->AddComponent<CanvasStepList>().Get();
    } else {
      engine::EnsureRegistered<WidgetStepList>();
      view_ = host->AddComponent<WidgetStepList>().Get();
    }
    item_ = MakeTemplate();
    view().set_itemPrefab(item_.Get());
    view().set_itemCacheSize(pool);
    view().set_holder(&holder);
    SetCount(count);
    view().initItemPerFrame = -1;
  }

  WrapCore& view() { return face_ == Face::Canvas ? static_cast<WrapCore&>(*Canvas()) : *Widget(); }
  ScrollModel& scroll() { return rig_->model(); }
  Rig& rig() { return *rig_; }
  engine::Behaviour& component() {
    return face_ == Face::Canvas ? static_cast<engine::Behaviour&>(*Canvas()) : *Widget();
  }
  engine::GameObject* ScrollObject() {
    return dynamic_cast<engine::Component&>(rig_->model()).gameObject();
  }

  // A template of the face's kind, 100 x 40 about its centre.
  Ref<engine::GameObject> MakeTemplate(const char* name = "item") {
    Ref<engine::GameObject> t = engine::GameObject::CreateTemplate(name);
    if (face_ == Face::Canvas) {
      auto* rt = t->AddComponent<canvas::RectTransform>().Get();
      rt->set_anchorMin({0, 1});
      rt->set_anchorMax({0, 1});
      rt->set_sizeDelta({100, 40});
    } else {
      auto* w = t->AddComponent<toolkit::testing::QuadWidget>().Get();
      w->set_width(100);
      w->set_height(40);
    }
    return t;
  }

  // Edits of the data and the view together.
  void SetCount(int32_t n) {
    holder.Resize(n);
    view().set_realCount(n);
  }
  void Insert(int32_t at, int32_t n) {
    holder.Insert(at, n);
    view().Insert(at, n);
  }
  void Remove(int32_t at, int32_t n) {
    holder.Remove(at, n);
    view().Remove(at, n);
  }
  void Move(int32_t from, int32_t to) {
    holder.Move(from, to);
    view().Move(from, to);
  }

  void Frame() { rig_->Frame(); }
  void Frames(int n) { rig_->Frames(n); }
  // Steps until the window rests and nothing is pending (at most 3 s).
  void Settle() {
    for (int i = 0; i < 180; ++i) {
      Frame();
      if (view().viewEnd() == view().indexTarget() && view().wrapStyle() == WrapCore::WrapStyle::None &&
          view().changeFlag() == WrapCore::ChangeFlag::None && view().waitTime() == 0 &&
          !scroll().IsTargetMove() && scroll().velocity.x == 0 && scroll().velocity.y == 0 && i > 2) {
        Frame();
        return;
      }
    }
  }

  void ExpectShowsWindow() {
    std::set<const engine::GameObject*> shown;
    for (const auto& [index, item] : view().items()) {
      if (index >= view().realCount()) continue;
      SCOPED_TRACE(index);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(holder.label[item], holder.ids[index]);
      EXPECT_TRUE(item->activeSelf());
      shown.insert(item);
    }
    engine::Transform* content = view().content();
    ASSERT_NE(content, nullptr);
    for (int k = 0; k < content->childCount(); ++k) {
      const engine::GameObject* child = content->GetChild(k)->gameObject();
      if (!shown.count(child)) {
        EXPECT_FALSE(child->activeSelf()) << child->name();
      }
    }
  }

  LabelHolder holder;

 private:
  CanvasStepList* Canvas() { return static_cast<CanvasStepList*>(view_); }
  WidgetStepList* Widget() { return static_cast<WidgetStepList*>(view_); }

  Face face_;
  std::unique_ptr<Rig> rig_;
  engine::Behaviour* view_ = nullptr;
  Ref<engine::GameObject> item_;
};

}  // namespace orlith::test
