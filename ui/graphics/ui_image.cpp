/*
 * Draws a sprite, or a plain rectangle without one, as a simple, sliced, tiled or partly filled
 * image. Setters store a value and mark what must be rebuilt; OnPopulateMesh then reads the active
 * sprite, converts its pixels to rectangle units and hands the shape to RichVertexDraw. The same
 * border and aspect helpers serve the alpha hit test, which maps a click back to a texture pixel.
 * An image whose sprite has no live texture yet waits in a shared list until an atlas that can
 * bind the sprite is registered, and is then marked dirty as a whole.
 */
#include "ui/graphics/ui_image.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ui_math.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "ui/graphics/native_size.h"
#include "ui/graphics/rich_vertex_draw.h"
#include "util/errors.h"

namespace orlith {

using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::Vector4;

ENGINE_DEFINE_ENUM(UIImage::Type, "Orlith.UIImage.Type", "Orlith.UI", {"Simple", UIImage::Type::Simple},
                   {"Sliced", UIImage::Type::Sliced}, {"Tiled", UIImage::Type::Tiled},
                   {"Filled", UIImage::Type::Filled});
ENGINE_DEFINE_ENUM(UIImage::FillMethod, "Orlith.UIImage.FillMethod", "Orlith.UI",
                   {"Horizontal", UIImage::FillMethod::Horizontal}, {"Vertical", UIImage::FillMethod::Vertical},
                   {"Radial90", UIImage::FillMethod::Radial90}, {"Radial180", UIImage::FillMethod::Radial180},
                   {"Radial360", UIImage::FillMethod::Radial360});

ENGINE_DEFINE_TYPE(UIImage, "Orlith.UIImage", "Orlith.UI")

ENGINE_REFLECT(UIImage) {
  using engine::Visibility;
  // The fields are registered as member pointers, so a value written through them does not pass
  // the setters; Awake checks the type, the fill origin and the fill amount for that reason.
  r.Field("mSprite", &UIImage::mSprite, Visibility::Private);
  r.Field("mType", &UIImage::mType, Visibility::Private);
  r.Field("mPixelsPerUnitMultiplier", &UIImage::mPixelsPerUnitMultiplier, Visibility::Private);
  r.Field("mUseSpriteMesh", &UIImage::mUseSpriteMesh, Visibility::Private);
  r.Field("mPreserveAspect", &UIImage::mPreserveAspect, Visibility::Private);
  r.Field("mFillCenter", &UIImage::mFillCenter, Visibility::Private);
  r.Field("mFillMethod", &UIImage::mFillMethod, Visibility::Private);
  r.Field("mFillAmount", &UIImage::mFillAmount, Visibility::Private);
  r.Field("mFillClockwise", &UIImage::mFillClockwise, Visibility::Private);
  r.Field("mFillOrigin", &UIImage::mFillOrigin, Visibility::Private);
  r.Field("mAlphaHitTestMinimumThreshold", &UIImage::mAlphaHitTestMinimumThreshold, Visibility::Private);
  r.Property("sprite", &UIImage::sprite, &UIImage::set_sprite);
  r.Property("overrideSprite", &UIImage::overrideSprite, &UIImage::set_overrideSprite);
  r.Property("type", &UIImage::type, &UIImage::set_type);
  r.Property("fillAmount", &UIImage::fillAmount, &UIImage::set_fillAmount);
  r.Property("fillMethod", &UIImage::fillMethod, &UIImage::set_fillMethod);
  r.Property("fillOrigin", &UIImage::fillOrigin, &UIImage::set_fillOrigin);
  r.Property("fillClockwise", &UIImage::fillClockwise, &UIImage::set_fillClockwise);
  r.Property("fillCenter", &UIImage::fillCenter, &UIImage::set_fillCenter);
  r.Property("preserveAspect", &UIImage::preserveAspect, &UIImage::set_preserveAspect);
  r.Property("useSpriteMesh", &UIImage::useSpriteMesh, &UIImage::set_useSpriteMesh);
  r.Property("pixelsPerUnitMultiplier", &UIImage::pixelsPerUnitMultiplier, &UIImage::set_pixelsPerUnitMultiplier);
  r.Property("alphaHitTestMinimumThreshold", &UIImage::alphaHitTestMinimumThreshold,
             &UIImage::set_alphaHitTestMinimumThreshold);
  // Registered with a getter alone, so this and hasBorder are read-only through reflection.
  r.Property("pixelsPerUnit", &UIImage::pixelsPerUnit);
  r.Property("hasBorder", &UIImage::hasBorder);
  r.Method("SetNativeSize", &UIImage::SetNativeSize);
  r.Method("DisableSpriteOptimizations", &UIImage::DisableSpriteOptimizations);
}

namespace {

constexpr float kTiny = 9.9999994e-11f;


// The images waiting for their sprite's texture: weak entries, so a destroyed
// image is dropped where it is met.
struct Waiting {
  std::vector<Ref<UIImage>> images;
  // The handle of the atlas listener; 0 means none is registered.
  int listener = 0;
};
// Built on the first call and shared by all images.
Waiting& Tracked() {
  static Waiting waiting;
  return waiting;
}

bool SameSize(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

// Held to 0..1, NaN read as 0.
float FillAmountOf(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

}  // namespace

// ---- properties

Ref<engine::Sprite> UIImage::activeSprite() const {
  // The override wins only while it is live; once destroyed, the image falls back to mSprite. A
  // dead mSprite comes back as an empty Ref, so callers need no more than a null test.
  if (mOverrideSprite.Live()) return mOverrideSprite;
  return mSprite.Live() ? mSprite : Ref<engine::Sprite>();
}

void UIImage::set_sprite(Ref<engine::Sprite> value) {
  // The old sprite's size and texture are compared with the new one's before mSprite is replaced,
  // and the skip flags are set before SetAllDirty. Example: changing one 64 by 64 sprite for
  // another from the same texture sets both flags, as neither the layout nor the material has
  // changed.
  const engine::Sprite* now = mSprite.Raw();
  engine::Sprite* next = value.Live() ? value.Get() : nullptr;
  if (now) {
    if (now == value.Raw()) return;
    // Removing the sprite counts as a size of (0, 0) and no texture.
    const Vector2 nextSize = next ? next->rect().size() : Vector2();
    const engine::Texture2D* nextTexture = next ? next->texture().Get() : nullptr;
    set_skipLayoutUpdate(SameSize(now->rect().size(), nextSize));
    set_skipMaterialUpdate(now->texture().Get() == nextTexture);
  } else {
    if (!next) return;
    // Coming from no sprite, the layout can be skipped only if the new one has practically no
    // size. kTiny is held against the squared length, not the length.
    set_skipLayoutUpdate(next->rect().size().sqrMagnitude() < kTiny);
    set_skipMaterialUpdate(!next->texture().Live());
  }
  mSprite = std::move(value);
  // Must follow the store, because it tests the new mSprite.
  ResetAlphaHitThresholdIfNeeded();
  SetAllDirty();
  TrackSprite();
}

void UIImage::set_overrideSprite(Ref<engine::Sprite> value) {
  if (mOverrideSprite.Raw() == value.Raw()) return;
  mOverrideSprite = std::move(value);
  // No skip flags are set here, unlike in set_sprite.
  SetAllDirty();
  TrackSprite();
}

namespace {
// Tells whether the field changed, so that writing the same value again costs no rebuild. NaN
// never equals itself and would count as a change each time; the float setters that use this
// replace NaN first.
template <class T>
bool Store(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void UIImage::set_type(Type value) {
  if (Store(mType, value)) SetVerticesDirty();
}
void UIImage::set_useSpriteMesh(bool value) {
  if (Store(mUseSpriteMesh, value)) SetVerticesDirty();
}
void UIImage::set_preserveAspect(bool value) {
  if (Store(mPreserveAspect, value)) SetVerticesDirty();
}
void UIImage::set_fillCenter(bool value) {
  if (Store(mFillCenter, value)) SetVerticesDirty();
}
void UIImage::set_fillClockwise(bool value) {
  if (Store(mFillClockwise, value)) SetVerticesDirty();
}
void UIImage::set_fillOrigin(int32_t value) {
  if (Store(mFillOrigin, value)) SetVerticesDirty();
}
void UIImage::set_fillMethod(FillMethod value) {
  if (!Store(mFillMethod, value)) return;
  SetVerticesDirty();
  // The origin's range depends on the method (0..1 for the linear ones, 0..3 for the radial ones),
  // so an old origin may not fit the new method. Set the method first and the origin after it.
  mFillOrigin = 0;
}
void UIImage::set_fillAmount(float value) {
  if (Store(mFillAmount, FillAmountOf(value))) SetVerticesDirty();
}
void UIImage::set_pixelsPerUnitMultiplier(float value) {
  // Written as a negated comparison so that NaN also becomes 0.01.
  if (!(value >= 0.01f)) value = 0.01f;
  if (Store(mPixelsPerUnitMultiplier, value)) SetVerticesDirty();
}

bool UIImage::Readable(const engine::Sprite* s) {
  // The engine has no crunch-compressed formats: readability decides.
  return s && s->texture().Live() && s->texture()->isReadable();
}

void UIImage::set_alphaHitTestMinimumThreshold(float value) {
  // With no texture to test (an atlas not loaded yet) the write is refused too.
  if (mSprite.Live() && !Readable(mSprite.Get())) {
    throw zorv::util::InvalidOperationError(
        "alphaHitTestMinimumThreshold should not be modified on a texture not readeable or not using Crunch "
        "Compression.");
  }
  mAlphaHitTestMinimumThreshold = value;
}

void UIImage::ResetAlphaHitThresholdIfNeeded() {
  // A missing sprite counts as unreadable, so removing the sprite also resets a threshold above 0.
  if (Readable(mSprite.Get()) || !(mAlphaHitTestMinimumThreshold > 0)) return;
  engine::Log::Warning(
      "Sprite was changed for one not readable or with Crunch Compression. Resetting the AlphaHitThreshold to 0.");
  mAlphaHitTestMinimumThreshold = 0;
}

float UIImage::referencePixelsPerUnit() const {
  // Refreshes the cache although the method is const; without a canvas the last stored value is
  // returned.
  if (const canvas::Canvas* c = canvas()) mCachedReferencePixelsPerUnit = c->referencePixelsPerUnit();
  return mCachedReferencePixelsPerUnit;
}

float UIImage::pixelsPerUnit() const {
  const Ref<engine::Sprite> s = activeSprite();
  // Sprite pixels per rectangle unit. A sprite of 200 pixels per unit on a canvas with a reference
  // of 100 gives 2, so 64 sprite pixels cover 32 units. Callers divide pixel sizes by it.
  return (s ? s->pixelsPerUnit() : 100.0f) / referencePixelsPerUnit();
}

bool UIImage::hasBorder() const {
  const Ref<engine::Sprite> s = activeSprite();
  return s && s->border().sqrMagnitude() > 0;
}

Ref<engine::Material> UIImage::defaultMaterial() const {
  const Ref<engine::Sprite> s = activeSprite();
  // Such a sprite keeps its alpha in a second texture, which UpdateMaterial hands to the renderer;
  // the material chosen here has to sample both.
  if (s && s->associatedAlphaSplitTexture().Live()) return canvas::Canvas::GetETC1SupportedCanvasMaterial();
  return RichGraphic::defaultMaterial();
}

Ref<engine::Texture> UIImage::mainTexture() const {
  // The sprite's texture is returned even when it is not live; the material's texture and white
  // are tried only without a sprite.
  if (const Ref<engine::Sprite> s = activeSprite()) return s->texture();
  const Ref<engine::Material> m = material();
  if (m.Live() && m->mainTexture().Live()) return m->mainTexture();
  return defaultWhiteTexture();
}

Rect UIImage::GetUVRegion() const {
  const Ref<engine::Sprite> s = activeSprite();
  return s ? UIMath::MinMaxRect(s->outerUV()) : Rect(0, 0, 1, 1);
}

void UIImage::SetNativeSize() {
  const Ref<engine::Sprite> s = activeSprite();
  if (!s) return;
  SetNativeRect(rectTransform(), s->rect().size() / pixelsPerUnit());
  SetAllDirty();
}

void UIImage::DisableSpriteOptimizations() {
  // With both flags cleared, the next SetAllDirty is not narrowed by an earlier set_sprite.
  set_skipLayoutUpdate(false);
  set_skipMaterialUpdate(false);
}

void UIImage::OnCanvasHierarchyChanged() {
  RichGraphic::OnCanvasHierarchyChanged();
  const canvas::Canvas* c = canvas();
  if (!c) {
    mCachedReferencePixelsPerUnit = 100;
  } else if (c->referencePixelsPerUnit() != mCachedReferencePixelsPerUnit) {
    mCachedReferencePixelsPerUnit = c->referencePixelsPerUnit();
    // Only these two types size their borders and tiles by pixels per unit; the vertices of the
    // other two stretch with the rectangle.
    if (mType == Type::Sliced || mType == Type::Tiled) {
      SetVerticesDirty();
      SetLayoutDirty();
    }
  }
}

void UIImage::UpdateMaterial() {
  RichGraphic::UpdateMaterial();
  if (!isActiveAndEnabled()) return;
  canvas::CanvasRenderer* renderer = canvasRenderer();
  const Ref<engine::Sprite> s = activeSprite();
  if (!s) {
    // An empty Ref drops the alpha texture an earlier sprite may have left on the renderer.
    renderer->SetAlphaTexture({});
  } else if (s->associatedAlphaSplitTexture().Live()) {
    renderer->SetAlphaTexture(s->associatedAlphaSplitTexture());
  }
}

// ---- layout element

// The sprite's size along an axis (its borders' sum for the sliced and tiled
// types) in rectangle units.
float UIImage::PreferredAlong(int axis) const {
  const Ref<engine::Sprite> s = activeSprite();
  if (!s) return 0;
  const bool bordered = mType == Type::Sliced || mType == Type::Tiled;
  const float size = bordered ? s->minSize()[axis] : s->rect().size()[axis];
  return size / pixelsPerUnit();
}

float UIImage::preferredWidth() const { return PreferredAlong(0); }
float UIImage::preferredHeight() const { return PreferredAlong(1); }

// ---- geometry

Rect UIImage::PreserveSpriteAspectRatio(Rect rect, Vector2 spriteSize) const {
  // A sprite without extent on an axis has no aspect to keep.
  if (spriteSize.x == 0 || spriteSize.y == 0) return rect;
  // Shrinks one side and never enlarges the other. Example: a square sprite in a 200 by 100
  // rectangle has s = 1 and r = 2, so the width becomes 100; with pivot 0.5, x moves by 50 and the
  // image stays centred. The share of freed space before the image equals the pivot.
  const float s = spriteSize.x / spriteSize.y;
  const float r = rect.width / rect.height;
  const Vector2 pivot = rectTransform() ? rectTransform()->pivot() : Vector2(0.5f, 0.5f);
  if (s > r) {
    const float old = rect.height;
    rect.height = rect.width * (1.0f / s);
    rect.y += (old - rect.height) * pivot.y;
  } else {
    const float old = rect.width;
    rect.width = s * rect.height;
    rect.x += (old - rect.width) * pivot.x;
  }
  return rect;
}

Vector4 UIImage::GetDrawingDimensions(bool shouldPreserveAspect) const {
  const Ref<engine::Sprite> s = activeSprite();
  const Vector4 padding = s ? s->padding() : Vector4();
  const Vector2 size = s ? s->rect().size() : Vector2();
  Rect r = GetPixelAdjustedRect();
  const float w = std::nearbyint(size.x), h = std::nearbyint(size.y);
  // Comes before the padding, which is then taken as a share of the reduced rectangle.
  if (shouldPreserveAspect && size.sqrMagnitude() > 0) r = PreserveSpriteAspectRatio(r, size);
  // An axis the sprite has no whole pixel of keeps the rectangle's extent.
  Vector4 out = UIMath::RectRegion(r);
  if (w != 0) {
    // Padding is in sprite pixels and scales with the rectangle. Example: a sprite 100 wide with
    // 10 of padding on the left and 20 on the right, in a rectangle 200 wide at x = 0, is drawn
    // from 20 to 160.
    out.x = r.x + padding.x * r.width / w;
    out.z = r.x + (w - padding.z) * r.width / w;
  }
  if (h != 0) {
    out.y = r.y + padding.y * r.height / h;
    out.w = r.y + (h - padding.w) * r.height / h;
  }
  return out;
}

Vector4 UIImage::GetAdjustedBorders(Vector4 border, Rect adjustedRect) const {
  const Rect current = rectTransform() ? rectTransform()->rect() : Rect();
  // Entries axis and axis + 2 are the two borders of one axis: left and right at 0 and 2, bottom
  // and top at 1 and 3.
  float b[4] = {border.x, border.y, border.z, border.w};
  for (int axis = 0; axis < 2; ++axis) {
    const float now = axis == 0 ? current.width : current.height;
    const float adjusted = axis == 0 ? adjustedRect.width : adjustedRect.height;
    // Follows the pixel adjustment, so the borders grow or shrink with the rectangle; a rectangle
    // without extent is left out to avoid dividing by zero.
    if (now != 0) {
      const float scale = adjusted / now;
      b[axis] *= scale;
      b[axis + 2] *= scale;
    }
    const float sum = b[axis] + b[axis + 2];
    // Borders that do not fit are reduced in proportion until they meet. Example: 30 and 30 on a
    // width of 40 are scaled by 40 / 60 to 20 and 20, leaving no centre.
    if (adjusted < sum && sum != 0) {
      const float scale = adjusted / sum;
      b[axis] *= scale;
      b[axis + 2] *= scale;
    }
  }
  return {b[0], b[1], b[2], b[3]};
}

// Takes a point measured from the rectangle's lower left corner to one measured from the sprite's.
// Simple and filled images scale it: 50 of 200 on a sprite 64 wide gives 16. The bordered types
// treat each axis on its own, by the part of the slice the point falls in.
Vector2 UIImage::MapCoordinate(Vector2 local, Rect rect) const {
  const Ref<engine::Sprite> s = activeSprite();
  if (!s) return local;
  const Vector2 S = s->rect().size();
  const float size[2] = {rect.width, rect.height};
  float at[2] = {local.x, local.y};
  if (mType == Type::Simple || mType == Type::Filled) {
    for (int i = 0; i < 2; ++i) {
      if (size[i] != 0) at[i] = at[i] * S[i] / size[i];  // no extent: the axis stays
    }
    return {at[0], at[1]};
  }
  const Vector4 B = s->border();
  const Vector4 A = GetAdjustedBorders(B / pixelsPerUnit(), rect);
  const float bLow[2] = {B.x, B.y}, bHigh[2] = {B.z, B.w}, aLow[2] = {A.x, A.y}, aHigh[2] = {A.z, A.w};
  for (int i = 0; i < 2; ++i) {
    // Within the low border the distance from the low edge is kept as it is.
    if (at[i] <= aLow[i]) continue;
    if (size[i] - at[i] <= aHigh[i]) {
      // Within the high border the distance from the far edge is kept: 190 of 200 on a sprite 64
      // wide becomes 54, 10 from the end in both.
      at[i] -= size[i] - S[i];
    } else if (mType == Type::Sliced) {
      const float span = size[i] - aHigh[i] - aLow[i];
      // The stretched centre maps linearly. With borders of 10 on a width of 200 and a sprite 64
      // wide, 100 gives t = 0.5 and lands on 32. A centre without extent uses t = 0 instead of
      // dividing by it.
      const float t = span == 0 ? 0 : std::clamp((at[i] - aLow[i]) / span, 0.0f, 1.0f);
      at[i] = bLow[i] + t * (S[i] - bLow[i] - bHigh[i]);
    } else {
      const float L = S[i] - bLow[i] - bHigh[i];
      if (!(L > 0)) continue;  // no centre to repeat: the axis stays
      float u = at[i] - aLow[i];
      // Takes the remainder within one tile; the clamp catches rounding that would leave 0..L.
      // With borders of 10 and a sprite 64 wide, L is 44: at 100, u is 90, the remainder 2 and the
      // result 12.
      u = std::clamp(u - L * std::floor(u / L), 0.0f, L);
      at[i] = bLow[i] + u;
    }
  }
  return {at[0], at[1]};
}

bool UIImage::IsRaycastLocationValid(Vector2 screenPoint, const engine::Camera* eventCamera) const {
  // A threshold of 0 or less, or NaN, turns the alpha test off. Above 1 no alpha can reach it, so
  // nothing is hit.
  if (!(mAlphaHitTestMinimumThreshold > 0)) return true;
  if (mAlphaHitTestMinimumThreshold > 1) return false;
  const Ref<engine::Sprite> s = activeSprite();
  if (!s) return true;
  const canvas::RectTransform* rt = rectTransform();
  Vector2 local;
  if (!rt || !canvas::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local)) {
    return false;
  }
  const engine::Texture2D* texture = s->texture().Live() ? s->texture().Get() : nullptr;
  Rect rect = GetPixelAdjustedRect();
  if (mPreserveAspect && texture) {
    rect = PreserveSpriteAspectRatio(
        rect, Vector2(static_cast<float>(texture->width()), static_cast<float>(texture->height())));
  }
  // The local point is measured from the pivot; adding the pivot's share of the size measures it
  // from the lower left corner, as MapCoordinate expects. With pivot 0.5 and a width of 200, -100
  // becomes 0.
  local.x += rt->pivot().x * rect.width;
  local.y += rt->pivot().y * rect.height;
  if (!texture || !texture->isReadable()) {
    // Read, the texture would answer clear: the click counts instead.
    const std::string reason = texture ? "Texture '" + texture->name() + "' is not readable."
                                       : std::string("The sprite has no texture.");
    engine::Log::Error("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. " +
                       reason + " Also make sure to disable sprite packing for this sprite.");
    return true;
  }
  // In the sprite's pixels, then in the texture's, from the sprite's corner.
  const Vector2 p = MapCoordinate(local, rect);
  // The sprite's own offset comes first, as it may be one of many in the texture: 32 pixels into a
  // sprite that starts at 128 of 256 gives u = 0.625.
  const float u = (s->rect().x + p.x) / static_cast<float>(texture->width());
  const float v = (s->rect().y + p.y) / static_cast<float>(texture->height());
  return texture->GetPixelBilinear(u, v).a >= mAlphaHitTestMinimumThreshold;
}

void UIImage::OnPopulateMesh(RichVertexHelper& vh) {
  const Ref<engine::Sprite> s = activeSprite();
  if (!s) {
    RichGraphic::OnPopulateMesh(vh);
    return;
  }
  vh.Clear();
  const engine::Color32 c = color32();
  const Vector4 outer = s->outerUV();
  // A case that breaks ends in the plain rectangle after the switch; a case that returns has drawn
  // its own shape or leaves the list empty.
  switch (mType) {
    case Type::Simple:
      if (mUseSpriteMesh) {
        Rect r = GetPixelAdjustedRect();
        if (mPreserveAspect && s->rect().size().sqrMagnitude() > 0) r = PreserveSpriteAspectRatio(r, s->rect().size());
        const Vector2 pivot = rectTransform() ? rectTransform()->pivot() : Vector2(0.5f, 0.5f);
        RichVertexDraw::DrawSprite(vh, *s, r, c, pivot);
        return;
      }
      break;
    case Type::Sliced:
    case Type::Tiled: {
      // Without a border there is nothing to slice, and the sprite is drawn as a simple image. A
      // tiled image needs no border to repeat.
      if (mType == Type::Sliced && !hasBorder()) break;
      const float p = multipliedPixelsPerUnit();
      const Rect r = GetPixelAdjustedRect();
      const Vector4 border = s->border();
      // The sprite's border in pixels is divided by p into rectangle units, then fitted to the
      // rectangle. The tile size below uses the unfitted pixel border, so squeezed borders do not
      // change the size of the tiles.
      const Vector4 borders = GetAdjustedBorders(border / p, r);
      if (mType == Type::Sliced) {
        const Vector4 pad = s->padding() / p;
        const Vector4 region{r.x + pad.x, r.y + pad.y, r.x + r.width - pad.z, r.y + r.height - pad.w};
        RichVertexDraw::DrawSliced(vh, region, outer, s->innerUV(), borders, c, mFillCenter);
      } else {
        // One tile is the sprite's centre: 64 wide with borders of 10 and 10 at p = 2 gives 22.
        const float tileW = (s->rect().width - border.x - border.z) / p;
        const float tileH = (s->rect().height - border.y - border.w) / p;
        RichVertexDraw::DrawTiled(vh, UIMath::RectRegion(r), outer, s->innerUV(), borders, tileW, tileH, c, mFillCenter);
      }
      return;
    }
    case Type::Filled:
      // Below the same limit at which RadialCut gives up, the cleared list stays empty and nothing
      // is shown.
      if (mFillAmount >= 0.001f) {
        RichVertexDraw::DrawFilled(vh, GetDrawingDimensions(mPreserveAspect), outer, c, mFillAmount,
                                   static_cast<int32_t>(mFillMethod), mFillOrigin, mFillClockwise);
      }
      return;
    default:
      return;  // not an image type (logged when it woke)
  }
  RichVertexDraw::DrawRect(vh, GetDrawingDimensions(mPreserveAspect), outer, c);
}

// ---- life

void UIImage::Awake() {
  RichGraphic::Awake();
  // A bad type is only logged, and mType keeps its value; OnPopulateMesh then draws nothing for
  // it.
  const int32_t type = static_cast<int32_t>(mType);
  if (type < 0 || type > 3) {
    engine::Log::Error("UIImage " + gameObject()->name() + ": type " + std::to_string(type) +
                       " is no image type; nothing is drawn");
  }
  const bool linear = mFillMethod == FillMethod::Horizontal || mFillMethod == FillMethod::Vertical;
  // Linear fills start from one of two edges, radial ones from one of four, so origin 2 is kept
  // for Radial360 but reset for Horizontal.
  if (mFillOrigin < 0 || mFillOrigin > (linear ? 1 : 3)) {
    engine::Log::Warning("UIImage " + gameObject()->name() + ": fill origin " + std::to_string(mFillOrigin) +
                         " is out of range; 0 is used");
    mFillOrigin = 0;
  }
  mFillAmount = FillAmountOf(mFillAmount);
}

void UIImage::OnEnable() {
  RichGraphic::OnEnable();
  // An image enabled before its atlas is loaded starts waiting here.
  TrackSprite();
}

void UIImage::OnDisable() {
  RichGraphic::OnDisable();
  // The flag spares images that never waited a search of the list.
  if (mTracked) UnTrackImage(this);
}

void UIImage::OnDestroy() {
  // Compares raw pointers, so the entries are found whatever state the image is in, and removes
  // all of them, where UnTrackImage removes one.
  std::erase_if(Tracked().images, [this](const Ref<UIImage>& g) { return g.Raw() == this; });
  RichGraphic::OnDestroy();
}

void UIImage::ReleaseHeld() {
  // Leaves the waiting list before the sprites are let go, so RebuildImage no longer meets an
  // image that has released them.
  std::erase_if(Tracked().images, [this](const Ref<UIImage>& g) { return g.Raw() == this; });
  mSprite = {};
  mOverrideSprite = {};
  RichGraphic::ReleaseHeld();
}

// ---- waiting for textures

void UIImage::TrackSprite() {
  const Ref<engine::Sprite> s = activeSprite();
  // Only a sprite that exists but has no live texture has something to wait for.
  if (s && !s->texture().Live()) {
    TrackImage(this);
    mTracked = true;
  }
}

void UIImage::TrackImage(UIImage* g) {
  Waiting& w = Tracked();
  // One listener serves all images: the first one to wait registers it, and it stays registered
  // when the list runs empty.
  if (w.listener == 0) w.listener = engine::SpriteAtlas::atlasRegistered().Add(&UIImage::RebuildImage);
  w.images.emplace_back(g);
}

void UIImage::UnTrackImage(UIImage* g) {
  std::vector<Ref<UIImage>>& list = Tracked().images;
  auto it = std::find_if(list.begin(), list.end(), [g](const Ref<UIImage>& e) { return e.Raw() == g; });
  // An image that RebuildImage has already taken off the list is simply not found.
  if (it != list.end()) list.erase(it);
}

// Runs when an atlas is registered. It walks from the back, so erasing an entry does not shift
// those still to be visited. Destroyed images are dropped, images whose sprite the atlas can bind
// are dropped and marked, and the rest go on waiting.
void UIImage::RebuildImage(const Ref<engine::SpriteAtlas>& spriteAtlas) {
  std::vector<Ref<UIImage>>& list = Tracked().images;
  for (size_t i = list.size(); i-- > 0;) {
    if (i >= list.size()) continue;  // a mark below may have changed the list
    // A copy, not a reference: the erase below destroys the list's own entry while g is still
    // needed.
    const Ref<UIImage> g = list[i];
    if (!g.Live()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const Ref<engine::Sprite> s = g->activeSprite();
    if (s && spriteAtlas.Live() && spriteAtlas->CanBindTo(s.Get())) {
      // Erased before the mark, since SetAllDirty may change the list and i would then point at
      // another entry.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      g->SetAllDirty();
    }
  }
}

int32_t UIImage::TrackedCount() { return static_cast<int32_t>(Tracked().images.size()); }

void UIImage::ResetForTests() {
  Waiting& w = Tracked();
  // The listener is removed before its handle is lost with the old state; the next image to wait
  // registers a new one.
  if (w.listener != 0) engine::SpriteAtlas::atlasRegistered().Remove(w.listener);
  w = Waiting();
}

}  // namespace orlith
