/*
 * Decides whether a rich widget's new texture, material or shader can go in place or needs a new
 * batch. The setters return Same for an equal value, store a new one, then try the in-place
 * routes. Nothing here re-batches, so the caller must act on a Rebatch result.
 */
#include "widgets/effects/texture_look.h"

#include <string>

#include "platform/toolkit/draw_call.h"

namespace orlith::texture_look {

using engine::Ref;

toolkit::DrawCall* OwnDrawCall(const toolkit::Widget& w) {
  toolkit::DrawCall* dc = w.drawCall();
  return dc && dc->widgetCount == 1 && !w.mMat.Live() ? dc : nullptr;
}

bool AddToPacker(toolkit::RichWidget& w, bool hasTexture) {
  toolkit::RichServices* s = toolkit::richServices();
  if (!w.packable() || !s || !hasTexture) return false;
  s->AddToPacker(w);
  return true;
}

Change SetTexture(toolkit::RichWidget& w, Ref<engine::Texture>& field, Ref<engine::Texture> t) {
  if (t == field) return Change::Same;
  field = std::move(t);
  if (AddToPacker(w, field.Live())) return Change::InPlace;
  // Written into the batching look too, so a later rebuild keeps it.
  if (OwnDrawCall(w) && w.SetLookInPlace()) return Change::InPlace;
  return Change::Rebatch;
}

Change SetMaterial(toolkit::RichWidget& w, Ref<engine::Shader>& shader, bool hasTexture, Ref<engine::Material> m) {
  if (m == w.mMat) return Change::Same;
  w.mMat = std::move(m);
  if (w.mMat.Live()) shader = {};
  // hasTexture is false here, so true is passed to get past the packer's texture test.
  if (!hasTexture && AddToPacker(w, true)) return Change::InPlace;
  return Change::Rebatch;
}

Change SetShader(toolkit::RichWidget& w, Ref<engine::Shader>& field, Ref<engine::Shader> s) {
  if (s == field) return Change::Same;
  field = std::move(s);
  // OwnDrawCall gives null while a material is live, so clearing it here is what lets a live
  // shader go in place.
  if (field.Live()) w.mMat = {};
  if (OwnDrawCall(w) && w.SetLookInPlace()) return Change::InPlace;
  w.mMat = {};
  return Change::Rebatch;
}

bool PremultipliedShader(const toolkit::RichWidget& w) {
  const Ref<engine::Material> m = w.material();
  return m.Live() && m->premultipliedShader();
}

}  // namespace orlith::texture_look
