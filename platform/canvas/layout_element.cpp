/*
 * Holds the layout settings of one element and asks for a new layout when one of them changes. The
 * setters compare first, store the value and then call SetDirty, which passes the element's
 * RectTransform to LayoutRebuilder.
 */
#include "platform/canvas/layout_element.h"

#include "platform/canvas/layout_rebuilder.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/reflection.h"

namespace canvas {

ENGINE_DEFINE_TYPE(LayoutElement, "Engine.UI.LayoutElement", "Engine.UIModule")

ENGINE_REFLECT(LayoutElement) {
  using engine::Visibility;
  // Fields bind to the members directly; the properties below use the setters and so also mark the
  // layout.
  r.Field("m_IgnoreLayout", &LayoutElement::ignoreLayout_, Visibility::Private);
  r.Field("m_MinWidth", &LayoutElement::minWidth_, Visibility::Private);
  r.Field("m_MinHeight", &LayoutElement::minHeight_, Visibility::Private);
  r.Field("m_PreferredWidth", &LayoutElement::preferredWidth_, Visibility::Private);
  r.Field("m_PreferredHeight", &LayoutElement::preferredHeight_, Visibility::Private);
  r.Field("m_FlexibleWidth", &LayoutElement::flexibleWidth_, Visibility::Private);
  r.Field("m_FlexibleHeight", &LayoutElement::flexibleHeight_, Visibility::Private);
  r.Field("m_LayoutPriority", &LayoutElement::layoutPriority_, Visibility::Private);
  r.Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::set_ignoreLayout);
  r.Property("minWidth", &LayoutElement::minWidth, &LayoutElement::set_minWidth);
  r.Property("minHeight", &LayoutElement::minHeight, &LayoutElement::set_minHeight);
  r.Property("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::set_preferredWidth);
  r.Property("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::set_preferredHeight);
  r.Property("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::set_flexibleWidth);
  r.Property("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::set_flexibleHeight);
  r.Property("layoutPriority", &LayoutElement::layoutPriority, &LayoutElement::set_layoutPriority);
}

void LayoutElement::set_ignoreLayout(bool ignore) {
  if (ignoreLayout_ == ignore) return;
  ignoreLayout_ = ignore;
  SetDirty();
}

void LayoutElement::set_layoutPriority(int32_t p) {
  if (layoutPriority_ == p) return;
  layoutPriority_ = p;
  SetDirty();
}

// Shared by float settings. The exact comparison keeps repeated assignment of the same value, say
// every frame, from asking for a rebuild each time.
void LayoutElement::Set(float& field, float v) {
  if (field == v) return;
  field = v;
  SetDirty();
}

// Call it after the member is stored, so that a rebuild reads the new value. When the transform is
// not a RectTransform the cast gives null and nothing is marked.
void LayoutElement::SetDirty() {
  if (auto* rt = engine::Cast<RectTransform>(transform())) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

}  // namespace canvas
