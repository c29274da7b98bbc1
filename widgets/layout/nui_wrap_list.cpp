/*
 * Supplies the widget side of the focus list: FocusItem applies an item's fade and scale and
 * returns a sortable record, and OrderItem turns that record's place in the sorted order into a
 * draw depth.
 */
#include "widgets/layout/nui_wrap_list.h"

#include <algorithm>
#include <limits>

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(NUIWrapList, "NUIWrapList", "Orlith.Widgets")

ENGINE_REFLECT(NUIWrapList) {
  NUIWrapList::DeclareList(r);
  r.Field("mDepthSpace", &NUIWrapList::mDepthSpace, engine::Visibility::Private);
  r.Property("depthSpace", &NUIWrapList::depthSpace, &NUIWrapList::set_depthSpace);
}

void NUIWrapListSortItem::SetDepth(int32_t depth) {
  if (toolkit::Widget* w = widget.Get()) w->set_depth(depth);
  if (toolkit::Panel* p = panel.Get()) p->set_depth(depth);
}

NUIWrapList::SortItem NUIWrapList::FocusItem(engine::GameObject* item, std::optional<float> alpha,
                                             std::optional<float> s, float key) {
  engine::Ref<toolkit::RectBase> rect = item->GetComponent<toolkit::RectBase>();
  if (!rect.Live()) rect = item->AddComponent<toolkit::Widget>();
  if (alpha) rect->set_alpha(*alpha);
  if (s) item->transform()->set_localScale({*s, *s, *s});
  return {engine::Ref<toolkit::Panel>(engine::Cast<toolkit::Panel>(rect.Get())),
          engine::Ref<toolkit::Widget>(engine::Cast<toolkit::Widget>(rect.Get())), key};
}

void NUIWrapList::OrderItem(SortItem& record, int32_t n) {
  // Multiplied in 64 bits and clamped, because the product can pass int32_t: n 3 with space 10
  // gives 30, while 300000 with space 10000 would be 3000000000 and becomes 2147483647.
  const int64_t depth = int64_t{n} * mDepthSpace;
  record.SetDepth(static_cast<int32_t>(
      std::clamp<int64_t>(depth, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

}  // namespace orlith
