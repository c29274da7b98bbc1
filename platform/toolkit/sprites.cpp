/*
 * Gives BasicSprite's drawing its texture, uv rects, border and natural size from three sources:
 * an atlas record, an engine sprite or a plain texture. In Sprite, LookUpRecord keeps a copy of
 * the record and raises recordGen_ whenever it searches afresh; the kept uv rect, drawn rect and
 * quad compare that count to learn that they are stale. Setters call Rebatch where the texture or
 * material may change and MarkAsChanged where only the geometry does.
 */
#include "platform/toolkit/sprites.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "platform/engine/reflection.h"

namespace toolkit {

using engine::Rect;
using engine::Ref;
using engine::Vector4;

ENGINE_DEFINE_TYPE(Sprite, "Toolkit.Sprite", "Toolkit")
ENGINE_DEFINE_TYPE(Sprite2D, "Toolkit.Sprite2D", "Toolkit")
ENGINE_DEFINE_TYPE(TextureWidget, "Toolkit.TextureWidget", "Toolkit")

ENGINE_REFLECT(Sprite) {
  r.Property("atlas", &Sprite::atlas, &Sprite::set_atlas).Copied();
  r.Property("spriteName", &Sprite::spriteName, &Sprite::set_spriteName).Copied();
  r.Field("mAtlas", &Sprite::mAtlas, kLinkField);
}

ENGINE_REFLECT(Sprite2D) { r.Field("mSprite", &Sprite2D::mSprite, kLinkField); }

ENGINE_REFLECT(TextureWidget) {
  r.Property("texture", &TextureWidget::texture, &TextureWidget::set_texture).Copied();
  r.Property("uvRect", &TextureWidget::uvRect, &TextureWidget::set_uvRect).Copied();
  r.Property("border", &TextureWidget::border, &TextureWidget::set_border).Copied();
  r.Field("mTexture", &TextureWidget::mTexture, kLinkField);
}

namespace {

// a == b; sprite names are short, compared here byte by byte rather than by a
// library call at every fill.
bool SameName(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16) return a == b;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

int32_t TextureWidth(const Ref<engine::Texture>& t) { return t.Live() ? t->width() : 0; }
int32_t TextureHeight(const Ref<engine::Texture>& t) { return t.Live() ? t->height() : 0; }

// The inner rect of `outer` (uvs) less a border in pixels of a w x h texture.
Rect Inset(Rect outer, Vector4 border, int32_t w, int32_t h) {
  // Without a texture size there is nothing to divide by, so the border is ignored. Border x, y,
  // z, w are left, bottom, right, top: an outer x of 0.25 and width of 0.5, a texture 100 pixels
  // wide and borders of 10 left and 5 right give x 0.35 and width 0.35.
  if (w <= 0 || h <= 0) return outer;
  const float l = border.x / static_cast<float>(w), b = border.y / static_cast<float>(h);
  const float r = border.z / static_cast<float>(w), t = border.w / static_cast<float>(h);
  return {outer.x + l, outer.y + b, outer.width - l - r, outer.height - b - t};
}

void RoundSize(Widget& w, float width, float height) {
  // RoundToInt: no undefined conversion for sizes beyond the int range.
  w.set_width(engine::Mathf::RoundToInt(width));
  w.set_height(engine::Mathf::RoundToInt(height));
}

}  // namespace

// ---- Sprite

void Sprite::set_atlas(Ref<Atlas> a) {
  if (a == mAtlas) return;
  mAtlas = std::move(a);
  filling_ = false;  // set during a fill (a post-fill callback): seen at once
  atlasVersion_ = mAtlas.Live() ? mAtlas->version() : 0;
  Rebatch();
}

void Sprite::set_spriteName(std::string name) {
  if (name == mSpriteName) return;
  mSpriteName = std::move(name);
  filling_ = false;
  MarkAsChanged();
}

void Sprite::OnFill(UIGeometry& g) {
  // Looked up once per fill; filling_ marks the kept pointer as current while BasicSprite::OnFill
  // runs.
  fillRecord_ = LookUpRecord();
  filling_ = true;
  // A destructor clears the flag, so a fill that throws doesn't leave an old record marked as
  // current.
  struct Done {
    bool& filling;
    ~Done() { filling = false; }
  } done{filling_};
  BasicSprite::OnFill(g);
}

void Sprite::Refill(UIGeometry& g) {
  // The short path writes one quad itself, so it serves this exact class only: a derived class may
  // override a step of the fill, and other types or a post-fill callback need the full one.
  if (typeid(*this) != typeid(Sprite) || type() != Type::Simple || hasPostFill()) {
    BasicSprite::Refill(g);
    return;
  }
  // What UpdateRichParam, the clear and OnFill's simple quad write, in their order.
  HandOverRichParam(g);
  // Looked up before the key is formed, since this call may raise recordGen_.
  const SpriteData* s = LookUpRecord();
  int32_t tw = 0, th = 0;
  AtlasTextureSize(tw, th);
  const engine::Transform* t = transform();
  // Keyed by the record only when there is one, as the drawn rect is.
  const uint64_t gen = s ? recordGen_ : ~0ull - 1, moves = t ? t->changeCount() : 0, round = alphaRound();
  KeptQuad& k = keptQuad_;
  // Whatever goes into the quad must show up in one of these keys, or the old quad would still be
  // drawn after it changes. The texture size is among them because the uvs are worked out from it.
  if (k.gen != gen || k.inputs != inputCount() || k.textureWidth != tw || k.textureHeight != th ||
      k.alphaRound != round || k.moves != moves) {
    k.v = KeptDrawnRect(s);
    k.c = drawingColor();
    k.uv = FlippedEdges(KeptOuterUV(s), flip());
    k.gen = gen;
    k.inputs = inputCount();
    k.textureWidth = tw;
    k.textureHeight = th;
    k.alphaRound = round;
    k.moves = moves;
  }
  g.SetQuad(k.v, k.uv, k.c);
}

const SpriteData* Sprite::LookUpRecord() const {
  if (!mAtlas.Live()) return nullptr;
  // The name is compared too: it may be written directly. The atlas is live, so
  // the kept handle names the same one exactly when it holds the same pointer.
  const uint64_t version = mAtlas->version();
  if (!recordKnown_ || recordAtlas_.Raw() != mAtlas.Raw() || recordVersion_ != version ||
      !SameName(record_.name, mSpriteName)) {
    const SpriteData* found = mAtlas->GetSprite(mSpriteName);
    recordFound_ = found != nullptr;
    if (found) {
      // A copy, so the returned pointer leads into this sprite and not into the atlas's storage;
      // the next fresh search overwrites it in place.
      record_ = *found;
    } else {
      // The missing name is remembered too, so the next call finds it equal and doesn't search
      // again until the name, atlas or version changes. The other fields keep older values, which
      // is why recordFound_ decides what is returned.
      record_.name = mSpriteName;
    }
    recordAtlas_ = mAtlas;
    recordVersion_ = version;
    recordKnown_ = true;
    ++recordGen_;
  }
  return recordFound_ ? &record_ : nullptr;
}

Ref<engine::Material> Sprite::material() const {
  if (mMat.Live()) return mMat;
  if (mAtlas.Live()) return mAtlas->spriteMaterial();
  return RichWidget::material();
}

Ref<engine::Texture> Sprite::texture() const {
  return mAtlas.Live() ? mAtlas->texture() : Ref<engine::Texture>();
}

Vector4 Sprite::border() const {
  const SpriteData* s = GetAtlasSprite();
  if (!s) return {};
  return {static_cast<float>(s->borderLeft), static_cast<float>(s->borderBottom), static_cast<float>(s->borderRight),
          static_cast<float>(s->borderTop)};
}

float Sprite::pixelSize() const { return mAtlas.Live() ? mAtlas->pixelSize() : 1.0f; }

Rect Sprite::outerUV() const { return KeptOuterUV(GetAtlasSprite()); }

Rect Sprite::KeptOuterUV(const SpriteData* s) const {
  if (!s) return {0, 0, 1, 1};
  int32_t tw = 0, th = 0;
  AtlasTextureSize(tw, th);
  KeptUV& k = keptUV_;
  // The key holds recordGen_ and not s itself, so s must be the record of the latest lookup.
  if (k.gen != recordGen_ || k.textureWidth != tw || k.textureHeight != th) {
    k.uv = PixelRectToUV(s->x, s->y, s->width, s->height, tw, th);
    k.gen = recordGen_;
    k.textureWidth = tw;
    k.textureHeight = th;
  }
  return k.uv;
}

Rect Sprite::innerUV() const {
  int32_t tw = 0, th = 0;
  AtlasTextureSize(tw, th);
  return Inset(outerUV(), border(), tw, th);
}

Vector4 Sprite::drawingDimensions() const { return KeptDrawnRect(GetAtlasSprite()); }

Vector4 Sprite::KeptDrawnRect(const SpriteData* s) const {
  // Keyed by the record only when there is one (no record: none of its paddings).
  const uint64_t gen = s ? recordGen_ : ~0ull - 1;
  KeptDims& k = keptDims_;
  const Vector4 region = drawRegion();
  uint64_t bits[2];
  // The four floats are compared as bits: a NaN then equals itself and doesn't force a new
  // calculation at each call, while 0 against -0 merely costs one more.
  std::memcpy(bits, &region, sizeof bits);
  if (k.gen != gen || k.width != width_ || k.height != height_ || k.pivot != pivot() || k.region[0] != bits[0] ||
      k.region[1] != bits[1]) {
    k.dims = DrawnRect(s);
    k.gen = gen;
    k.width = width_;
    k.height = height_;
    k.pivot = pivot();
    k.region[0] = bits[0];
    k.region[1] = bits[1];
  }
  return k.dims;
}

Vector4 Sprite::DrawnRect(const SpriteData* s) const {
  Vector4 v = pivotRect();
  if (!s || !s->hasPadding()) return ApplyDrawRegion(v, drawRegion());
  // In floats: record fields come from files and may be anything.
  const float fullW = static_cast<float>(s->paddingLeft) + static_cast<float>(s->width) + static_cast<float>(s->paddingRight);
  const float fullH = static_cast<float>(s->paddingBottom) + static_cast<float>(s->height) + static_cast<float>(s->paddingTop);
  // Negative paddings can cancel the width or height; the division below needs a size above zero,
  // so such a record is drawn as if unpadded.
  if (fullW <= 0 || fullH <= 0) return ApplyDrawRegion(v, drawRegion());
  // Local units per record pixel. Paddings of 10 on both sides of a width of 80 make 100; a widget
  // from -100 to 100 gives a scale of 2, and the drawn part runs from -80 to 80 before the draw
  // region is applied.
  const float sx = (v.z - v.x) / fullW, sy = (v.w - v.y) / fullH;
  return ApplyDrawRegion({v.x + static_cast<float>(s->paddingLeft) * sx, v.y + static_cast<float>(s->paddingBottom) * sy,
                          v.z - static_cast<float>(s->paddingRight) * sx, v.w - static_cast<float>(s->paddingTop) * sy},
                         drawRegion());
}

void Sprite::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  const SpriteData* s = GetAtlasSprite();
  // These types fill whatever size they are given, so they keep the one the base call left.
  if (!s || type() == Type::Sliced || type() == Type::Tiled || type() == Type::Advanced) return;
  const float ps = pixelSize();
  // Paddings count as part of the size: 2 + 60 + 2 pixels at a pixel size of 0.5 make 32.
  RoundSize(*this,
            (static_cast<float>(s->paddingLeft) + static_cast<float>(s->width) + static_cast<float>(s->paddingRight)) * ps,
            (static_cast<float>(s->paddingBottom) + static_cast<float>(s->height) + static_cast<float>(s->paddingTop)) * ps);
}

