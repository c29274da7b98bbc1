/*
 * Turns a sprite into the quads or fan of a UI image, and answers raycasts by the sprite's alpha.
 * Setters store a value and mark the graphic dirty only when it differs; the next rebuild reaches
 * OnPopulateMesh, which picks a layout by type. Sliced and tiled images cut each axis into
 * segments and cross them into a grid, while simple and filled ones start from one rectangle and
 * trim it. PopulatesRectQuad tells the base class when all this would come to a single whole quad,
 * so its conditions must stay in step with OnPopulateMesh.
 */
#include "platform/canvas/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"

namespace canvas {

using engine::Rect;
using engine::Vector2;
using engine::Vector4;

ENGINE_DEFINE_ENUM(Image::Type, "Engine.UI.Image.Type", "Engine.UIModule", {"Simple", Image::Type::Simple},
                   {"Sliced", Image::Type::Sliced}, {"Tiled", Image::Type::Tiled}, {"Filled", Image::Type::Filled})
ENGINE_DEFINE_ENUM(Image::FillMethod, "Engine.UI.Image.FillMethod", "Engine.UIModule",
                   {"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical},
                   {"Radial90", Image::FillMethod::Radial90}, {"Radial180", Image::FillMethod::Radial180},
                   {"Radial360", Image::FillMethod::Radial360})

ENGINE_DEFINE_TYPE(Image, "Engine.UI.Image", "Engine.UIModule")

ENGINE_REFLECT(Image) {
  using engine::Visibility;
  // Fields bind straight to the members and bypass the setters, so a loaded fill amount or origin
  // may lie outside the range a setter would give. The drawing code therefore tests for amounts at
  // or below 0 and at or above 1 itself.
  r.Field("m_Sprite", &Image::sprite_, Visibility::Private);
  r.Field("m_Type", &Image::type_, Visibility::Private);
  r.Field("m_PreserveAspect", &Image::preserveAspect_, Visibility::Private);
  r.Field("m_FillCenter", &Image::fillCenter_, Visibility::Private);
  r.Field("m_FillMethod", &Image::fillMethod_, Visibility::Private);
  r.Field("m_FillAmount", &Image::fillAmount_, Visibility::Private);
  r.Field("m_FillClockwise", &Image::fillClockwise_, Visibility::Private);
  r.Field("m_FillOrigin", &Image::fillOrigin_, Visibility::Private);
  r.Property("sprite", &Image::sprite, &Image::set_sprite);
  r.Property("type", &Image::type, &Image::set_type);
  r.Property("preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect);
  r.Property("fillCenter", &Image::fillCenter, &Image::set_fillCenter);
  r.Property("fillMethod", &Image::fillMethod, &Image::set_fillMethod);
  r.Property("fillAmount", &Image::fillAmount, &Image::set_fillAmount);
  r.Property("fillClockwise", &Image::fillClockwise, &Image::set_fillClockwise);
  r.Property("fillOrigin", &Image::fillOrigin, &Image::set_fillOrigin);
  r.Property("pixelsPerUnit", &Image::pixelsPerUnit);
  r.Property("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold,
             &Image::set_alphaHitTestMinimumThreshold);
  r.Method("SetNativeSize", &Image::SetNativeSize);
}

namespace {

constexpr float kPi = engine::Mathf::PI;
// More tiles than this many quads would pass the mesh's vertex limit anyway.
constexpr size_t kMaxQuads = 65000 / 4;

// One run of an axis: positions and the texture coordinates they show.
struct Segment {
  // Positions run from p0 to p1 in the graphic's units, while t0 to t1 is the matching stretch of
  // normalised texture coordinates.
  float p0, p1, t0, t1;
};

Rect OuterUv(const engine::Sprite& s) { return s.uvRect(); }

// The rect inside the borders, in texture coordinates.
Rect InnerUv(const engine::Sprite& s) {
  const auto& tex = s.texture();
  Rect r = s.rect();
  // The border holds left, bottom, right and top in x, y, z and w, in texture pixels. A sprite
  // covering a 100-pixel-wide texture with borders of 10 gives 0.1 to 0.9. Without a live texture
  // the divisor is 1, which avoids reading a dead object.
  Vector4 b = s.border();
  float w = tex.Live() ? static_cast<float>(tex->width()) : 1.0f;
  float h = tex.Live() ? static_cast<float>(tex->height()) : 1.0f;
  return Rect::MinMaxRect((r.xMin() + b.x) / w, (r.yMin() + b.y) / h, (r.xMax() - b.z) / w, (r.yMax() - b.w) / h);
}

// Border sizes shrunk alike where the rectangle is smaller than both together.
void FitBorders(float size, float& lo, float& hi) {
  // With size 30 and borders 20 and 40 the sum is 60, so both are halved to 10 and 20 and meet
  // exactly. The test for a positive sum keeps the division away from zero.
  float sum = lo + hi;
  if (sum > size && sum > 0) {
    float k = size / sum;
    lo *= k;
    hi *= k;
  }
}

// The three runs of one axis: a border, the middle (stretched, or tiled at
// `tile` units when above 0), the other border. Runs of no length are left out.
std::vector<Segment> Axis(float min, float max, float lo, float hi, float o0, float i0, float i1, float o1,
                          float tile, bool& tooMany) {
  // The o values are the sprite's outer edges in the texture and the i values its inner,
  // border-side edges. For 0 to 100 with borders of 10 and a tile of 30, the runs are 0-10, 10-40,
  // 40-70, 70-90 and 90-100.
  std::vector<Segment> out;
  FitBorders(max - min, lo, hi);
  if (lo > 0) out.push_back({min, min + lo, o0, i0});
  float a = min + lo, b = max - hi;
  if (b > a) {
    if (tile > 0) {
      // Counted before the loop, so a tiny tile cannot build a huge list first. The caller must
      // look at tooMany, since the empty result alone also occurs for an axis of no length.
      double count = std::ceil((b - a) / tile);
      if (count > static_cast<double>(kMaxQuads)) {
        tooMany = true;
        return {};
      }
      for (float p = a; p < b; p += tile) {
        float end = std::min(p + tile, b);
        // The last tile is cut, not squeezed: a 20-unit remainder of a 30-unit tile shows two
        // thirds of the inner texture range.
        out.push_back({p, end, i0, i0 + (i1 - i0) * ((end - p) / tile)});
      }
    } else {
      out.push_back({a, b, i0, i1});
    }
  }
  if (hi > 0) out.push_back({max - hi, max, i1, o1});
  return out;
}

void AddQuad(VertexHelper& vh, Rect pos, Rect uv, engine::Color32 c) { vh.AddRectQuad(pos, uv, c); }

// Where the ray from `c` at angle `a` leaves the unit square (c inside or on it).
Vector2 Exit(Vector2 c, float a) {
  float dx = std::cos(a), dy = std::sin(a);
  float t = std::numeric_limits<float>::infinity();
  // The nearest wall in the ray's direction wins. From the centre (0.5, 0.5) at angle 0 only the
  // right wall counts, t is 0.5 and the exit is (1, 0.5). The small thresholds keep a nearly
  // parallel wall from being divided by almost zero.
  if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
  if (dx < -1e-6f) t = std::min(t, -c.x / dx);
  if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
  if (dy < -1e-6f) t = std::min(t, -c.y / dy);
  if (!std::isfinite(t)) t = 0;
  // The clamp takes off rounding that would put the point just outside the square.
  return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

// The sector of the unit square swept from `start` by `sweep` radians (negative:
// clockwise) about `c`, as a fan of points around c.
std::vector<Vector2> Sector(Vector2 c, float start, float sweep) {
  // The outline is the exit point at the start angle, the square's corners passed on the way, then
  // the exit point at the end angle. From the centre, starting at 0 and sweeping a quarter turn,
  // that is (1, 0.5), (1, 1), (0.5, 1).
  std::vector<Vector2> fan{Exit(c, start)};
  float dir = sweep < 0 ? -1.0f : 1.0f, span = std::fabs(sweep);
  const Vector2 corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  std::vector<std::pair<float, Vector2>> inside;
  for (Vector2 k : corners) {
    Vector2 d = k - c;
    if (d.sqrMagnitude() < 1e-10f) continue;  // the centre itself
    // The corner's angle is measured from the start in the direction of the sweep and wrapped into
    // one turn, so a single comparison and sort serve both directions.
    float rel = (std::atan2(d.y, d.x) - start) * dir;
    rel = std::fmod(rel, 2 * kPi);
    if (rel < 0) rel += 2 * kPi;
    // A corner lying on either end of the sweep is left out, as the exit points already supply it.
    if (rel > 1e-5f && rel < span - 1e-5f) inside.emplace_back(rel, k);
  }
  std::sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [rel, k] : inside) fan.push_back(k);
  fan.push_back(Exit(c, start + sweep));
  return fan;
}

void AddRadial(VertexHelper& vh, Rect pos, Rect uv, engine::Color32 c, Image::FillMethod method, int origin,
               bool clockwise, float amount) {
  Vector2 centre;
  float range, start;
  float deg = kPi / 180;
  // Wraps any stored origin into 0 to 3, negative ones included: -1 becomes 3 and 5 becomes 1.
  int k = ((origin % 4) + 4) % 4;
  if (method == Image::FillMethod::Radial90) {
    const Vector2 at[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    centre = at[k];
    range = 90 * deg;
    // Angles run counterclockwise from the x axis. At origin 0 the centre is the lower left
    // corner: a clockwise fill starts at 90 degrees and sweeps down to 0, the other starts at 0
    // and sweeps up to 90.
    start = (90 - 90 * k) * deg - (clockwise ? 0 : range);
  } else if (method == Image::FillMethod::Radial180) {
    const Vector2 at[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    centre = at[k];
    range = 180 * deg;
    start = (180 - 90 * k) * deg - (clockwise ? 0 : range);
  } else {
    centre = {0.5f, 0.5f};
    range = 360 * deg;
    // Origins 0 to 3 start at the bottom, right, top and left. A clockwise quarter from origin 0
    // goes from -90 to -180 degrees, giving the outline (0.5, 0), (0, 0), (0, 0.5).
    start = (-90 + 90 * k) * deg;
  }
  std::vector<Vector2> fan = Sector(centre, start, (clockwise ? -1.0f : 1.0f) * range * amount);
  // One normalised point yields both position and texture coordinate, so the picture stays in
  // place as the fill grows.
  auto place = [&](Vector2 n) {
    return std::pair{engine::Vector3(pos.x + pos.width * n.x, pos.y + pos.height * n.y, 0),
                     Vector4(uv.x + uv.width * n.x, uv.y + uv.height * n.y, 0, 0)};
  };
  int base = vh.currentVertCount();
  auto [cp, cu] = place(centre);
  vh.AddVert(cp, c, cu);
  for (Vector2 n : fan) {
    auto [p, u] = place(n);
    vh.AddVert(p, c, u);
  }
  for (int i = 1; i + 1 <= static_cast<int>(fan.size()) - 1; ++i) vh.AddTriangle(base, base + i, base + i + 1);
}

}  // namespace

void Image::set_sprite(engine::Ref<engine::Sprite> sprite) {
  if (sprite_ == sprite) return;
  // Hints: a sprite of the same size needs no layout, one on the same texture no
  // new material.
  Vector2 oldSize = sprite_.Live() ? sprite_->rect().size() : Vector2();
  Vector2 newSize = sprite.Live() ? sprite->rect().size() : Vector2();
  engine::Texture2D* oldTex = sprite_.Live() ? sprite_->texture().Get() : nullptr;
  engine::Texture2D* newTex = sprite.Live() ? sprite->texture().Get() : nullptr;
  // Both hints are written on each change, so a false also replaces a true left over from before.
  // They compare against the old sprite and so must be worked out before sprite_ is overwritten.
  set_skipLayoutUpdate(oldSize.x == newSize.x && oldSize.y == newSize.y);
  set_skipMaterialUpdate(oldTex == newTex);
  sprite_ = std::move(sprite);
  ForgetRectQuad();
  SetAllDirty();
}

void Image::set_type(Type t) {
  if (type_ != t) type_ = t, Changed();
}
void Image::set_preserveAspect(bool p) {
  if (preserveAspect_ != p) preserveAspect_ = p, Changed();
}
void Image::set_fillCenter(bool f) {
  if (fillCenter_ != f) fillCenter_ = f, Changed();
}
void Image::set_fillMethod(FillMethod m) {
  // An origin means something different for each method, so it starts again at 0; a caller setting
  // both must set the method first.
  if (fillMethod_ != m) fillMethod_ = m, fillOrigin_ = 0, Changed();
}
void Image::set_fillAmount(float amount) {
  // NaN passes through clamp and never equals itself, so without this each later set would count
  // as a change.
  amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  if (fillAmount_ != amount) fillAmount_ = amount, Changed();
}
void Image::set_fillClockwise(bool c) {
  if (fillClockwise_ != c) fillClockwise_ = c, Changed();
}
void Image::set_fillOrigin(int32_t origin) {
  if (fillOrigin_ != origin) fillOrigin_ = origin, Changed();
}

float Image::pixelsPerUnit() const {
  float spritePpu = sprite_.Live() ? sprite_->pixelsPerUnit() : 100.0f;
  Canvas* c = canvas();
  float reference = c ? c->referencePixelsPerUnit() : 100.0f;
  // A sprite at 200 pixels per unit on a canvas with reference 100 gives 2, so a 10-pixel border
  // covers 5 units. A zero or negative value on either side would spoil later divisions, hence the
  // fallback to 1.
  float ppu = spritePpu / reference;
  return std::isfinite(ppu) && ppu > 0 ? ppu : 1.0f;
}

engine::Ref<engine::Texture> Image::mainTexture() const {
  if (sprite_.Live() && sprite_->texture().Live()) return engine::Ref<engine::Texture>(sprite_->texture());
  engine::Ref<engine::Material> m = material();
  if (m.Live() && m->mainTexture().Live()) return m->mainTexture();
  return Graphic::mainTexture();
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, const engine::Camera* eventCamera) const {
  // Written as a negation so that a NaN threshold also turns the alpha test off.
  if (!(alphaHitThreshold_ > 0)) return true;
  if (alphaHitThreshold_ > 1) return false;
  // Nothing to read the alpha from: the rectangle decides.
  if (!sprite_.Live() || !sprite_->texture().Live() || !sprite_->texture()->isReadable()) return true;
  const RectTransform* rt = rectTransform();
  Vector2 local;
  if (!rt || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local)) {
    return false;
  }
  Rect r = GetPixelAdjustedRect();
  // Guards the divisions below against an empty rectangle, and rejects NaN sizes too.
  if (!(r.width > 0) || !(r.height > 0)) return false;
  Rect uv = OuterUv(*sprite_);
  float u = uv.x + uv.width * ((local.x - r.x) / r.width);
  float v = uv.y + uv.height * ((local.y - r.y) / r.height);
  return sprite_->texture()->GetPixelBilinear(u, v).a >= alphaHitThreshold_;
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!sprite_.Live() || !rt) return;
  float ppu = pixelsPerUnit();
  // With both anchors at one point the size delta is the size itself. A 64 by 32 sprite at 2
  // pixels per unit becomes 32 by 16.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta(sprite_->rect().size() / ppu);
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  if (!sprite_.Live()) {
    Graphic::OnPopulateMesh(vh);
    return;
  }
  vh.Clear();
  const engine::Sprite& s = *sprite_;
  Rect r = GetPixelAdjustedRect();
  engine::Color32 c = color32();
  Rect outer = OuterUv(s);

  if (type_ == Type::Sliced || type_ == Type::Tiled) {
    Vector4 border = s.border() / pixelsPerUnit();
    bool hasBorder = border.sqrMagnitude() > 0;
    if (type_ == Type::Sliced && !hasBorder) {
      AddQuad(vh, r, outer, c);
      return;
    }
    Rect inner = InnerUv(s);
    // A tile is the sprite's middle part in canvas units. Sliced passes zero, which makes Axis
    // stretch the middle; a tiled sprite whose borders leave no middle on an axis takes the same
    // path.
    Vector2 tile = type_ == Type::Tiled
                       ? Vector2((s.rect().width - s.border().x - s.border().z) / pixelsPerUnit(),
                                 (s.rect().height - s.border().y - s.border().w) / pixelsPerUnit())
                       : Vector2();
    bool tooMany = false;
    auto xs = Axis(r.xMin(), r.xMax(), border.x, border.z, outer.xMin(), inner.xMin(), inner.xMax(), outer.xMax(),
                   tile.x, tooMany);
    auto ys = Axis(r.yMin(), r.yMax(), border.y, border.w, outer.yMin(), inner.yMin(), inner.yMax(), outer.yMax(),
                   tile.y, tooMany);
    // Each axis may pass its own limit while the grid does not: 200 by 200 runs make 40000 quads
    // against a limit of 16250.
    if (tooMany || xs.size() * ys.size() > kMaxQuads) {
      engine::Log::Error("Image: too many tiles for one mesh; nothing drawn");
      return;
    }
    bool xCentre0 = border.x > 0, yCentre0 = border.y > 0;
    for (size_t j = 0; j < ys.size(); ++j) {
      // A border run exists only where that border is above zero, so the middle starts at index 1
      // with a lower border and at 0 without one. Tiling can put several runs in the middle, and
      // fillCenter_ drops all cells that are middle on both axes.
      bool yMiddle = j >= (yCentre0 ? 1u : 0u) && j < ys.size() - (border.w > 0 ? 1u : 0u);
      for (size_t i = 0; i < xs.size(); ++i) {
        bool xMiddle = i >= (xCentre0 ? 1u : 0u) && i < xs.size() - (border.z > 0 ? 1u : 0u);
        if (xMiddle && yMiddle && !fillCenter_) continue;
        const Segment& x = xs[i];
        const Segment& y = ys[j];
        AddQuad(vh, Rect::MinMaxRect(x.p0, y.p0, x.p1, y.p1), Rect::MinMaxRect(x.t0, y.t0, x.t1, y.t1), c);
      }
    }
    return;
  }

  // Simple and Filled draw the whole sprite, kept to its aspect when asked.
  if (preserveAspect_ && s.rect().height > 0 && r.height > 0) {
    float spriteRatio = s.rect().width / s.rect().height;
    float rectRatio = r.width / r.height;
    Vector2 pivot = rectTransform() ? rectTransform()->pivot() : Vector2(0.5f, 0.5f);
    // The side that is too long shrinks, and the pivot shares out the spare room. A square sprite
    // in a 200 by 100 rectangle gets width 100, and a pivot of 0.5 moves it 50 to the right.
    if (spriteRatio > rectRatio) {
      float h = r.width / spriteRatio;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    } else {
      float w = r.height * spriteRatio;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    }
  }
  if (type_ != Type::Filled) {
    AddQuad(vh, r, outer, c);
    return;
  }
  if (fillAmount_ <= 0) return;
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    bool horizontal = fillMethod_ == FillMethod::Horizontal;
    bool fromEnd = fillOrigin_ == 1;
    Rect pos = r, uv = outer;
    float a = fillAmount_;
    if (horizontal) {
      // Position and texture are cut by the same fraction, so the sprite is uncovered rather than
      // squeezed. At a quarter of a 200-unit width from the end, the quad covers the last 50 units
      // and shows the last quarter of the sprite.
      float w = r.width * a, u = outer.width * a;
      if (fromEnd) pos.x = r.xMax() - w, uv.x = outer.xMax() - u;
      pos.width = w, uv.width = u;
    } else {
      float h = r.height * a, v = outer.height * a;
      if (fromEnd) pos.y = r.yMax() - h, uv.y = outer.yMax() - v;
      pos.height = h, uv.height = v;
    }
    AddQuad(vh, pos, uv, c);
    return;
  }
  // A full turn needs no fan; one plain quad covers the rectangle.
  if (fillAmount_ >= 1) {
    AddQuad(vh, r, outer, c);
    return;
  }
  AddRadial(vh, r, outer, c, fillMethod_, fillOrigin_, fillClockwise_, fillAmount_);
}

// Where the populate comes to one quad of the whole rect and sprite: Simple
// without kept aspect, Sliced with no border at all (its border test is then
// false), Filled in full unless a horizontal or vertical fill runs from the end
// (that one subtracts the width back, which may round) or scales by a stored
// amount other than one.
bool Image::PopulatesWholeSprite() const {
  switch (type_) {
    case Type::Simple:
      return !preserveAspect_;
    case Type::Sliced: {
      // Reads the sprite without a check, so callers must have found it live first.
      const Vector4 b = sprite_->border();
      return b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0;
    }
    case Type::Filled:
      if (preserveAspect_) return false;
      if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        return fillAmount_ == 1 && fillOrigin_ != 1;
      }
      return fillAmount_ >= 1;
    default:
      return false;
  }
}

bool Image::PopulatesRectQuad(RectQuad& quad) const {
  // A subclass may override the populate step, so only an exact Image may promise the single quad.
  if (typeid(*this) != typeid(Image)) return false;
  if (!sprite_.Live()) {
    quad.uv = Rect(0, 0, 1, 1);  // the base graphic's quad
    return true;
  }
  if (!PopulatesWholeSprite()) return false;
  quad.uv = OuterUv(*sprite_);
  // Lets the base class notice when the sprite's texture or its size changes and the kept
  // coordinates no longer hold.
  quad.sprite = sprite_.Raw();
  return true;
}

void Image::ReleaseHeld() {
  sprite_ = {};
  Graphic::ReleaseHeld();
}

}  // namespace canvas
