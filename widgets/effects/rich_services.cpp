/*
 * Answers the toolkit's service calls by passing packer requests to PackTexture and material or
 * shader requests to RichGraphic. Adding a widget makes its holder on demand; the packer works
 * through that holder, and its texture id and matrix travel back to the widget with the matrix
 * converted to nine floats. The service object itself has no state: what lasts per widget is the
 * holder kept in the widget.
 */
#include "widgets/effects/rich_services.h"

#include <algorithm>

#include "assets/packing/pack_texture.h"
#include "ui/graphics/rich_graphic.h"

namespace orlith {

using engine::Ref;

namespace {

class Holder final : public toolkit::RichWidget::PackHolder, public IPackable {
 public:
  explicit Holder(toolkit::RichWidget* w) : widget_(w) {}
  bool packable() const override { return widget_->packable(); }
  engine::Texture* texture() const override { return widget_->texture().Get(); }
  void OnPackTexture(int32_t texId, const Matrix2D& m2d) override {
    widget_->OnPackTexture(texId, RichWidgetServices::ToPackMatrix(m2d));
  }
  engine::Object* PackableObject() override { return widget_; }

 private:
  toolkit::RichWidget* widget_;  // owns this holder
};

// The widget's holder, made on first need.
IPackable* HolderOf(toolkit::RichWidget& w) {
  if (!w.packHolder()) w.set_packHolder(std::make_unique<Holder>(&w));
  // The downcast holds as long as this function is what fills the widget's holder slot; another
  // PackHolder type stored there would make it undefined behaviour.
  return static_cast<Holder*>(w.packHolder());
}

}  // namespace

void RichWidgetServices::Install() {
  // Static storage keeps the pointer given to the toolkit valid after this call returns.
  static RichWidgetServices services;
  toolkit::InstallRichServices(&services);
}

bool RichWidgetServices::AddToPacker(toolkit::RichWidget& w) { return PackTexture::Add(HolderOf(w)); }

void RichWidgetServices::RemoveFromPacker(toolkit::RichWidget& w) {
  // A widget never added has no holder and nothing registered.
  if (w.packHolder()) PackTexture::Remove(HolderOf(w));
}

Ref<engine::Texture> RichWidgetServices::firstPackTexture() { return Ref<engine::Texture>(PackTexture::FirstTexture()); }

Ref<engine::Material> RichWidgetServices::defaultMaterial() { return RichGraphic::defaultGraphicMaterial(); }

Ref<engine::Material> RichWidgetServices::additiveMaterial() { return RichGraphic::addtiveGraphicMaterial(); }

bool RichWidgetServices::IsDefaultMaterial(const engine::Material* m) { return RichGraphic::IsDefaultMaterial(m); }

Ref<engine::Shader> RichWidgetServices::defaultShader() {
  Ref<engine::Material> m = RichGraphic::defaultGraphicMaterial();
  return m ? m->shader() : Ref<engine::Shader>();
}

engine::Rect RichWidgetServices::MultiplyRect(const toolkit::PackMatrix& m, engine::Rect r) {
  const Matrix2D mat = ToMatrix2D(m);
  // All four corners are needed because a turn can swap which one is lowest. A map of (x, y) to
  // (-y, x) takes the rectangle (0, 0, 2, 1) to the box (-1, 0, 1, 2).
  const engine::Vector2 corners[] = {mat.MultiplyPoint2x3(r.x, r.y), mat.MultiplyPoint2x3(r.x + r.width, r.y),
                                     mat.MultiplyPoint2x3(r.x, r.y + r.height),
                                     mat.MultiplyPoint2x3(r.x + r.width, r.y + r.height)};
  engine::Vector2 lo = corners[0], hi = corners[0];
  for (const engine::Vector2& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Matrix2D RichWidgetServices::ToMatrix2D(const toolkit::PackMatrix& m) {
  Matrix2D out;
  // Row by row; ToPackMatrix must keep the same order, or a round trip would change the matrix.
  out.m00 = m[0], out.m01 = m[1], out.m02 = m[2];
  out.m10 = m[3], out.m11 = m[4], out.m12 = m[5];
  out.m20 = m[6], out.m21 = m[7], out.m22 = m[8];
  return out;
}

toolkit::PackMatrix RichWidgetServices::ToPackMatrix(const Matrix2D& m) {
  return {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
}

}  // namespace orlith
