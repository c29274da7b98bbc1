/*
 * Binds the wrap layout to scripts and carries out its work on toolkit rects. Layout decisions
 * stay in WrapCore; the overrides here find the scroll rect, prepare and size the content object,
 * and pass item visibility and movement to the tween. ArrangeContent and SizeContent depend on
 * each other: the first puts a widget's pivot on the corner from which the second lets it grow, so
 * both must read the reverse flags alike.
 */
#include "widgets/layout/nui_wrap_view.h"

#include <algorithm>

#include "platform/engine/reflection.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/widget.h"
#include "widgets/layout/nui_scroll_rect.h"
#include "widgets/layout/nui_wrap_item_tween.h"

namespace orlith {

using engine::Vector2;

ENGINE_DEFINE_ABSTRACT_TYPE(NUIWrapView, "NUIWrapView", "Orlith.Widgets")

ENGINE_REFLECT(NUIWrapView) {
  WrapCore::DeclareFields(r);
  using C = NUIWrapView;
  using W = WrapCore;

  r.Method("Reset", &W::Reset);
  r.Method("UpdateChanged", &W::UpdateChanged);
  r.Method("MarkReset", &W::MarkReset);
  r.Method("MarkLayoutChanged", &W::MarkLayoutChanged);
  r.Method("MarkBoundsChanged", &W::MarkBoundsChanged);
  r.Method("AlignItem", &W::AlignItem);
  // The casts pick one overload by signature, because the address of an overloaded method is
  // ambiguous on its own. Remove and Insert need the same.
  r.Method("RepositionAllItem", static_cast<void (W::*)()>(&W::RepositionAllItem));
  r.Method("RepositionAllItem", static_cast<void (W::*)(bool)>(&W::RepositionAllItem));
  r.Method("GetItem", &C::GetItemRef);
  r.Method("InitItem", &W::InitItem);
  r.Method("InitAllItem", &W::InitAllItem);
  r.Method("Remove", static_cast<void (W::*)(int32_t)>(&W::Remove));
  r.Method("Remove", static_cast<void (W::*)(int32_t, int32_t)>(&W::Remove));
  r.Method("Insert", static_cast<void (W::*)(int32_t)>(&W::Insert));
  r.Method("Insert", static_cast<void (W::*)(int32_t, int32_t)>(&W::Insert));
  r.Method("Move", &W::Move);
  r.Method("Dispose", &W::Dispose);
  r.Method("ClearItems", &W::ClearItems);
  r.Method("GetItemPosition", &W::GetItemPosition);
  r.Property("itemPrefab", &C::ItemPrefabRef, &C::SetItemPrefabRef);
  r.Property("itemCacheSize", &W::itemCacheSize, &W::set_itemCacheSize);
  r.Property("cullItem", &W::cullItem, &W::set_cullItem);
  r.Property("align", &W::align, &W::set_align);
  r.Property("needReset", &W::needReset, &C::set_needReset);
  r.Property("realCount", &W::realCount, &W::set_realCount);
  r.Property("waitTime", &W::waitTime, &W::set_waitTime);
  r.Property("alignItemIndex", &W::alignItemIndex);
  r.Property("itemCount", &W::itemCount);
  r.Property("viewEnd", &W::viewEnd);
  r.Property("ScrollLocalPosition", &W::ScrollLocalPosition);
}

void NUIWrapView::set_needReset(bool reset) {
  if (reset) {
    MarkReset();
  } else {
    mChangeFlag = ChangeFlag::None;
  }
}

engine::Component* NUIWrapView::FindScrollRect() { return gameObject()->GetComponent<NUIScrollRect>().Get(); }

void NUIWrapView::ArrangeContent(bool reverseX, bool reverseY) {
  engine::Transform* c = content();
  toolkit::RectBase* rect = c ? c->gameObject()->GetComponent<toolkit::RectBase>().Get() : nullptr;
  if (!rect) return;
  // Anchors go first, since an anchored rect takes its sides from its anchor targets and would
  // compete with the size SizeContent writes.
  if (rect->isAnchored()) rect->SetAnchor(nullptr, 0, 0, 0, 0);
  if (auto* widget = engine::Cast<toolkit::Widget>(rect)) {
    // Pivots count row by row from the top left, three to a row: reversing x alone gives 2 (top
    // right), y alone 6 (bottom left), both 8 (bottom right).
    widget->set_pivot(static_cast<toolkit::Pivot>(2 * (reverseX ? 1 : 0) + 6 * (reverseY ? 1 : 0)));
  }
}

Vector2 NUIWrapView::SizeContent(float length) {
  engine::Transform* c = content();
  toolkit::RectBase* rect = c ? c->gameObject()->GetComponent<toolkit::RectBase>().Get() : nullptr;
  const bool rh = IsReverse(true), rv = IsReverse(false);
  // Widget sizes are whole units: truncated, held to the int range.
  auto whole = [](float v) {
    // The upper bound is the largest float below 2^31; converting 2^31 itself to int32_t would be
    // undefined. A length of 100.9 becomes 100.
    return static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
  };
  // The lower edge of the content along the scroll axis. For a length of 500, a horizontal layout
  // covers 0 to 500, or -500 to 0 reversed; a vertical one covers -500 to 0, or 0 to 500 reversed.
  float start = 0;
  if (horizontal()) {
    start = rh ? -length : 0.0f;
    // A widget is given a size and no position, as it grows away from its pivot; a plain rect
    // needs its whole region spelled out.
    if (auto* widget = engine::Cast<toolkit::Widget>(rect)) {
      widget->set_width(whole(length));
      widget->set_height(whole(mViewSize.y));
    } else if (rect) {
      rect->SetRect(start, rv ? 0.0f : -mViewSize.y, length, mViewSize.y);
    }
  } else {
    start = rv ? 0.0f : -length;
    if (auto* widget = engine::Cast<toolkit::Widget>(rect)) {
      widget->set_width(whole(mViewSize.x));
      widget->set_height(whole(length));
    } else if (rect) {
      rect->SetRect(rh ? -mViewSize.x : 0.0f, start, mViewSize.x, length);
    }
  }
  // The length goes back untruncated, and it is returned even when the content has no rect to
  // size.
  return {start, length};
}

void NUIWrapView::ItemActive(engine::GameObject* item, bool visible, bool smoothly) {
  NUIWrapItemTween::Active(item, visible, smoothly);
}

void NUIWrapView::ItemPosition(engine::GameObject* item, Vector2 position, bool smoothly) {
  NUIWrapItemTween::Position(item, position, smoothly);
}

void NUIWrapView::ReleaseHeld() {
  DropRefs();
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
