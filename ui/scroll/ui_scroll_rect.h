// ui/scroll/ui_scroll_rect.h
#pragma once
// UIScrollRect: the canvas face of ScrollModel. It takes the canvas pointer events
// (the left button only), runs the model's step in LateUpdate with the unscaled
// frame time, takes the laid-out rects at the post-layout rebuild without reporting
// them, and keeps canvas scroll bars in step (set without notifying). The content
// moves by its anchored position; the viewport is its own rect unless one is set.
// Its layout-element side expresses no preference (every query reads -1).
//
// The wheel delta is used with the sign the pointer event delivers (the plain
// canvas ScrollRect flips y); with one axis on, the other part is zeroed. Disabling
// unhooks both bars and fires nothing. Main thread only.

#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/event_handlers.h"
#include "platform/canvas/layout_element.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/scrollbar.h"
#include "platform/engine/behaviour.h"
#include "ui/scroll/scroll_model.h"

namespace orlith {

class UIScrollRect : public engine::ScriptBehaviour,
                     public ScrollModel,
                     public canvas::ICanvasElement,
                     public canvas::ILayoutElement,
                     public canvas::IInitializePotentialDragHandler,
                     public canvas::IBeginDragHandler,
                     public canvas::IDragHandler,
                     public canvas::IEndDragHandler,
                     public canvas::IScrollHandler {
  ENGINE_SCRIPT(UIScrollRect, engine::ScriptBehaviour)

 public:
  UIScrollRect() = default;

  canvas::RectTransform* CachedTranform();
  // The set viewport, else its own rect (stored on first read).
  canvas::RectTransform* Viewport();
  void set_Viewport(engine::Ref<canvas::RectTransform> viewport);
  engine::Ref<canvas::RectTransform> Content() const { return mContent; }
  void set_Content(engine::Ref<canvas::RectTransform> content) { mContent = std::move(content); }
  engine::Ref<canvas::Scrollbar> HorizontalScrollbar() const { return mHorizontalScrollbar; }
  void set_HorizontalScrollbar(engine::Ref<canvas::Scrollbar> bar) { SetBar(0, std::move(bar)); }
  engine::Ref<canvas::Scrollbar> VerticalScrollbar() const { return mVerticalScrollbar; }
  void set_VerticalScrollbar(engine::Ref<canvas::Scrollbar> bar) { SetBar(1, std::move(bar)); }

  bool IsActive() const override;
  void EnsureLayoutHasRebuilt() override;
  void SetDirty();
  void SetDirtyCaching();

  void OnInitializePotentialDrag(canvas::PointerEventData& e) override;
  void OnBeginDrag(canvas::PointerEventData& e) override;
  void OnDrag(canvas::PointerEventData& e) override;
  void OnEndDrag(canvas::PointerEventData& e) override;
  void OnScroll(canvas::PointerEventData& e) override;

  void Rebuild(canvas::CanvasUpdate executing) override;
  engine::Component& elementComponent() override { return *this; }
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return -1; }
  float preferredWidth() const override { return -1; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return -1; }
  float preferredHeight() const override { return -1; }
  float flexibleHeight() const override { return -1; }
  int32_t layoutPriority() const override { return -1; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override { LateStep(); }
  void ReleaseHeld() override;

  bool HasContent() const override { return mContent.Live(); }
  engine::Rect ViewportRegion() override;
  engine::Transform* ViewportTransform() override { return Viewport(); }
  engine::Transform* ContentTransform() const override { return mContent.Get(); }
  Corners ContentCorners() const override { return mContent->GetLocalCorners(); }
  engine::Vector2 ContentPivot() const override { return mContent->pivot(); }
  void AddToContentPosition(engine::Vector2 delta) override;
  bool HasBar(int axis) const override { return Bar(axis) != nullptr; }
  void SetBarSize(int axis, float size) override { Bar(axis)->set_size(size); }
  void SetBarValue(int axis, float value) override { Bar(axis)->SetValueWithoutNotify(value); }

 private:
  canvas::Scrollbar* Bar(int axis) const {
    return (axis == 0 ? mHorizontalScrollbar : mVerticalScrollbar).Get();
  }
  void SetBar(int axis, engine::Ref<canvas::Scrollbar> bar);
  // The bar's listener goes on once: a second add would move the content twice.
  void Listen(int axis);
  void Unlisten(int axis);
  void OnHorizontalBar(float value) { SetHorizontalNormalizedPosition(value); }
  void OnVerticalBar(float value) { SetVerticalNormalizedPosition(value); }
  // The pointer in the viewport's space, through the press camera.
  bool PointerInView(const canvas::PointerEventData& e, engine::Vector2& local);

  engine::Ref<canvas::Scrollbar> mHorizontalScrollbar;
  engine::Ref<canvas::Scrollbar> mVerticalScrollbar;
  engine::Ref<canvas::RectTransform> mViewport;
  engine::Ref<canvas::RectTransform> mContent;
  engine::Vector2 mDragStartPos;
  engine::Ref<canvas::RectTransform> mRect;
  bool mHasRebuiltLayout = false;
  engine::Ref<canvas::Scrollbar> listened_[2];  // the bars that carry our listener
};

}  // namespace orlith
