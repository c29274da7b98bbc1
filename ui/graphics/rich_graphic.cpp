/*
 * Draws canvas graphics whose texture may sit on a shared pack page, using two materials common to
 * them. The setters for look and OnPackTexture store a value and mark vertices or material dirty;
 * UpdateGeometry and UpdateMaterial later turn that state into a mesh and renderer settings.
 * hasPacked ties the two together: it decides whether the vertices carry a page number and whether
 * the renderer gets a texture of its own. Page changes reach the materials through one listener,
 * installed when a default material is first asked for.
 */
#include "ui/graphics/rich_graphic.h"

#include <cmath>
#include <stdexcept>

#include "assets/packing/pack_texture.h"
#include "platform/canvas/canvas.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/reflection.h"
#include "ui/graphics/rich_vertex_draw.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_ENUM(UVWrapMode, "Orlith.UVWrapMode", "Orlith.UI", {"None", UVWrapMode::None},
                   {"Repeat", UVWrapMode::Repeat}, {"Clamp", UVWrapMode::Clamp}, {"Mirror", UVWrapMode::Mirror},
                   {"MirrorOnce", UVWrapMode::MirrorOnce});
ENGINE_DEFINE_ENUM(UIFlip, "Orlith.UIFlip", "Orlith.UI", {"Nothing", UIFlip::Nothing}, {"Left", UIFlip::Left},
                   {"Right", UIFlip::Right}, {"Horizontally", UIFlip::Horizontally},
                   {"Vertically", UIFlip::Vertically}, {"Both", UIFlip::Both});

ENGINE_DEFINE_ABSTRACT_TYPE(RichGraphic, "Orlith.RichGraphic", "Orlith.UI")

ENGINE_REFLECT(RichGraphic) {
  using engine::Visibility;
  // The fields bind the stored members themselves; the properties below go through the setters,
  // which mark what has to be rebuilt.
  r.Field("mAddtive", &RichGraphic::mAddtive, Visibility::Private);
  r.Field("mUVWrapMode", &RichGraphic::mUVWrapMode, Visibility::Private);
  r.Field("mGray", &RichGraphic::mGray, Visibility::Private);
  r.Field("mRound", &RichGraphic::mRound, Visibility::Private);
  r.Field("mPackable", &RichGraphic::mPackable, Visibility::Private);
  r.Property("addtive", &RichGraphic::addtive, &RichGraphic::set_addtive);
  r.Property("uvWrapMode", &RichGraphic::uvWrapMode, &RichGraphic::set_uvWrapMode);
  r.Property("uvRepeat", &RichGraphic::uvRepeat, &RichGraphic::set_uvRepeat);
  r.Property("gray", &RichGraphic::gray, &RichGraphic::set_gray);
  r.Property("round", &RichGraphic::round, &RichGraphic::set_round);
  r.Property("packable", &RichGraphic::packable, &RichGraphic::set_packable);
  r.Property("hasPacked", &RichGraphic::hasPacked);
}

// Fills out in DrawRect's corner order: lower left, upper left, upper right, lower right. Left and
// Right are quarter turns, not mirrors: with Left the lower left corner takes (uMax, vMin) and the
// upper left takes (uMin, vMin). Any value without a case gives the unflipped corners.
void FlipCorners(UIFlip flip, float uMin, float vMin, float uMax, float vMax, engine::Vector2 (&out)[4]) {
  const engine::Vector2 ll{uMin, vMin}, lh{uMin, vMax}, hh{uMax, vMax}, hl{uMax, vMin};
  switch (flip) {
    case UIFlip::Left: out[0] = hl, out[1] = ll, out[2] = lh, out[3] = hh; break;
    case UIFlip::Right: out[0] = lh, out[1] = hh, out[2] = hl, out[3] = ll; break;
    case UIFlip::Horizontally: out[0] = hl, out[1] = hh, out[2] = lh, out[3] = ll; break;
    case UIFlip::Vertically: out[0] = lh, out[1] = ll, out[2] = hl, out[3] = hh; break;
    case UIFlip::Both: out[0] = hh, out[1] = hl, out[2] = ll, out[3] = lh; break;
    default: out[0] = ll, out[1] = lh, out[2] = hh, out[3] = hl; break;
  }
}

