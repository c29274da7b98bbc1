// ui/wrap/ui_wrap_list.h
#pragma once
// UIWrapList: the canvas focus list (the geometry of WrapListOf). The focus pass
// fades an item through its group-alpha component (added when missing), scales its
// transform uniformly and orders the items as siblings, nearest the centre last.
// Its settings ask for a layout pass; the list never requests a focus pass itself,
// so the pass runs on frames that begin with a wrap pending. Main thread only.

#include "platform/engine/transform.h"
#include "ui/wrap/ui_wrap_view.h"
#include "ui/wrap/wrap_list.h"

namespace orlith {

struct UIWrapListSortItem {
  engine::Ref<engine::Transform> t;
  float sort = 0;  // distance from the focus in item steps
};

class UIWrapList : public WrapListOf<UIWrapView, UIWrapListSortItem> {
  ENGINE_SCRIPT(UIWrapList, UIWrapView)

 public:
  using SortItem = UIWrapListSortItem;
  UIWrapList() = default;

 protected:
  void OnFocusSettingChanged() override { MarkLayoutChanged(); }
  SortItem FocusItem(engine::GameObject* item, std::optional<float> alpha, std::optional<float> s,
                     float key) override;
  void OrderItem(SortItem& record, int32_t n) override;
};

}  // namespace orlith
