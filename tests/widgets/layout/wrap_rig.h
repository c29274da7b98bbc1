// tests/widgets/layout/wrap_rig.h
#pragma once
// A wrap view of either face on a scroll rig: a vertical list of 40-unit rows (the
// fixed-step test geometry below) in the rig's 100 x 100 view, items made from a
// template of the face's kind, and a holder that labels each item with the index it
// was filled for. Settle() steps frames until the window rests.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <algorithm>
#include <vector>

#include "scroll_rig.h"
#include "step_list.h"

namespace orlith::test {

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
