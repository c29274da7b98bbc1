/*
 * Applies the focus look to one canvas item: fade and scale are written just when a value is
 * given, and the returned record keeps the transform through which OrderItem later sets the
 * sibling position.
 */
#include "ui/wrap/ui_wrap_list.h"

#include "platform/canvas/canvas_group.h"
#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIWrapList, "Orlith.UIWrapList", "Orlith.UI")

ENGINE_REFLECT(UIWrapList) { UIWrapList::DeclareList(r); }

UIWrapList::SortItem UIWrapList::FocusItem(engine::GameObject* item, std::optional<float> alpha,
                                           std::optional<float> s, float key) {
  if (alpha) {
    engine::Ref<canvas::CanvasGroup> group = item->GetComponent<canvas::CanvasGroup>();
    if (!group.Live()) group = item->AddComponent<canvas::CanvasGroup>();
    group->set_alpha(*alpha);
  }
  if (s) item->transform()->set_localScale({*s, *s, *s});
  return {engine::Ref<engine::Transform>(item->transform()), key};
}

void UIWrapList::OrderItem(SortItem& record, int32_t n) {
  // The item may be gone by the time the ordering runs.
  if (engine::Transform* t = record.t.Get()) t->SetSiblingIndex(n);
}

}  // namespace orlith
