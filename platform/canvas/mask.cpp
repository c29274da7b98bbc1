/*
 * Answers, from the current state of the object at each call, whether a mask applies, whether a
 * raycast may pass it and whether a graphic accepts being clipped. No result is stored, so adding
 * or removing a graphic takes effect at the next call.
 */
#include "platform/canvas/mask.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace canvas {

ENGINE_DEFINE_TYPE(Mask, "Engine.UI.Mask", "Engine.UIModule")
ENGINE_DEFINE_ABSTRACT_TYPE(MaskableGraphic, "Engine.UI.MaskableGraphic", "Engine.UIModule")

ENGINE_REFLECT(Mask) {
  using engine::Visibility;
  r.Field("m_ShowMaskGraphic", &Mask::showMaskGraphic_, Visibility::Private);
  r.Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::set_showMaskGraphic);
  r.Method("MaskEnabled", &Mask::MaskEnabled);
}

ENGINE_REFLECT(MaskableGraphic) {
  using engine::Visibility;
  r.Field("m_Maskable", &MaskableGraphic::maskable_, Visibility::Private);
  r.Property("maskable", &MaskableGraphic::maskable, &MaskableGraphic::set_maskable);
}

Graphic* Mask::graphic() const { return gameObject()->GetComponent<Graphic>().Get(); }

RectTransform* Mask::rectTransform() const { return engine::Cast<RectTransform>(transform()); }

bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }

// A disabled mask lets the ray through, as does one without a RectTransform. The test uses the
// rectangle alone, not the shape of the graphic.
bool Mask::IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) {
  if (!isActiveAndEnabled()) return true;
  const RectTransform* rt = rectTransform();
  return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

bool IsMaskable(const engine::Component& renderer) {
  auto g = renderer.gameObject()->GetComponent<MaskableGraphic>();
  // An object without a MaskableGraphic has no way to opt out, so it counts as maskable.
  return !g.Live() || g->maskable();
}

}  // namespace canvas
