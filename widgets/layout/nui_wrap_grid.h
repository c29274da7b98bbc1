// widgets/layout/nui_wrap_grid.h
#pragma once
// NUIWrapGrid: the widget wrap grid (the geometry of WrapGridOf), script class
// "NUIWrapGrid" over "NUIWrapView". An item with a toolkit rect gets the anchor
// region (cell centre, size), the size being the cell less the fit space where
// stretched, else the rect's own; other items move their local x and y. Placing
// always follows animateSmoothly; a new fit space asks for a layout pass.
// NUIWrapGridTag ("NUIWrapGridTag"): the grid with toolkit rects as section tags,
// read by their local region and placed by their local position. Main thread only.

#include <functional>

#include "platform/script/lua.h"
#include "platform/toolkit/rect_base.h"
#include "ui/wrap/wrap_grid.h"
#include "widgets/layout/nui_wrap_view.h"

namespace orlith {

class NUIWrapGrid : public WrapGridOf<NUIWrapView> {
  ENGINE_SCRIPT(NUIWrapGrid, NUIWrapView)

 public:
  NUIWrapGrid() = default;

  // The script class "NUIWrapGrid" over "NUIWrapView"; classBlock runs while it is open.
  static void Register(lua_State* L, const std::function<void(lua_State*)>& classBlock = {});

 protected:
  void OnFitSpaceChanged() override { MarkLayoutChanged(); }
  void ApplyItemPosition(engine::GameObject* item, int32_t index, bool smoothly) override;
};

class NUIWrapGridTag : public WrapGridTagOf<NUIWrapGrid, toolkit::RectBase> {
  ENGINE_SCRIPT(NUIWrapGridTag, NUIWrapGrid)

 public:
  NUIWrapGridTag() = default;

  // Script-facing forms.
  void SetTagRef(engine::Ref<toolkit::RectBase> rect, int32_t index) { SetTag(rect.Get(), index); }
  void RemoveTagRef(engine::Ref<toolkit::RectBase> rect) { RemoveTag(rect.Get()); }
  void RemoveTagAt(int32_t index) { RemoveTag(index); }

 protected:
  engine::Rect TagRect(toolkit::RectBase& rect) override { return rect.localRegion(); }
  void ReleaseHeld() override;
};

}  // namespace orlith
