// widgets/effects/copy_widgets.h
#pragma once
// Widgets that draw another widget's geometry, the source's, each time the source
// fills: NUICopy ("UICopy") and NUIClone (not for scripts) one copy tinted by
// their own colour, NUIMultiCopy ("UIMultiCopy") one copy per unit, moved, turned
// (clockwise), scaled and tinted by the unit. They batch like the source (its
// material, shader and main texture) and never fill by themselves.
//
// A source whose copy chain leads back to the widget is refused (logged), and a
// fill that re-enters a copy is ignored, so copies cannot loop. A copy given a
// source takes the source's current geometry at once, so a clone of a widget
// that does not refill still shows it. Main thread only.

#include <cstdint>

#include "platform/engine/math/vector.h"
#include "platform/toolkit/widget.h"
#include "widgets/effects/multi_widgets.h"

struct lua_State;

namespace orlith {

// The source side shared by the copy widgets: the source and the handler on its
// post-fill list.
class CopySource {
 public:
  toolkit::Widget* get() const { return source_.Get(); }
  // False when nothing changed: the same source, the widget itself, or a source
  // whose copy chain reaches the widget (logged).
  bool Set(toolkit::Widget& self, toolkit::Widget* value);
  // Off the source and on again: attached exactly once.
  void Reattach(toolkit::Widget& self);
  // Runs the handler over the source's current buffer, as a fill from (0, 0).
  void CopyCurrent();
  // Clears, runs `copy` (which appends to the copy's buffer), raises the changed
  // flag and runs the copy's own post-fill; only for the source's fills, on an
  // active, enabled copy, and not re-entered.
  template <class Copy>
  void OnFill(toolkit::Widget& self, toolkit::Widget* filled, toolkit::UIGeometry* g, Copy&& copy);
  // The source's look; none without a source.
  engine::Ref<engine::Material> material() const { return get() ? get()->material() : nullptr; }
  engine::Ref<engine::Texture> mainTexture() const { return get() ? get()->mainTexture() : nullptr; }
  engine::Ref<engine::Shader> shader() const { return get() ? get()->shader() : nullptr; }
  // What the self's handler runs (set by the owner at construction).
  toolkit::Widget::PostFill handler;

 private:
  void Detach();
  engine::Ref<toolkit::Widget> source_;
  int id_ = 0;
  bool inFill_ = false;
};

// The source of a copy widget; null for any other widget.
toolkit::Widget* CopySourceOf(const toolkit::Widget* w);

class NUICopy : public toolkit::Widget {
  ENGINE_OBJECT(NUICopy, toolkit::Widget)

 public:
  NUICopy();

  toolkit::Widget* copy() const { return mLink.get(); }
  void set_copy(toolkit::Widget* w);
  engine::Ref<engine::Material> material() const override { return mLink.material(); }
  engine::Ref<engine::Texture> mainTexture() const override { return mLink.mainTexture(); }
  engine::Ref<engine::Shader> shader() const override { return mLink.shader(); }
  void OnInit() override;
  // The tint is baked into the copied vertices, and the copy never fills by
  // itself: a new alpha (a fade) copies the source's buffer again.
  void set_alpha(float a) override;

  // A copy of `widget` and of its widget children under `parent`; none without a
  // widget, a parent, or for a parent inside the widget's own tree (logged).
  static engine::Ref<NUICopy> Copy(toolkit::Widget* widget, engine::GameObject* parent);
  static void Register(lua_State* L);

 protected:
  void OnDestroy() override;
  void OnCopyFill(toolkit::Widget* w, toolkit::UIGeometry* g, int32_t vertex, int32_t index);
  CopySource mLink;
};

class NUIClone final : public NUICopy {
  ENGINE_OBJECT(NUIClone, NUICopy)

 public:
  toolkit::Widget* Widget() const { return copy(); }
  // Also takes the source's colour, once.
  void set_Widget(toolkit::Widget* w);
};

class NUIMultiCopy final : public NUIMultiWidget {
  ENGINE_OBJECT(NUIMultiCopy, NUIMultiWidget)

 public:
  NUIMultiCopy();

  bool mFollowRotation = false;
  bool mFollowScale = false;

  toolkit::Widget* copy() const { return mLink.get(); }
  void set_copy(toolkit::Widget* w);
  bool followRotation() const { return mFollowRotation; }
  void set_followRotation(bool on) { mFollowRotation = on; }
  bool followScale() const { return mFollowScale; }
  void set_followScale(bool on) { mFollowScale = on; }
  static engine::Vector3 ScaleR(engine::Vector3 a, engine::Vector3 b);

  engine::Ref<engine::Material> material() const override { return mLink.material(); }
  engine::Ref<engine::Texture> mainTexture() const override { return mLink.mainTexture(); }
  engine::Ref<engine::Shader> shader() const override { return mLink.shader(); }
  void OnInit() override;
  void UpdateRichParam(toolkit::UIGeometry& g) override { (void)g; }

 protected:
  void OnDestroy() override;

 private:
  void OnCopyFill(toolkit::Widget* w, toolkit::UIGeometry* g, int32_t vertex, int32_t index);
  CopySource mLink;
  int64_t loggedSize_ = -1;
};

}  // namespace orlith
