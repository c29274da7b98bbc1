// widgets/assets/widget_fade.h
#pragma once
// The post-fill callback through which the widget loaders fade a widget: after
// each fill it multiplies the alpha of that fill's vertices by the loader's
// mFadeValue. The loader is held weakly, since the widget may outlive it. Main
// thread only.

#include <cstdint>

#include "platform/engine/object.h"
#include "platform/toolkit/ui_geometry.h"
#include "platform/toolkit/widget.h"

namespace orlith {

// Registers the callback on `widget` for `loader`; returns its id.
template <class L>
int AddFadeCallback(toolkit::Widget& widget, L* loader) {
  return widget.AddPostFill(
      [self = engine::Ref<L>(loader)](toolkit::Widget*, toolkit::UIGeometry* g, int32_t firstVertex, int32_t) {
        if (L* l = self.Get(); l && g) g->MultiAlpha(l->mFadeValue, firstVertex);
      });
}

// Removes the callback `id` (0: none) from a live widget, which is filled again
// without it; `id` becomes 0.
inline void RemoveFadeCallback(toolkit::Widget* widget, int& id) {
  if (id == 0) return;
  if (widget) {
    widget->RemovePostFill(id);
    widget->MarkAsChanged();
  }
  id = 0;
}

}  // namespace orlith
