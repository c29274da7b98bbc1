/*
 * Builds a single textured quad from mUVRect and the graphic's rectangle. The setters mark the
 * vertices dirty only when a value changes, and OnPopulateMesh then reads the rectangle, colour,
 * texture and packing state afresh. SetNativeSize measures the component's own texture, while
 * drawing uses drawnTexture().
 */
#include "ui/graphics/ui_raw_image.h"

#include <cmath>

#include "platform/engine/reflection.h"
#include "ui/graphics/native_size.h"
#include "ui/graphics/rich_vertex_draw.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIRawImage, "Orlith.UIRawImage", "Orlith.UI")

ENGINE_REFLECT(UIRawImage) {
  using engine::Visibility;
  r.Field("mTex", &UIRawImage::mTex, Visibility::Private);
  r.Field("mUVRect", &UIRawImage::mUVRect, Visibility::Private);
  r.Field("mUVRegion", &UIRawImage::mUVRegion, Visibility::Private);
  r.Property("uvRect", &UIRawImage::uvRect, &UIRawImage::set_uvRect);
  r.Property("uvRegion", &UIRawImage::uvRegion, &UIRawImage::set_uvRegion);
  r.Method("SetNativeSize", &UIRawImage::SetNativeSize);
}

void UIRawImage::set_texture(engine::Ref<engine::Texture> texture) { StoreTexture(mTex, std::move(texture)); }

namespace {
// All four values equal: nothing to store.
bool StoreRect(engine::Rect& field, engine::Rect value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void UIRawImage::set_uvRect(engine::Rect value) {
  if (StoreRect(mUVRect, value)) SetVerticesDirty();
}

void UIRawImage::set_uvRegion(engine::Rect value) {
  if (StoreRect(mUVRegion, value)) SetVerticesDirty();
}

void UIRawImage::SetNativeSize() {
  const engine::Texture* t = texture();
  // Without a live texture of its own the rectangle keeps its size. With one 101 pixels wide and a
  // mUVRect width of 0.5, the product 50.5 becomes 50.
  if (!t) return;
  // nearbyint under the default rounding mode: halves to even.
  SetNativeRect(rectTransform(), {std::nearbyint(mUVRect.width * static_cast<float>(t->width())),
                                  std::nearbyint(mUVRect.height * static_cast<float>(t->height()))});
}

void UIRawImage::OnPopulateMesh(RichVertexHelper& vh) {
  vh.Clear();
  const engine::Texture* t = drawnTexture();
  if (!t) return;
  const engine::Rect r = GetPixelAdjustedRect();
  const engine::Vector2 texel = t->texelSize();
  // Where texelSize is the reciprocal of the size, both factors are 1 and the UVs pass unchanged.
  const float sx = static_cast<float>(t->width()) * texel.x, sy = static_cast<float>(t->height()) * texel.y;
  const engine::Color32 c = color32();
  const bool packed = hasPacked();
  if (packed && (mPackMatrix.m01 != 0.0f || mPackMatrix.m10 != 0.0f)) {
    // A turned entry: a rectangle map would mirror it across its diagonal.
    const engine::Rect u = mUVRect;
    // The order must match positions below, since index i pairs a UV with its corner: low-low,
    // low-high, high-high, high-low.
    const engine::Vector2 corners[4] = {{u.x, u.y}, {u.x, u.y + u.height}, {u.x + u.width, u.y + u.height},
                                        {u.x + u.width, u.y}};
    engine::Vector2 uvs[4];
    for (int i = 0; i < 4; ++i) {
      const engine::Vector2 p = mPackMatrix.MultiplyPoint2x3(corners[i]);
      uvs[i] = {p.x * sx, p.y * sy};
    }
    const engine::Vector2 positions[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()},
                                          {r.xMax(), r.yMin()}};
    RichVertexDraw::DrawQuad(vh, positions, uvs, c);
    return;
  }
  const engine::Rect uv = packed ? mPackMatrix.MultiplyRect(mUVRect) : mUVRect;
  // DrawRect gets edges rather than sizes, so width and height are added to the origin: x 0.25
  // with width 0.5 runs from 0.25 to 0.75.
  RichVertexDraw::DrawRect(vh, {r.xMin(), r.yMin(), r.xMax(), r.yMax()},
                           {uv.x * sx, uv.y * sy, (uv.x + uv.width) * sx, (uv.y + uv.height) * sy}, c);
}

void UIRawImage::ReleaseHeld() {
  mTex = {};
  RichGraphic::ReleaseHeld();
}

}  // namespace orlith