void Sprite::Update() {
  BasicSprite::Update();
  // The atlas changed (records or material): refill and batch anew.
  if (mAtlas.Live() && mAtlas->version() != atlasVersion_) {
    atlasVersion_ = mAtlas->version();
    Rebatch();
  }
}

// ---- Sprite2D

void Sprite2D::set_sprite2D(Ref<engine::Sprite> s) {
  if (s == mSprite) return;
  mSprite = std::move(s);
  Rebatch();
}

Ref<engine::Texture> Sprite2D::texture() const {
  return mSprite.Live() ? Ref<engine::Texture>(mSprite->texture()) : Ref<engine::Texture>();
}

Vector4 Sprite2D::border() const { return mSprite.Live() ? mSprite->border() : Vector4(); }

Rect Sprite2D::outerUV() const { return mSprite.Live() ? mSprite->uvRect() : Rect(0, 0, 1, 1); }

Rect Sprite2D::innerUV() const {
  const Ref<engine::Texture> t = texture();
  return Inset(outerUV(), border(), TextureWidth(t), TextureHeight(t));
}

void Sprite2D::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  if (!mSprite.Live() || type() == Type::Sliced || type() == Type::Tiled || type() == Type::Advanced) return;
  // Unlike in Sprite, no padding and no pixel size come in here.
  RoundSize(*this, mSprite->rect().width, mSprite->rect().height);
}

