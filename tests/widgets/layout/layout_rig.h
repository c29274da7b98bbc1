// tests/widgets/layout/layout_rig.h
#pragma once
// A wrap layout of either face (the canvas and widget twins of one geometry, e.g.
// UIWrapGrid and NUIWrapGrid) on a scroll rig whose view is resized to the case's
// size, items made from a 100 x 100 template of the face's kind, and a labelling
// holder. With(f) calls f on the concrete view, so one generic lambda configures
// either face.

#include <limits>
#include <memory>

#include "platform/canvas/rect_transform.h"
#include "platform/toolkit/rect_base.h"
#include "scroll_rig.h"
#include "step_list.h"

namespace orlith::test {

template <class CanvasView, class WidgetView>
class LayoutRig {
 public:
  LayoutRig(Face face, Vector2 viewSize, bool horizontal) : face_(face), rig_(MakeRig(face)) {
    ResizeView(viewSize);
    rig_->model().horizontal = horizontal;
    rig_->model().vertical = !horizontal;
    engine::GameObject* host = dynamic_cast<engine::Component&>(rig_->model()).gameObject();
    if (face == Face::Canvas) {
      canvas_ = host->AddComponent<CanvasView>().Get();
    } else {
      widget_ = host->AddComponent<WidgetView>().Get();
    }
    view().initItemPerFrame = -1;
  }

  // Template, count and holder, then a few frames.
  void Start(int32_t count, int32_t pool = 8) {
    item_ = MakeTemplate();
    view().set_itemPrefab(item_.Get());
    view().set_itemCacheSize(pool);
    view().set_holder(&holder);
    holder.Resize(count);
    view().set_realCount(count);
    Frames(4);
  }

  template <class F>
  void With(F&& f) {
    if (canvas_) {
      f(*canvas_);
    } else {
      f(*widget_);
    }
  }
  WrapCore& view() { return canvas_ ? static_cast<WrapCore&>(*canvas_) : static_cast<WrapCore&>(*widget_); }
  ScrollModel& scroll() { return rig_->model(); }
  Rig& rig() { return *rig_; }
  Face face() const { return face_; }

  Ref<engine::GameObject> MakeTemplate() {
    Ref<engine::GameObject> t = engine::GameObject::CreateTemplate("item");
    if (face_ == Face::Canvas) {
      auto* rt = t->AddComponent<canvas::RectTransform>().Get();
      rt->set_anchorMin({0, 1});
      rt->set_anchorMax({0, 1});
      rt->set_sizeDelta({100, 100});
    } else {
      auto* w = t->AddComponent<toolkit::testing::QuadWidget>().Get();
      w->set_width(100);
      w->set_height(100);
    }
    return t;
  }
  // The placed centre and size of an item (a canvas item's pivot is its centre).
  Vector2 Centre(engine::GameObject* item) const {
    if (face_ == Face::Canvas) return Vector2(item->transform()->localPosition());
    return item->GetComponent<toolkit::RectBase>()->anchorRegion().centre;
  }
  Vector2 Size(engine::GameObject* item) const {
    if (face_ == Face::Canvas) return engine::Cast<canvas::RectTransform>(item->transform())->sizeDelta();
    const toolkit::RectBase::AnchorRegion r = item->GetComponent<toolkit::RectBase>()->anchorRegion();
    return {r.width, r.height};
  }

  void Frame() { rig_->Frame(); }
  void Frames(int n) { rig_->Frames(n); }
  // Scrolls at once so that the scroll local position (the view's start in content
  // coordinates) is s.
  void ScrollLocal(float s) {
    const float n = view().LocalPositionToNormalized(s);
    if (view().horizontal()) {
      scroll().ScrollNormalized(n, std::numeric_limits<float>::quiet_NaN(), 0);
    } else {
      scroll().ScrollNormalized(std::numeric_limits<float>::quiet_NaN(), n, 0);
    }
  }

  LabelHolder holder;

 private:
  void ResizeView(Vector2 size) {
    engine::Component& c = dynamic_cast<engine::Component&>(rig_->model());
    if (face_ == Face::Canvas) {
      engine::Cast<canvas::RectTransform>(c.transform())->set_sizeDelta(size);
    } else {
      auto* w = c.gameObject()->GetComponent<toolkit::Widget>().Get();
      w->set_width(static_cast<int32_t>(size.x));
      w->set_height(static_cast<int32_t>(size.y));
    }
    rig_->model().UpdateRect();
  }

  Face face_;
  std::unique_ptr<Rig> rig_;
  CanvasView* canvas_ = nullptr;
  WidgetView* widget_ = nullptr;
  Ref<engine::GameObject> item_;
};

}  // namespace orlith::test
