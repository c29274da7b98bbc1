// widgets/layout/nui_wrap_list.h
#pragma once
// NUIWrapList: the widget focus list (the geometry of WrapListOf), script class
// "NUIWrapList" over "NUIWrapView". The focus pass fades an item through its toolkit
// rect (a widget is added to an item without one), scales it (s, s, s) and gives
// the record at sorted position n the depth n x depthSpace, so the item nearest the
// centre is drawn on top. depthSpace and the curves request a focus pass for the
// next frame; space asks for a layout pass. Main thread only.

#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"
#include "ui/wrap/wrap_list.h"
#include "widgets/layout/nui_wrap_view.h"

namespace orlith {

struct NUIWrapListSortItem {
  engine::Ref<toolkit::Panel> panel;
  engine::Ref<toolkit::Widget> widget;
  float sort = 0;  // distance from the focus in item steps
  void SetDepth(int32_t depth);
};

class NUIWrapList : public WrapListOf<NUIWrapView, NUIWrapListSortItem> {
  ENGINE_SCRIPT(NUIWrapList, NUIWrapView)

 public:
  using SortItem = NUIWrapListSortItem;
  NUIWrapList() = default;

  int32_t depthSpace() const { return mDepthSpace; }
  void set_depthSpace(int32_t v) { SetFocusSetting(mDepthSpace, v); }

 protected:
  void OnFocusSettingChanged() override { mNeedUpdateFocus = true; }
  SortItem FocusItem(engine::GameObject* item, std::optional<float> alpha, std::optional<float> s,
                     float key) override;
  void OrderItem(SortItem& record, int32_t n) override;

  int32_t mDepthSpace = 10;
};

}  // namespace orlith
