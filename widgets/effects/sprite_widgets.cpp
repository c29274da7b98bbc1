/*
 * Resolves a sprite name to a record of an atlas and turns that record into quads for several
 * shapes. Setters store a value and raise the changed flag or call MarkAsChanged; the fill later
 * looks the record up, converts its pixels to texture coordinates and appends vertices between
 * BeginFill and EndFill. The name, the cached record copy and the settled flag form one state:
 * whoever drops the record must leave the name in place, since the next lookup starts from it.
 * Quad indices are generated from the vertex count at the fill's start, so vertices must be added
 * in fours.
 */
#include "widgets/effects/sprite_widgets.h"

#include <algorithm>
#include <cmath>

#include "core/math_ex.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/toolkit/ui_geometry.h"
#include "ui/graphics/rich_vertex_draw.h"

namespace orlith {

using engine::Color32;
using engine::Mathf::Clamp01;
using engine::Ref;
using engine::Vector3;
using engine::Vector4;
using toolkit::SpriteData;

ENGINE_DEFINE_ABSTRACT_TYPE(NUISpriteWidget, "Orlith.NUISpriteWidget", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUISpriteUV, "Orlith.NUISpriteUV", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUISymmetricalSprite, "Orlith.NUISymmetricalSprite", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIArrow, "Orlith.NUIArrow", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIChart, "Orlith.NUIChart", "Orlith.Widgets")

// Asset links set the atlas by this field's name; scene files carry the rest.
ENGINE_REFLECT(NUISpriteWidget) {
  r.Field("mAtlas", &NUISpriteWidget::mAtlas, toolkit::kLinkField);
  r.Field("mSpriteName", &NUISpriteWidget::mSpriteName, engine::Visibility::Private);
}
ENGINE_REFLECT(NUISpriteUV) {
  r.Field("mRect", &NUISpriteUV::mRect, engine::Visibility::Private);
  r.Field("mWrapMode", &NUISpriteUV::mWrapMode, engine::Visibility::Private);
}
ENGINE_REFLECT(NUISymmetricalSprite) {
  r.Field("mVertical", &NUISymmetricalSprite::mVertical, engine::Visibility::Private);
  r.Field("mGap", &NUISymmetricalSprite::mGap, engine::Visibility::Private);
}
ENGINE_REFLECT(NUIArrow) { r.Field("mValue", &NUIArrow::mValue, engine::Visibility::Private); }
ENGINE_REFLECT(NUIChart) { r.Field("mVertices", &NUIChart::mVertices, engine::Visibility::Private); }

namespace {

float F(int32_t v) { return static_cast<float>(v); }

// Made even by adding one to an odd size (negative odd sizes too).
int32_t MadeEven(int32_t v) { return v % 2 != 0 ? v + 1 : v; }

// The pixel-perfect extent of a record: (left + width + right, top + height + bottom).
engine::Vector2 PaddedSize(const SpriteData& s) {
  // Converted before adding, so large paddings cannot overflow a 32-bit sum.
  return {F(s.paddingLeft) + F(s.width) + F(s.paddingRight), F(s.paddingTop) + F(s.height) + F(s.paddingBottom)};
}

}  // namespace

// ---- NUISpriteWidget

void NUISpriteWidget::set_atlas(Ref<toolkit::Atlas> a) {
  if (a == mAtlas) return;
  Rebatch();
  mAtlas = std::move(a);
  mSpriteSet = false;
  mSprite.reset();
  // With no name chosen, the first record supplies one; the steps below then put that name through
  // the setter like any other.
  if (mSpriteName.empty() && mAtlas.Live() && !mAtlas->spriteList().empty()) {
    SetAtlasSprite(&mAtlas->spriteList().front());
  }
  if (mSpriteName.empty()) return;
  // Through the setter, which therefore always sees a change.
  std::string name = std::move(mSpriteName);
  mSpriteName.clear();
  set_spriteName(std::move(name));
  MarkAsChanged();
}

void NUISpriteWidget::set_spriteName(std::string name) {
  if (name == mSpriteName) return;  // an empty value on an empty name included
  mSpriteName = std::move(name);
  mSprite.reset();
  mSpriteSet = false;
  mChanged = true;
}

const SpriteData* NUISpriteWidget::GetAtlasSprite() {
  // An unsettled choice makes the cached copy stale, whatever it holds.
  if (!mSpriteSet) mSprite.reset();
  if (mSprite || !mAtlas.Live()) return mSprite ? &*mSprite : nullptr;
  if (!mSpriteName.empty()) {
    const SpriteData* found = mAtlas->GetSprite(mSpriteName);
    // Returns without settling, so a later call tries the name again, for instance after the atlas
    // has gained the record.
    if (!found) return nullptr;
    SetAtlasSprite(found);
  }
  if (!mSprite && !mAtlas->spriteList().empty()) SetAtlasSprite(&mAtlas->spriteList().front());
  return mSprite ? &*mSprite : nullptr;
}

// Stores a copy of the record and adopts its name. Null drops the record but keeps the name of the
// one just dropped, or empties the name if there was none; a later GetAtlasSprite may therefore
// find a record again.
void NUISpriteWidget::SetAtlasSprite(const SpriteData* record) {
  mChanged = true;
  mSpriteSet = true;
  if (record) {
    mSprite = *record;
    mSpriteName = record->name;
  } else {
    mSpriteName = mSprite ? mSprite->name : std::string();
    mSprite.reset();
  }
}

Ref<engine::Material> NUISpriteWidget::material() const {
  // A material set on the widget itself wins over the atlas's.
  if (mMat.Live()) return mMat;
  return mAtlas.Live() ? mAtlas->spriteMaterial() : Ref<engine::Material>();
}

Ref<engine::Texture> NUISpriteWidget::mainTexture() const {
  return mAtlas.Live() ? mAtlas->texture() : Ref<engine::Texture>();
}

void NUISpriteWidget::MarkAsChanged() {
  mSprite.reset();
  mSpriteSet = false;
  RichWidget::MarkAsChanged();
}

void NUISpriteWidget::MakePixelPerfect() {
  const SpriteData* s = GetAtlasSprite();
  if (!s) return;
  const engine::Vector2 size = PaddedSize(*s);  // before the toolkit's step may drop the cache
  RichWidget::MakePixelPerfect();
  if (!mainTexture().Live()) return;
  const float ps = mAtlas.Live() ? mAtlas->pixelSize() : 1.0f;
  // Applied after the base step, so this size is the one that stays. A scaled width of 33 becomes
  // 34.
  set_width(MadeEven(engine::Mathf::RoundToInt(ps * size.x)));
  set_height(MadeEven(engine::Mathf::RoundToInt(ps * size.y)));
}

Vector4 NUISpriteWidget::SpriteUV(const SpriteData& s, int32_t width, int32_t height) {
  const float w = F(width), h = F(height);
  // Records count y down from the top, texture coordinates up from the bottom, hence the flip. A
  // 64 x 32 record at (16, 32) in a 128 x 128 texture gives (0.125, 0.5, 0.625, 0.75).
  return {F(s.x) / w, 1.0f - (F(s.y) + F(s.height)) / h, (F(s.x) + F(s.width)) / w, 1.0f - F(s.y) / h};
}

engine::Rect NUISpriteWidget::GetUVRegion() const {
  const Ref<engine::Texture> t = mainTexture();
  // The lookup settles a record; the region only reads one.
  const SpriteData* s = mSprite ? &*mSprite : (mAtlas.Live() ? mAtlas->GetSprite(mSpriteName) : nullptr);
  if (!t.Live() || !s) return {0, 0, 1, 1};
  const Vector4 uv = SpriteUV(*s, *t);
  return {uv.x, uv.y, uv.z - uv.x, uv.w - uv.y};
}

void NUISpriteWidget::Update() {
  RichWidget::Update();
  // Dropping the record here makes the next lookup read the atlas afresh, which picks up edited
  // records. An unsettled choice raises the changed flag as well, even if no setter did.
  if (mChanged || !mSpriteSet) {
    mSpriteSet = true;
    mSprite.reset();
    mChanged = true;
  }
}

Color32 NUISpriteWidget::FillColor(float alpha, bool premultiply) const {
  engine::Color c = color();
  c.a = alpha;
  // Scales by the alpha just set, not the widget colour's own: (1, 0.5, 0) at alpha 0.5 becomes
  // (0.5, 0.25, 0, 0.5).
  if (premultiply) {
    c.r *= c.a;
    c.g *= c.a;
    c.b *= c.a;
  }
  return Color32(c);
}

// Both early returns come before BeginFill, so a caller that gets nothing must return without
// EndFill. The sprite pointer in the result leads into mSprite and is good only until the record
// is next reset or replaced.
std::optional<NUISpriteWidget::SpriteFill> NUISpriteWidget::BeginSpriteFill(toolkit::UIGeometry& g, bool premultiply) {
  const Ref<engine::Texture> t = mainTexture();
  if (!t.Live()) return std::nullopt;
  const SpriteData* s = mSpriteSet && mSprite ? &*mSprite : GetAtlasSprite();
  if (!s) return std::nullopt;
  const bool pma = premultiply && premultipliedAlpha();
  return SpriteFill{s, SpriteUV(*s, *t), drawingDimensions(), BeginFill(g),
                    pma ? FillColor(finalAlpha(), true) : drawingColor()};
}

// ---- NUISpriteUV

void NUISpriteUV::set_uvRect(engine::Rect r) {
  if (r.x == mRect.x && r.y == mRect.y && r.width == mRect.width && r.height == mRect.height) return;
  mRect = r;
  mChanged = true;
}

void NUISpriteUV::set_wrapMode(engine::TextureWrapMode m) {
  if (m == mWrapMode) return;
  mWrapMode = m;
  mChanged = true;
}

namespace {

// q / d held to 0..1; a zero divisor gives the sign's end (0 / 0 gives 0) and NaN 0.
float Fraction01(float q, float d) {
  if (d == 0) return q > 0 ? 1.0f : 0.0f;
  const float f = q / d;
  return std::isnan(f) ? 0.0f : Clamp01(f);
}

}  // namespace

void NUISpriteUV::OnFill(toolkit::UIGeometry& g) {
  const std::optional<SpriteFill> f = BeginSpriteFill(g, true);
  if (!f) return;
  const Vector4 d = f->dims, uv = f->uv;
  const float sizeX = d.z - d.x, sizeY = d.w - d.y;
  const float uW = uv.z - uv.x, vH = uv.w - uv.y;
  const float x = mRect.x, y = mRect.y, w = mRect.width, h = mRect.height;
  // Every mode but Repeat draws a single rectangle, placed where the sprite falls inside the
  // window. A window with x -0.5 and width 2 shows the whole sprite between 0.25 and 0.75 of the
  // widget's width.
  if (mWrapMode != engine::TextureWrapMode::Repeat) {
    RichVertexDraw::DrawRect(g,
                             {d.x + sizeX * Fraction01(-x, w), d.y + sizeY * Fraction01(-y, h),
                              d.x + sizeX * Fraction01(1 - x, w), d.y + sizeY * Fraction01(1 - y, h)},
                             {uv.x + uW * Fraction01(x, 1), uv.y + vH * Fraction01(y, 1),
                              uv.x + uW * Fraction01(x + w, 1), uv.y + vH * Fraction01(y + h, 1)},
                             f->color);
    EndFill(g, f->start);
    return;
  }
  // A zero extent would make the tile size below infinite.
  if (w == 0 || h == 0) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  // The extra one per axis covers a window that starts inside a tile: 2.5 x 1 is counted as 4 x 2
  // = 8 rectangles. Doubles keep huge windows from overflowing the count.
  const double rects = (std::ceil(std::fabs(double{w})) + 1) * (std::ceil(std::fabs(double{h})) + 1);
  if (rects > kMaxRects) {
    if (!loggedTooMany_) {
      loggedTooMany_ = true;
      engine::Log::Error("NUISpriteUV: the window " + std::to_string(w) + " x " + std::to_string(h) +
                         " needs more than 16250 rectangles; nothing is drawn");
    }
    return;
  }
  // One tile's share of the drawn size: a width of 2 gives 0.5. The absolute value makes a
  // negative extent tile like a positive one, without mirroring.
  const float tw = std::fabs(1 / w), th = std::fabs(1 / h);
  float su = MathEx::FlotPart(x), sv = MathEx::FlotPart(y);
  // Moves a negative fractional part into the tile: -0.25 starts at 0.75.
  if (su < 0) su += 1;
  if (sv < 0) sv += 1;
  float vs = sv;
  // Rows run from the bottom up, and the inner loop lays the columns of one row. With w = 2 and su
  // = 0.5 the columns span 0 to 0.25 (u 0.5 to 1), 0.25 to 0.75 (u 0 to 1) and 0.75 to 1 (u 0 to
  // 0.5).
  for (float o = 0;;) {
    const float e = o + th * (1 - vs);
    const float r = Clamp01(e);
    const float ve = e <= 1 ? 1 : vs + (1 - o) / th;
    float us = su;
    for (float t = 0;;) {
      const float fe = t + tw * (1 - us);
      const float c = Clamp01(fe);
      // A tile that passes the far edge is cut there, and its u is shortened by the same share so
      // the picture is not squeezed.
      const float ue = fe <= 1 ? 1 : us + (1 - t) / tw;
      RichVertexDraw::DrawRect(g, {d.x + sizeX * t, d.y + sizeY * o, d.x + sizeX * c, d.y + sizeY * r},
                               {uv.x + uW * us, uv.y + vH * vs, uv.x + uW * ue, uv.y + vH * ve}, f->color);
      t = c;
      // Past the first column, tiles begin at their own left edge.
      us = 0;
      if (c >= 1) break;
    }
    o = r;
    vs = 0;
    if (r >= 1) break;
  }
  EndFill(g, f->start);
}

// ---- NUISymmetricalSprite

void NUISymmetricalSprite::set_isVertical(bool v) {
  if (v == mVertical) return;
  mVertical = v;
  mChanged = true;
}

void NUISymmetricalSprite::set_gap(float g) {
  if (g == mGap) return;
  mGap = g;
  mChanged = true;
}

Vector4 NUISymmetricalSprite::drawingDimensions() const {
  Vector4 v = pivotRect();
  // Being const, this cannot settle a lookup; it reads the cached record or asks the atlas by
  // name.
  const SpriteData* s = mSprite ? &*mSprite : (mAtlas.Live() ? mAtlas->GetSprite(mSpriteName) : nullptr);
  if (s) {
    // The record is one half of the picture, so its padded size counts twice along the mirrored
    // axis. A record 30 wide with right padding 2 gives 64; at widget width 128 the scale is 2 and
    // the right inset 4. The 64-bit sums leave room for the doubling.
    int64_t gw = int64_t{s->width} + s->paddingLeft + s->paddingRight;
    int64_t gh = int64_t{s->height} + s->paddingTop + s->paddingBottom;
    (mVertical ? gh : gw) *= 2;
    float sx = 1, sy = 1, right = F(s->paddingRight), top = F(s->paddingTop);
    if (gw > 0 && gh > 0) {
      sx = F(width()) / static_cast<float>(gw);
      sy = F(height()) / static_cast<float>(gh);
      // The doubled axis is even by now, so this correction can apply only to the other one.
      if (gw % 2 != 0) right += 1;
      if (gh % 2 != 0) top += 1;
    }
    v = {v.x + sx * F(s->paddingLeft), v.y + sy * F(s->paddingBottom), v.z - sx * right, v.w - sy * top};
  }
  return ApplyDrawRegion(v, drawRegion());
}

void NUISymmetricalSprite::MakePixelPerfect() {
  const SpriteData* s = GetAtlasSprite();
  if (!s) return;
  // Measured before the base step, which may drop the record that s points to.
  const engine::Vector2 size = PaddedSize(*s);
  NUISpriteWidget::MakePixelPerfect();
  if (!mainTexture().Live()) return;
  const float ps = mAtlas.Live() ? mAtlas->pixelSize() : 1.0f;
  const int32_t w = engine::Mathf::RoundToInt(ps * size.x), h = engine::Mathf::RoundToInt(ps * size.y);
  // The doubled side is even already; the other one still needs rounding up.
  set_width(mVertical ? MadeEven(w) : 2 * w);
  set_height(mVertical ? 2 * h : MadeEven(h));
}

void NUISymmetricalSprite::OnFill(toolkit::UIGeometry& g) {
  // Never premultiplied, whatever the atlas says.
  const std::optional<SpriteFill> f = BeginSpriteFill(g, false);
  if (!f) return;
  const Vector4 d = drawingDimensions(), uv = f->uv;
  const Color32 c = f->color;
  const float g2 = mGap / 2;
  auto vert = [&](float x, float y, float u, float v) { g.AddRichVert(Vector3(x, y, 0), c, u, v); };
  if (!mVertical) {
    // The seam strip samples a thin band just inside the edge where the halves meet: at width 100
    // e is 0.005, so u runs from 0.015 to 0.005 short of uMax. It is appended before the halves.
    const float mx = d.x + (d.z - d.x) / 2, e = 0.5f / F(width());
    if (mGap > 0) {
      vert(mx - g2, d.y, uv.z - 3 * e, uv.y);
      vert(mx - g2, d.w, uv.z - 3 * e, uv.w);
      vert(mx + g2, d.w, uv.z - e, uv.w);
      vert(mx + g2, d.y, uv.z - e, uv.y);
    }
    // The left half runs u from uMin to uMax and the right half runs it back, so both meet in the
    // middle at uMax and the texture joins without a jump.
    vert(d.x, d.y, uv.x, uv.y);
    vert(d.x, d.w, uv.x, uv.w);
    vert(mx, d.w, uv.z, uv.w);
    vert(mx, d.y, uv.z, uv.y);
    vert(mx, d.y, uv.z, uv.y);
    vert(mx, d.w, uv.z, uv.w);
    vert(d.z, d.w, uv.x, uv.w);
    vert(d.z, d.y, uv.x, uv.y);
  } else {
    const float my = d.y + (d.w - d.y) / 2, e = 0.5f / F(height());
    if (mGap > 0) {
      vert(d.x, my - g2, uv.x, uv.w - 3 * e);
      vert(d.x, my + g2, uv.x, uv.w - e);
      vert(d.z, my + g2, uv.z, uv.w - e);
      vert(d.z, my - g2, uv.z, uv.w - 3 * e);
    }
    // The same mirroring turned upright: both halves have vMax at the middle line and vMin at the
    // outer edges.
    vert(d.x, d.y, uv.x, uv.y);
    vert(d.x, my, uv.x, uv.w);
    vert(d.z, my, uv.z, uv.w);
    vert(d.z, d.y, uv.z, uv.y);
    vert(d.x, my, uv.x, uv.w);
    vert(d.x, d.w, uv.x, uv.y);
    vert(d.z, d.w, uv.z, uv.y);
    vert(d.z, my, uv.z, uv.w);
  }
  g.GenerateQuardIndices(f->start.vertex);
  EndFill(g, f->start);
}

// ---- NUIArrow

void NUIArrow::set_Value(float v) {
  v = Clamp01(v);
  if (v == mValue) return;
  mValue = v;
  MarkAsChanged();
}

void NUIArrow::OnFill(toolkit::UIGeometry& g) {
  const std::optional<SpriteFill> f = BeginSpriteFill(g, true);
  if (!f) return;
  const Vector4 d = f->dims, uv = f->uv;
  const Color32 c = f->color;
  const float hw = (d.z - d.x) / 2;
  // The head is sized from the width and held inside the rectangle. For 40 x 100 at the origin hw
  // is 20, the notch line ym is 80 and the barb ends yb are at 60; in a flat widget ym stops at
  // mid-height and yb at the bottom.
  const float ym = std::max(d.y + (d.w - d.y) / 2, d.w - hw);
  const float yb = std::max(d.y, d.w - 2 * hw);
  const float hu = (uv.z - uv.x) / 2, vm = uv.y + (uv.w - uv.y) / 2;
  auto vert = [&](float x, float y, float u, float v) { g.AddRichVert(Vector3(x, y, 0), c, u, v); };
  // The shaft: full width at the bottom, narrowing to a fifth of the width at the notch line. In
  // the 40 x 100 case its top runs from x 16 to 24.
  vert(d.x + 0.8f * hw, ym, uv.x + 0.8f * hu, vm);
  vert(d.x, d.y, uv.x, uv.y);
  vert(d.z, d.y, uv.z, uv.y);
  vert(d.z - 0.8f * hw, ym, uv.z - 0.8f * hu, vm);
  // The head: a four-point chevron that starts at the notch and goes round by the left barb, the
  // tip and the right barb.
  vert(d.x + hw, ym, uv.x + hu, vm);
  vert(d.x, yb, uv.x, uv.y);
  vert(d.x + hw, d.w, uv.x + hu, uv.w);
  vert(d.z, yb, uv.z, uv.y);
  g.GenerateQuardIndices(f->start.vertex);
  EndFill(g, f->start);
}

// ---- NUIChart

void NUIChart::set_Vertices(int32_t n) {
  if (n < 4) n = 3;
  if (n == mVertices) return;
  mVertices = n;
  mChanged = true;
}

const std::shared_ptr<std::vector<float>>& NUIChart::VertexValues() {
  // Over the limit nothing is drawn, so no array of that length is allocated; the caller gets
  // whatever is stored, or an empty array.
  if (VertexCount(corners()) > kMaxVertices) {
    if (!mVertexValues) mVertexValues = std::make_shared<std::vector<float>>();
    return mVertexValues;
  }
  const size_t n = static_cast<size_t>(corners());
  if (!mVertexValues) {
    mVertexValues = std::make_shared<std::vector<float>>(n, 1.0f);
  } else if (mVertexValues->size() != n) {
    // Resizes a copy, because the current array may be shared with the caller of SetVertexValues
    // and must not change length under it.
    auto resized = std::make_shared<std::vector<float>>(*mVertexValues);
    resized->resize(n, 1.0f);
    mVertexValues = std::move(resized);
  }
  return mVertexValues;
}

void NUIChart::SetVertexValues(std::shared_ptr<std::vector<float>> values) {
  if (!values) return;
  if (values->size() != static_cast<size_t>(corners()) && VertexCount(corners()) <= kMaxVertices) {
    auto resized = std::make_shared<std::vector<float>>(*values);
    // Added corners sit at the centre here, whereas those added by VertexValues reach the full
    // radius.
    resized->resize(static_cast<size_t>(corners()), 0.0f);
    values = std::move(resized);
  }
  mVertexValues = std::move(values);
  MarkAsChanged();
}

void NUIChart::OnFill(toolkit::UIGeometry& g) {
  const Ref<engine::Texture> t = mainTexture();
  if (!t.Live()) return;
  const SpriteData* s = mSpriteSet && mSprite ? &*mSprite : GetAtlasSprite();
  if (!s) return;
  const int32_t n = corners();
  // Tested before BeginFill, so an oversized chart appends no vertices.
  if (VertexCount(n) > kMaxVertices) {
    if (!loggedTooMany_) {
      loggedTooMany_ = true;
      engine::Log::Error("NUIChart: " + std::to_string(n) + " corners need more than 65000 vertices; nothing is drawn");
    }
    return;
  }
  const Vector4 uv = SpriteUV(*s, *t);
  mOuterUV = {uv.x, uv.y, uv.z - uv.x, uv.w - uv.y};
  const Vector4 d = drawingDimensions();
  // Half the shorter side, so the chart stays round in an oblong widget.
  const float cx = (d.x + d.z) / 2, cy = (d.y + d.w) / 2, R = std::min(d.z - d.x, d.w - d.y) / 2;
  const float cu = mOuterUV.x + mOuterUV.width / 2, cv = mOuterUV.y + mOuterUV.height / 2;
  const float Ru = std::min(mOuterUV.width, mOuterUV.height) / 2;
  // VertexValues has just matched the length to n, which keeps the indices used below in range.
  const std::vector<float>& k = *VertexValues();
  const FillStart start = BeginFill(g);
  // Alpha twice: the colour's own alpha is already part of the final alpha.
  const Color32 c = FillColor(color().a * finalAlpha(), premultipliedAlpha());
  // Corner 0 points straight up and the rest follow clockwise, each pulled towards the centre by
  // its value. The same value scales the texture offset, so a short corner crops the sprite
  // instead of shrinking it. The remainder lets index n close the ring at corner 0.
  auto corner = [&](int32_t i) {
    const int32_t j = i % n;
    const float a = (6.2831855f / F(n)) * F(j);
    const float sa = std::sin(a), ca = std::cos(a);
    g.AddRichVert(Vector3(cx + sa * R * k[j], cy + ca * R * k[j], 0), c, cu + sa * Ru * k[j], cv + ca * Ru * k[j]);
  };
  auto centre = [&] { g.AddRichVert(Vector3(cx, cy, 0), c, cu, cv); };
  // Three or four corners fit one quad; with three, the fourth vertex repeats corner 0.
  if (n <= 4) {
    for (int32_t i = 0; i < 4; ++i) corner(i);
  } else {
    // Each quad spans two slices of the ring: six corners give centre-0-1-2, centre-2-3-4 and
    // centre-4-5-0.
    for (int32_t i = 0; i < n / 2; ++i) {
      centre();
      corner(2 * i);
      corner(2 * i + 1);
      corner(2 * i + 2);
    }
    // An odd count leaves one slice over, padded to a quad by repeating the centre. Five corners
    // make three quads, the 12 vertices that VertexCount promises; the two must be kept in step.
    if (n % 2 != 0) {
      centre();
      corner(n - 1);
      corner(0);
      centre();
    }
  }
  g.GenerateQuardIndices(start.vertex);
  EndFill(g, start);
}

}  // namespace orlith