// ---- TextureWidget

void TextureWidget::set_texture(Ref<engine::Texture> t) {
  if (t == mTexture) return;
  mTexture = std::move(t);
  pma_ = -1;
  Rebatch();
}

void TextureWidget::set_material(Ref<engine::Material> m) {
  pma_ = -1;
  BasicSprite::set_material(std::move(m));
}

void TextureWidget::set_shader(Ref<engine::Shader> s) {
  pma_ = -1;
  BasicSprite::set_shader(std::move(s));
}

bool TextureWidget::premultipliedAlpha() const {
  // pma_ is -1 for unknown, 0 for no and 1 for yes. The material is asked once and the answer kept
  // until set_texture, set_material or set_shader resets it.
  if (pma_ < 0) {
    const Ref<engine::Material> m = material();
    pma_ = m.Live() && m->premultipliedShader();
  }
  return pma_ == 1;
}

void TextureWidget::set_uvRect(Rect r) {
  if (r == mRect) return;
  mRect = r;
  MarkAsChanged();
}

void TextureWidget::set_border(Vector4 b) {
  if (b == mBorder) return;
  mBorder = b;
  MarkAsChanged();
}

Rect TextureWidget::innerUV() const {
  // The border is in pixels of the whole texture, not of the part that mRect shows.
  return Inset(mRect, mBorder, TextureWidth(mTexture), TextureHeight(mTexture));
}

void TextureWidget::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  if (!mTexture.Live() || type() == Type::Sliced || type() == Type::Tiled || type() == Type::Advanced) return;
  // The size of the shown part: a texture 256 wide with a uv width of 0.5 gives 128, and with a uv
  // width of 2 gives 512.
  RoundSize(*this, static_cast<float>(mTexture->width()) * mRect.width,
            static_cast<float>(mTexture->height()) * mRect.height);
}

}  // namespace toolkit