namespace {

struct Shared {
  Ref<engine::Material> normal, additive;
  int32_t listener = 0;
};
Shared& Materials() {
  static Shared shared;
  return shared;
}

const int32_t* SidPackTex() {
  static const int32_t ids[RichGraphic::kPackSlots] = {
      engine::Shader::PropertyToID("_PackTex1"), engine::Shader::PropertyToID("_PackTex2"),
      engine::Shader::PropertyToID("_PackTex3"), engine::Shader::PropertyToID("_PackTex4")};
  return ids;
}

// The class listens to the packer from its first use on.
void Listen() {
  Shared& s = Materials();
  if (s.listener == 0) s.listener = PackTexture::AddPageListener(&RichGraphic::OnPackTextureChanged);
}

}  // namespace

RichVertexHelper& RichGraphic::vertexHelper() {
  // One buffer is shared by the rich graphics, so its content counts only during the rebuild that
  // fills it.
  static RichVertexHelper vh;
  return vh;
}

Ref<engine::Material> RichGraphic::defaultGraphicMaterial() {
  Listen();
  Shared& s = Materials();
  if (!s.normal.Live()) {
    s.normal = engine::Material::Create(engine::Shader::Find(engine::Shader::kUIRichName));
    // Page changes are ignored while no normal material lives, so a new one fetches the current
    // pages here.
    OnPackTextureChanged(false);
  }
  return s.normal;
}

Ref<engine::Material> RichGraphic::addtiveGraphicMaterial() {
  Shared& s = Materials();
  if (!s.additive.Live()) {
    Ref<engine::Material> normal = defaultGraphicMaterial();
    s.additive = engine::Material::Create(normal.Get());
    s.additive->SetInt("_SrcBlend", 5);
    s.additive->SetInt("_DstBlend", 1);
  }
  return s.additive;
}

bool RichGraphic::IsDefaultMaterial(const engine::Material* material) {
  const Shared& s = Materials();
  // The null test is needed because a slot whose material is not made yet is also null, and a
  // missing material would match it.
  return material && (material == s.normal.Raw() || material == s.additive.Raw());
}

void RichGraphic::OnPackTextureChanged(bool) {
  Shared& s = Materials();
  if (!s.normal.Live()) return;  // it takes the pages when it is made
  const int32_t* ids = SidPackTex();
  for (int32_t i = 0; i < kPackSlots; ++i) {
    Ref<engine::Texture> page(PackTexture::GetTexture(i));
    if (s.normal->GetTexture(ids[i]) == page) continue;
    s.normal->SetTexture(ids[i], page);
    if (s.additive.Live()) s.additive->SetTexture(ids[i], page);
  }
}

void RichGraphic::ResetForTests() {
  Shared& s = Materials();
  // Removed before its id is lost; the next Listen would otherwise register a second listener.
  if (s.listener != 0) PackTexture::RemovePageListener(s.listener);
  s = Shared();
}

void RichGraphic::set_addtive(bool value) {
  if (mAddtive == value) return;
  mAddtive = value;
  SetMaterialDirty();
}

void RichGraphic::set_uvWrapMode(UVWrapMode value) {
  if (mUVWrapMode == value) return;
  mUVWrapMode = value;
  SetVerticesDirty();
}

// False selects Clamp, not None, whatever mode was set before.
void RichGraphic::set_uvRepeat(bool value) { set_uvWrapMode(value ? UVWrapMode::Repeat : UVWrapMode::Clamp); }

void RichGraphic::set_gray(float value) {
  // Clamped before the comparison, so 1.5 after 1 marks nothing dirty.
  value = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN falls to 0
  if (mGray == value) return;
  mGray = value;
  SetVerticesDirty();
}

void RichGraphic::set_round(float value) {
  if (mRound == value) return;
  mRound = value;
  SetVerticesDirty();
}

void RichGraphic::set_packable(bool value) {
  if (mPackable == value) return;
  mPackable = value;
  if (value) {
    PackTexture::Add(this);
  } else {
    PackTexture::Remove(this);
  }
}

void RichGraphic::set_texture(Ref<engine::Texture>) { throw engine::NotImplementedError(); }

void RichGraphic::OnPackTexture(int32_t texId, const Matrix2D& m2d) {
  // Page and matrix go into the vertices, and gaining or losing a page also changes the texture
  // the renderer gets, so a change marks both.
  if (texId == mPackTexID && m2d == mPackMatrix) return;
  mPackTexID = texId;
  mPackMatrix = m2d;
  SetVerticesDirty();
  SetMaterialDirty();
}

