/*
 * Draws one textured quad whose texture coordinates are uvRect, and marks the vertices or the
 * material dirty when a property really changes. The same quad is offered in two ways: as a mesh
 * from OnPopulateMesh and as bare coordinates from PopulatesRectQuad, so the two must stay in
 * agreement.
 */
#include "platform/canvas/raw_image.h"

#include <typeinfo>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/reflection.h"

namespace canvas {

ENGINE_DEFINE_TYPE(RawImage, "Engine.UI.RawImage", "Engine.UIModule")

ENGINE_REFLECT(RawImage) {
  using engine::Visibility;
  r.Field("m_Texture", &RawImage::texture_, Visibility::Private);
  r.Field("m_UVRect", &RawImage::uvRect_, Visibility::Private);
  r.Property("texture", &RawImage::texture, &RawImage::set_texture);
  r.Property("uvRect", &RawImage::uvRect, &RawImage::set_uvRect);
  r.Method("SetNativeSize", &RawImage::SetNativeSize);
}

void RawImage::set_texture(engine::Ref<engine::Texture> texture) {
  if (texture_ == texture) return;
  texture_ = std::move(texture);
  SetVerticesDirty();
  SetMaterialDirty();
}

void RawImage::set_uvRect(engine::Rect r) {
  if (uvRect_ == r) return;
  uvRect_ = r;
  // uvRect is part of what PopulatesRectQuad hands out, so a quad kept from before no longer fits.
  ForgetRectQuad();
  SetVerticesDirty();
}

engine::Ref<engine::Texture> RawImage::mainTexture() const {
  if (texture_.Live()) return texture_;
  engine::Ref<engine::Material> m = material();
  if (m.Live() && m->mainTexture().Live()) return m->mainTexture();
  return Graphic::mainTexture();
}

void RawImage::SetNativeSize() {
  engine::Ref<engine::Texture> t = mainTexture();
  RectTransform* rt = rectTransform();
  if (!t.Live() || !rt) return;
  // Joining the anchors makes their span 0, so sizeDelta is the size itself. A 256 by 128 texture
  // with a uvRect 0.5 wide and 1 high gives 128 by 128.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({static_cast<float>(t->width()) * uvRect_.width, static_cast<float>(t->height()) * uvRect_.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  engine::Rect r = GetPixelAdjustedRect();
  engine::Rect uv = uvRect_;
  engine::Color32 c = color32();
  vh.Clear();
  vh.AddRectQuad(r, uv, c);
}

bool RawImage::PopulatesRectQuad(RectQuad& quad) const {
  // A derived class may override OnPopulateMesh and draw something else, so only the exact class
  // promises a plain quad.
  if (typeid(*this) != typeid(RawImage)) return false;
  quad.uv = uvRect_;
  return true;
}

void RawImage::ReleaseHeld() {
  texture_ = {};
  Graphic::ReleaseHeld();
}

}  // namespace canvas
