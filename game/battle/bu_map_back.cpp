/*
 * Draws a tiled background sprite and moves a transform in proportion to another. The count
 * setters mark the widget changed, Update drops the cached sprite record, and OnFill finds the
 * sprite by name and emits one quad per tile. mSpriteSet tells GetAtlasSprite whether the cached
 * record may be used; a change of atlas or name resets it through OnSpriteCleared. The position
 * binder compares change counts, so it writes only when the followed transform has moved on.
 */
#include "game/battle/bu_map_back.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/ui_geometry.h"
#include "ui/graphics/rich_vertex_draw.h"

namespace orlith {

ENGINE_DEFINE_TYPE(BU_MapBack, "BU_MapBack", "Game")

ENGINE_REFLECT(BU_MapBack) {
  using B = BU_MapBack;
  r.Field("countX", &B::countX, engine::Visibility::Private);
  r.Field("countY", &B::countY, engine::Visibility::Private);
  r.Property("CountX", &B::CountX, &B::set_CountX);
  r.Property("CountY", &B::CountY, &B::set_CountY);
  r.Property("isValid", &B::isValid);
  r.Property("border", &B::border);
  r.Property("pixelSize", &B::pixelSize);
  r.Method("MakePixelPerfect", &B::MakePixelPerfect);
}

ENGINE_DEFINE_TYPE(BU_BindBackPos, "BU_BindBackPos", "Game")

ENGINE_REFLECT(BU_BindBackPos) { r.Field("follow", &BU_BindBackPos::follow); }

void BU_MapBack::SetCount(bool x, float v) {
  if (v < 0) v = 0;
  // Compared after clamping, so setting -3 over a stored 0 changes nothing.
  if (Count(x) == v) return;
  Count(x) = v;
  MarkAsChanged();
}

void BU_MapBack::set_CountX(float v) { SetCount(true, v); }
void BU_MapBack::set_CountY(float v) { SetCount(false, v); }

engine::Vector4 BU_MapBack::border() const {
  if (!mSprite) return Widget::border();
  return {static_cast<float>(mSprite->borderLeft), static_cast<float>(mSprite->borderBottom),
          static_cast<float>(mSprite->borderRight), static_cast<float>(mSprite->borderTop)};
}

void BU_MapBack::SetAtlasSprite(const toolkit::SpriteData* sprite) {
  // Set first, because GetAtlasSprite discards a cached record while this flag is false.
  mSpriteSet = true;
  BU_AtlasWidget::SetAtlasSprite(sprite);
}

const toolkit::SpriteData* BU_MapBack::GetAtlasSprite() {
  if (!mSpriteSet) mSprite.reset();
  if (mSprite || !mAtlas.Live()) return mSprite ? &*mSprite : nullptr;
  if (!mSpriteName.empty()) {
    const toolkit::SpriteData* named = mAtlas->GetSprite(mSpriteName);
    // A name the atlas does not know gives null; the first sprite is used only when the name is
    // empty.
    if (!named) return nullptr;
    SetAtlasSprite(named);
  }
  if (!mSprite && !mAtlas->spriteList().empty()) {
    SetAtlasSprite(&mAtlas->spriteList().front());
    if (!mSprite) {
      engine::Log::Error(mAtlas->name() + " seems to have a null sprite!");
      return nullptr;
    }
    mSpriteName = mSprite->name;
  }
  return mSprite ? &*mSprite : nullptr;
}

void BU_MapBack::Update() {
  Widget::Update();
  // Looked up again by name at the next fill.
  if (mChanged || !mSpriteSet) {
    // Set although the cache is now empty, so a cleared flag triggers this step once and not on
    // every frame.
    mSpriteSet = true;
    mSprite.reset();
    MarkAsChanged();
  }
}

void BU_MapBack::MakePixelPerfect() {
  if (!GetAtlasSprite()) return;
  Widget::MakePixelPerfect();
  // Fetched again after the base step, since the earlier pointer could aim into a cache cleared
  // meanwhile.
  const toolkit::SpriteData* s = GetAtlasSprite();
  if (!s || !mainTexture().Live()) return;
  const float ps = pixelSize();
  const auto even = [](float v) {
    const int32_t n = engine::Mathf::RoundToInt(v);
    return n % 2 != 0 ? n + 1 : n;
  };
  // A count of 1 at pixel size 1 with a padded width of 101 gives 101, then 102.
  set_width(even(countX * ps * static_cast<float>(s->paddingLeft + s->width + s->paddingRight)));
  set_height(even(countY * ps * static_cast<float>(s->paddingTop + s->height + s->paddingBottom)));
}

void BU_MapBack::OnFill(toolkit::UIGeometry& g) {
  const engine::Ref<engine::Texture> tex = mainTexture();
  // Written as a negated test so that a NaN count is refused too.
  if (!(countX > 0 && countY > 0) || !tex.Live()) return;
  // An infinite count never ends the loop below, and a huge one exhausts memory.
  if (!std::isfinite(countX) || !std::isfinite(countY) ||
      std::ceil(double{countX}) * std::ceil(double{countY}) * 4 > kMaxVertices) {
    // For example, 200 x 100 tiles would need 80,000 vertices and are refused.
    engine::Log::Error(fmt::format("BU_MapBack [{}]: {} x {} tiles are too many to draw", name(), countX, countY));
    return;
  }
  const toolkit::SpriteData* s = NamedSprite();
  if (!s) return;
  const FillStart start = BeginFill(g);
  engine::Color c = color();
  // The tint's own alpha is replaced by the widget's final alpha.
  c.a = finalAlpha();
  const engine::Color32 col(c);

  const engine::Rect uv = toolkit::PixelRectToUV(s->x, s->y, s->width, s->height, tex->width(), tex->height());
  const float uMin = uv.x, vMin = uv.y, uw = uv.width, vh = uv.height;
  const float uMax = uMin + uw, vMax = vMin + vh;
  const engine::Vector4 d = drawingDimensions();
  const float pl = static_cast<float>(s->paddingLeft), pr = static_cast<float>(s->paddingRight);
  const float pt = static_cast<float>(s->paddingTop), pb = static_cast<float>(s->paddingBottom);
  // The float counter runs once for each started tile: a count of 2.5 gives i = 0, 1 and 2.
  for (float i = 0; i < countX; ++i) {
    const float tw = (d.z - d.x) / countX;
    // At 250 wide and a count of 2.5, a tile is 100 wide; the third would end at 300 and is held
    // to 250. Padding is divided by the count, as the tile width is.
    const float xr = engine::Mathf::Min(d.x + tw * (i + 1) - pr / countX, d.z);
    const float xl = d.x + tw * i + pl / countX;
    // The share of the sprite to cut from the right. Without padding, i = 2 of 2.5 gives 3 - 2.5 =
    // 0.5, so half the texture width is dropped; whole tiles come out negative and clamp to 0.
    const float fx = engine::Mathf::Clamp(i + 1 - countX - (pr / countX) / tw, 0.0f, 1.0f);
    const float ur = uMax - uw * fx;
    for (float j = 0; j < countY; ++j) {
      const float th = (d.w - d.y) / countY;
      const float yt = engine::Mathf::Min(d.y + th * (j + 1) - pt / countY, d.w);
      const float yb = d.y + th * j + pb / countY;
      // The same cut for rows, taken from the top, so vMin stays fixed.
      const float fy = engine::Mathf::Clamp(j + 1 - countY - (pt / countY) / th, 0.0f, 1.0f);
      const float vt = vMax - vh * fy;
      RichVertexDraw::DrawRect(g, {xl, yb, xr, yt}, {uMin, vMin, ur, vt}, col);
    }
  }
  EndFill(g, start);
}

// ---------------------------------------------------------------------------

float BU_BindBackPos::BackX(float followX) {
  // A followed x of -1000 gives about -640.07; 0 gives -332.27, held to -480; -5000 gives about
  // -1871.27, held to -1568.
  const float x = followX * kScale + kOffset;
  if (x > kRight) return kRight;
  if (x < kLeft) return kLeft;
  return x;
}

void BU_BindBackPos::Start() { mTrans = engine::Ref<engine::Transform>(transform()); }

void BU_BindBackPos::LateUpdate() {
  if (!follow.Live() || !mTrans.Live()) return;
  const uint64_t count = follow->changeCount();
  // An empty optional equals no count, so the first pass gets through even when the count is 0.
  if (seenChange_ == count) return;
  seenChange_ = count;
  const engine::Vector3 own = mTrans->localPosition();
  mTrans->set_localPosition({BackX(follow->localPosition().x), own.y, own.z});
}

}  // namespace orlith