bool RichGraphic::hasPacked() const {
  // The pages are set on the two shared materials, so a graphic with another material draws its
  // own texture even while it holds a slot. A negative id is no slot.
  return mPackTexID >= 0 && mPackTexID < kPackSlots && IsDefaultMaterial(material().Get());
}

Ref<engine::Material> RichGraphic::defaultMaterial() const {
  return mAddtive ? addtiveGraphicMaterial() : defaultGraphicMaterial();
}

engine::Texture* RichGraphic::drawnTexture() const {
  if (hasPacked()) return PackTexture::FirstTexture();
  engine::Texture* t = texture();
  return t && !t->destroyed() ? t : nullptr;
}

Ref<engine::Texture> RichGraphic::mainTexture() const {
  if (engine::Texture* t = drawnTexture()) return Ref<engine::Texture>(t);
  return defaultWhiteTexture();
}

void RichGraphic::StoreTexture(Ref<engine::Texture>& field, Ref<engine::Texture> value) {
  if (field.Raw() == value.Raw()) return;
  field = std::move(value);
  // The field is written before Add, so the packer finds the new texture. When Add accepts,
  // nothing is marked here; OnPackTexture marks the graphic once its page or matrix changes.
  if (mPackable && PackTexture::Add(this)) return;
  SetVerticesDirty();
  SetMaterialDirty();
}

// The page number is stored plus one, so 0 means unpacked and slot 0 is sent as 1, matching
// _PackTex1. Rounding, uv region and wrap mode are sent only when the canvas has the TexCoord1
// channel; for a packed graphic the region is first mapped into page coordinates.
void RichGraphic::StampParameters(RichVertexHelper& vh) const {
  const bool packed = hasPacked();
  const canvas::Canvas* c = canvas();
  const bool longForm = c && c->HasShaderChannel(canvas::AdditionalCanvasShaderChannels::TexCoord1);
  if (longForm) {
    const engine::Rect region = packed ? mPackMatrix.MultiplyRect(GetUVRegion()) : GetUVRegion();
    vh.SetRichParam(packed ? mPackTexID + 1 : 0, mGray, mRound, region, static_cast<int32_t>(mUVWrapMode));
  } else {
    vh.SetRichParam(packed ? mPackTexID + 1 : 0, mGray);
  }
}

void RichGraphic::UpdateGeometry() {
  RebuildGeometry(vertexHelper(), [this](canvas::VertexHelper&) {
    // The helper is fetched again for its type: passing on the callback's own argument would pick
    // the OnPopulateMesh overload that throws. The stamp comes before the vertices that are to
    // carry it.
    RichVertexHelper& vh = vertexHelper();
    StampParameters(vh);
    OnPopulateMesh(vh);
  });
}

void RichGraphic::UpdateMaterial() {
  if (!isActiveAndEnabled()) return;
  canvas::CanvasRenderer* renderer = canvasRenderer();
  renderer->set_materialCount(1);
  renderer->SetMaterial(materialForRendering(), 0);
  // Packed, the shader samples the pages through the material.
  renderer->SetTexture(hasPacked() ? Ref<engine::Texture>() : mainTexture());
}

void RichGraphic::OnPopulateMesh(canvas::VertexHelper&) {
  throw std::logic_error("please use OnPopulateMesh(RichVertexHelper vh) in rich graphic");
}

void RichGraphic::OnPopulateMesh(RichVertexHelper& vh) {
  const engine::Rect r = GetPixelAdjustedRect();
  // The shared buffer may still hold the mesh of another graphic.
  vh.Clear();
  RichVertexDraw::DrawRect(vh, {r.xMin(), r.yMin(), r.xMin() + r.width, r.yMin() + r.height}, {0, 0, 1, 1},
                           color32());
}

void RichGraphic::OnEnable() {
  MaskableGraphic::OnEnable();
  if (mPackable && texture()) PackTexture::Add(this);
}

void RichGraphic::OnDisable() {
  MaskableGraphic::OnDisable();
  // A disabled graphic leaves the packer; OnEnable adds it again if it has a texture.
  if (mPackable) PackTexture::Remove(this);
}

}  // namespace orlith
