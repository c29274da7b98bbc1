/*
 * Decides which material, texture and shader parameters a rich widget draws with. Setters ignore
 * equal values; a real change either refills the geometry or rebatches the widget, depending on
 * where the value is used. Being packed depends on both the page index and drawing with a shared
 * material, and it selects the main texture and the texture slot together. The services pointer is
 * shared by all rich widgets and read at each use.
 */
#include "platform/toolkit/rich_widget.h"

#include <cmath>

#include "platform/engine/not_implemented.h"

#include "platform/toolkit/panel.h"

namespace engine::rich {
ENGINE_DEFINE_ENUM(UVWrap, "Toolkit.UVWrapMode", "Toolkit", {"None", UVWrap::None}, {"Repeat", UVWrap::Repeat},
                   {"Clamp", UVWrap::Clamp}, {"Mirror", UVWrap::Mirror}, {"MirrorOnce", UVWrap::MirrorOnce})
}  // namespace engine::rich

namespace toolkit {

using engine::Ref;

ENGINE_DEFINE_ABSTRACT_TYPE(RichWidget, "Toolkit.RichWidget", "Toolkit")

// What scripts reach on every rich widget (uvRepeat stays native). The material
// and main texture are the widget's own properties, which these classes override.
ENGINE_REFLECT(RichWidget) {
  r.Property("addtive", &RichWidget::addtive, &RichWidget::set_addtive);
  r.Property("uvWrapMode", &RichWidget::uvWrapMode, &RichWidget::set_uvWrapMode);
  r.Property("gray", &RichWidget::gray, &RichWidget::set_gray);
  r.Property("round", &RichWidget::round, &RichWidget::set_round);
  r.Property("packable", &RichWidget::packable, &RichWidget::set_packable);
  r.Property("texture", &RichWidget::texture, &RichWidget::set_texture);
  r.Property("hasPacked", &RichWidget::hasPacked);
  r.Property("isDefaultMaterial", &RichWidget::isDefaultMaterial);
}

namespace {
RichServices*& Services() { return detail::installedRichServices; }
}  // namespace

// Existing widgets are not visited: a packable one registers at its next enable, or when packable
// is switched on.
void InstallRichServices(RichServices* services) { Services() = services; }

void RichWidget::set_addtive(bool on) {
  if (on == mAddtive) return;
  mAddtive = on;
  // An explicit material wins over the additive one in material(), so the flag is just kept until
  // that material is gone.
  if (mMat.Live()) return;
  Rebatch();
}

void RichWidget::set_uvWrapMode(UVWrapMode mode) {
  if (mode == mUVWrapMode) return;
  mUVWrapMode = mode;
  MarkAsChanged();
}

void RichWidget::set_gray(float g) {
  // Clamping comes before the comparison, so setting 1.5 on a widget already at 1 causes no
  // refill.
  g = engine::Mathf::Clamp01(g);
  if (g == mGray) return;
  mGray = g;
  MarkAsChanged();
}

void RichWidget::set_round(float r) {
  if (r == mRound) return;
  mRound = r;
  MarkAsChanged();
}

void RichWidget::set_packable(bool on) {
  if (on == mPackable) return;
  mPackable = on;
  // Without services just the flag is stored, and OnEnable does the registering later.
  if (RichServices* s = Services()) {
    if (on) {
      s->AddToPacker(*this);
    } else {
      s->RemoveFromPacker(*this);
    }
  }
}

void RichWidget::set_texture(Ref<engine::Texture>) { throw engine::NotImplementedError(); }

namespace {
// Element by element, NaN equal to NaN: a packer repeating a NaN matrix is no change.
bool SameMatrix(const PackMatrix& a, const PackMatrix& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  }
  return true;
}
}  // namespace

void RichWidget::OnPackTexture(int32_t texId, const PackMatrix& m2d) {
  if (texId == mPackTexID && SameMatrix(m2d, mPackMatrix)) return;
  // Page and matrix are stored before the notification because mainTexture and UpdateRichParam
  // read them from the members.
  mPackTexID = texId;
  mPackMatrix = m2d;
  OnPackChanged();
}

void RichWidget::OnPackChanged() { Rebatch(); }

Ref<engine::Material> RichWidget::material() const {
  if (mMat.Live()) return mMat;
  if (mAddtive) {
    if (RichServices* s = Services()) return s->additiveMaterial();
  }
  return {};
}

Ref<engine::Material> RichWidget::drawMaterial() const {
  if (Ref<engine::Material> m = material()) return m;
  RichServices* s = Services();
  if (!s) return {};
  Ref<engine::Shader> sh = shader();
  // A custom shader yields no material here, so the widget is not drawn with the shared default by
  // mistake.
  return !sh.Live() || sh == s->defaultShader() ? s->defaultMaterial() : Ref<engine::Material>();
}

bool RichWidget::isDefaultMaterial() const {
  RichServices* s = Services();
  if (!s) return false;  // neutral: never counts as packed
  // The additive material is one of the shared ones, so an additive widget can still count as
  // packed.
  if (Ref<engine::Material> m = material()) return s->IsDefaultMaterial(m.Get());
  Ref<engine::Shader> sh = shader();
  return !sh.Live() || sh == s->defaultShader();
}

Ref<engine::Texture> RichWidget::mainTexture() const {
  // Services exist here: hasPacked needs isDefaultMaterial, which is false without them.
  if (hasPacked()) return Services()->firstPackTexture();
  if (Ref<engine::Texture> t = texture()) return t;
  return Widget::mainTexture();
}

void RichWidget::UpdateRichParam(UIGeometry& g) {
  const bool packed = hasPacked();
  // Slot 0 means the widget's own texture, so pages shift by one: page 0 uses slot 1 and page 3
  // slot 4, while page 4 fails hasPacked and falls back to 0.
  const int32_t texID = packed ? mPackTexID + 1 : 0;
  Panel* p = panel();
  if (!Services() || !p || !p->generateUV2()) {
    g.SetRichParam(texID, mGray);
    return;
  }
  engine::Rect uv = GetUVRegion();
  // A packed widget samples the pack texture, so its uv region must move into the same space.
  if (packed) uv = Services()->MultiplyRect(mPackMatrix, uv);
  g.SetRichParam(texID, mGray, mRound, uv, static_cast<int32_t>(mUVWrapMode));
}

void RichWidget::OnEnable() {
  Widget::OnEnable();
  // Joins the packer only with a live texture, as there is nothing to pack otherwise.
  if (RichServices* s = Services(); s && mPackable && texture().Live()) s->AddToPacker(*this);
}

void RichWidget::OnDisable() {
  Widget::OnDisable();
  // Does not test the texture, so a widget whose texture has died still leaves. RemoveFromPacker
  // must therefore accept a widget that was never added.
  if (RichServices* s = Services(); s && mPackable) s->RemoveFromPacker(*this);
}

}  // namespace toolkit
