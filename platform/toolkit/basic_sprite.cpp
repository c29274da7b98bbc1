#include "platform/toolkit/basic_sprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/engine/reflection.h"

namespace toolkit {

using engine::Color32;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_ABSTRACT_TYPE(BasicSprite, "Toolkit.BasicSprite", "Toolkit")

ENGINE_DEFINE_ENUM(BasicSprite::Type, "Toolkit.BasicSprite.Type", "Toolkit", {"Simple", BasicSprite::Type::Simple},
                   {"Sliced", BasicSprite::Type::Sliced}, {"Tiled", BasicSprite::Type::Tiled},
                   {"Filled", BasicSprite::Type::Filled}, {"Advanced", BasicSprite::Type::Advanced})
ENGINE_DEFINE_ENUM(BasicSprite::FillDirection, "Toolkit.BasicSprite.FillDirection", "Toolkit",
                   {"Horizontal", BasicSprite::FillDirection::Horizontal},
                   {"Vertical", BasicSprite::FillDirection::Vertical},
                   {"Radial90", BasicSprite::FillDirection::Radial90},
                   {"Radial180", BasicSprite::FillDirection::Radial180},
                   {"Radial360", BasicSprite::FillDirection::Radial360})
ENGINE_DEFINE_ENUM(BasicSprite::Flip, "Toolkit.BasicSprite.Flip", "Toolkit", {"Nothing", BasicSprite::Flip::Nothing},
                   {"Horizontally", BasicSprite::Flip::Horizontally}, {"Vertically", BasicSprite::Flip::Vertically},
                   {"Both", BasicSprite::Flip::Both})

// The class has no script class of its own: these reach scripts on each bound sprite.
ENGINE_REFLECT(BasicSprite) {
  r.Property("type", &BasicSprite::type, &BasicSprite::set_type).Copied();
  r.Property("fillDirection", &BasicSprite::fillDirection, &BasicSprite::set_fillDirection).Copied();
  r.Property("fillAmount", &BasicSprite::fillAmount, &BasicSprite::set_fillAmount).Copied();
  r.Property("fillCenter", &BasicSprite::fillCenter, &BasicSprite::set_fillCenter).Copied();
  r.Property("invert", &BasicSprite::invert, &BasicSprite::set_invert).Copied();
  r.Property("flip", &BasicSprite::flip, &BasicSprite::set_flip).Copied();
}

void BasicSprite::set_type(Type t) {
  if (t == type_) return;
  type_ = t;
  MarkAsChanged();
}
void BasicSprite::set_fillDirection(FillDirection d) {
  if (d == fillDirection_) return;
  fillDirection_ = d;
  MarkAsChanged();
}
void BasicSprite::set_fillAmount(float f) {
  f = engine::Mathf::Clamp01(f);
  if (f == fillAmount_) return;
  fillAmount_ = f;
  MarkAsChanged();
}
void BasicSprite::set_invert(bool on) {
  if (on == invert_) return;
  invert_ = on;
  MarkAsChanged();
}
void BasicSprite::set_fillCenter(bool on) {
  if (on == fillCenter_) return;
  fillCenter_ = on;
  MarkAsChanged();
}
void BasicSprite::set_flip(Flip f) {
  if (f == flip_) return;
  flip_ = f;
  InputsChanged();
  MarkAsChanged();
}

int32_t BasicSprite::minWidth() const {
  if (type_ == Type::Sliced || type_ == Type::Advanced) {
    const Vector4 b = border() * pixelSize();
    return std::max(Widget::minWidth(), engine::Mathf::RoundToInt(b.x + b.z));
  }
  return Widget::minWidth();
}

int32_t BasicSprite::minHeight() const {
  if (type_ == Type::Sliced || type_ == Type::Advanced) {
    const Vector4 b = border() * pixelSize();
    return std::max(Widget::minHeight(), engine::Mathf::RoundToInt(b.y + b.w));
  }
  return Widget::minHeight();
}

namespace {

// One quad: v = (x0, y0, x1, y1), uv the same corners. Straight into the lists
// (the hot path of every sprite fill); the same as four AddRichVert and two
// AddTriangle calls.
[[gnu::always_inline]] inline void Quad(UIGeometry& g, Vector4 v, Vector4 uv, Color32 c) {
  std::vector<Vector3>& verts = g.verts();
  std::vector<Vector2>& uvs = g.uvs();
  std::vector<Color32>& colors = g.colors();
  std::vector<int32_t>& ids = *g.mIndices;
  const auto n = static_cast<int32_t>(verts.size());
  // Element by element: cheaper than growing each list by resize for four entries.
  verts.push_back({v.x, v.y, 0});
  verts.push_back({v.x, v.w, 0});
  verts.push_back({v.z, v.w, 0});
  verts.push_back({v.z, v.y, 0});
  uvs.push_back({uv.x, uv.y});
  uvs.push_back({uv.x, uv.w});
  uvs.push_back({uv.z, uv.w});
  uvs.push_back({uv.z, uv.y});
  for (int k = 0; k < 4; ++k) colors.push_back(c);
  for (int32_t q : {n, n + 1, n + 2, n + 2, n + 3, n}) ids.push_back(q);
}

// Tiles v with copies of a tile of `tile` size showing uv; the last row and column
// are cut, and so are their uvs.
void Tiles(UIGeometry& g, Vector4 v, Vector4 uv, Vector2 tile, Color32 c) {
  if (!(tile.x > 0.5f) || !(tile.y > 0.5f)) {  // degenerate (or NaN) tiles: one stretched quad
    Quad(g, v, uv, c);
    return;
  }
  // Refused before anything is appended: a huge rect of small tiles would
  // otherwise build millions of quads before the pass's vertex limit drops them.
  const double quads = std::ceil(static_cast<double>(v.z - v.x) / tile.x) * std::ceil(static_cast<double>(v.w - v.y) / tile.y);
  if (!(quads <= 65000.0 / 4)) {
    throw std::length_error("tiled fill of " + std::to_string(quads) + " tiles: more than 65000 vertices");
  }
  for (float y0 = v.y; y0 < v.w; y0 += tile.y) {
    const float y1 = std::min(y0 + tile.y, v.w);
    const float vy1 = uv.y + (uv.w - uv.y) * ((y1 - y0) / tile.y);
    for (float x0 = v.x; x0 < v.z; x0 += tile.x) {
      const float x1 = std::min(x0 + tile.x, v.z);
      const float ux1 = uv.x + (uv.z - uv.x) * ((x1 - x0) / tile.x);
      Quad(g, {x0, y0, x1, y1}, {uv.x, uv.y, ux1, vy1}, c);
    }
  }
}

// The quarter of a radial fill with its pivot p, the axis the sweep starts along
// (s) and the one it ends along (e): the part swept by f (0..1) of a right angle.
// Positions and uvs are both bilinear in (along e, along s).
struct Frame {
  Vector2 p, s, e;        // positions: pivot and the two full axes
  Vector2 up, us, ue;     // uvs likewise
};
void RadialQuarter(UIGeometry& g, const Frame& fr, float f, Color32 c) {
  if (f <= 0) return;
  auto at = [&](float ne, float ns) {
    return std::pair<Vector2, Vector2>{fr.p + fr.e * ne + fr.s * ns, fr.up + fr.ue * ne + fr.us * ns};
  };
  const float angle = f * std::numbers::pi_v<float> * 0.5f;
  const float sn = std::sin(angle), cs = std::cos(angle);
  std::pair<Vector2, Vector2> k[4];
  k[0] = at(0, 0);
  k[1] = at(0, 1);
  if (f >= 1) {
    k[2] = at(1, 1);
    k[3] = at(1, 0);
  } else if (sn <= cs) {  // the ray leaves through the far end of the start axis
    k[2] = k[3] = at(sn / cs, 1);
  } else {
    k[2] = at(1, 1);
    k[3] = at(1, cs / sn);
  }
  const int32_t n = g.currentVertCount();
  for (auto& [pos, uv] : k) g.AddRichVert({pos.x, pos.y, 0}, c, uv);
  g.AddTriangle(n, n + 1, n + 2);
  g.AddTriangle(n + 2, n + 3, n);
}

}  // namespace

void BasicSprite::SimpleFill(UIGeometry& g, Vector4 v, Rect uv, Color32 c) {
  Quad(g, v, FlippedEdges(uv, flip_), c);
}

void BasicSprite::TiledFill(UIGeometry& g, Vector4 v, Rect uv, Vector2 tile, Color32 c) {
  Tiles(g, v, FlippedEdges(uv, flip_), tile, c);
}

void BasicSprite::SlicedFill(UIGeometry& g, Vector4 v, Color32 c, bool advanced) {
  const Vector4 b = border() * pixelSize();
  const Rect o = outerUV(), in = innerUV();
  if (b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0 && !advanced) {
    SimpleFill(g, v, o, c);
    return;
  }
  // Column and row edges of positions and uvs.
  const float xs[4] = {v.x, v.x + b.x, v.z - b.z, v.z};
  const float ys[4] = {v.y, v.y + b.y, v.w - b.w, v.w};
  const float us[4] = {o.x, in.x, in.x + in.width, o.x + o.width};
  const float vs[4] = {o.y, in.y, in.y + in.height, o.y + o.height};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const bool center = row == 1 && col == 1;
      AdvancedType kind = AdvancedType::Sliced;
      if (center) {
        kind = fillCenter_ ? (advanced ? centerType : AdvancedType::Sliced) : AdvancedType::Invisible;
      } else if (advanced) {
        if (col == 0 && row == 1) kind = leftType;
        if (col == 2 && row == 1) kind = rightType;
        if (row == 0 && col == 1) kind = bottomType;
        if (row == 2 && col == 1) kind = topType;
      }
      if (kind == AdvancedType::Invisible) continue;
      const Vector4 pos{xs[col], ys[row], xs[col + 1], ys[row + 1]};
      if (pos.z - pos.x <= 0 || pos.w - pos.y <= 0) continue;
      const Vector4 uv{us[col], vs[row], us[col + 1], vs[row + 1]};
      if (kind == AdvancedType::Tiled) {
        // A tile is the part's own pixel size in the texture.
        Vector2 tile(pos.z - pos.x, pos.w - pos.y);
        engine::Ref<engine::Texture> tex = mainTexture();
        if (tex.Live()) {
          if (col == 1) tile.x = (uv.z - uv.x) * static_cast<float>(tex->width()) * pixelSize();
          if (row == 1) tile.y = (uv.w - uv.y) * static_cast<float>(tex->height()) * pixelSize();
        }
        Tiles(g, pos, uv, tile, c);
      } else {
        Quad(g, pos, uv, c);
      }
    }
  }
}

void BasicSprite::FilledFill(UIGeometry& g, Vector4 v, Rect uvRect, Color32 c) {
  const float f = fillAmount_;
  if (f <= 0.001f) return;
  Vector4 uv = FlippedEdges(uvRect, flip_);
  switch (fillDirection_) {
    case FillDirection::Horizontal:
    case FillDirection::Vertical: {
      const bool h = fillDirection_ == FillDirection::Horizontal;
      if (h) {
        if (invert_) {
          v.x = v.z - (v.z - v.x) * f;
          uv.x = uv.z - (uv.z - uv.x) * f;
        } else {
          v.z = v.x + (v.z - v.x) * f;
          uv.z = uv.x + (uv.z - uv.x) * f;
        }
      } else if (invert_) {
        v.y = v.w - (v.w - v.y) * f;
        uv.y = uv.w - (uv.w - uv.y) * f;
      } else {
        v.w = v.y + (v.w - v.y) * f;
        uv.w = uv.y + (uv.w - uv.y) * f;
      }
      Quad(g, v, uv, c);
      return;
    }
    default:
      break;
  }
  // Radial: quarters swept in turn; inverted sweeps run the other way round.
  const Vector2 bl(v.x, v.y), tr(v.z, v.w), ubl(uv.x, uv.y), utr(uv.z, uv.w);
  const Vector2 size = tr - bl, usize = utr - ubl;
  auto frame = [&](Vector2 pivot01, Vector2 s01, Vector2 e01) {
    Frame fr;
    fr.p = bl + Vector2::Scale(size, pivot01);
    fr.s = Vector2::Scale(size, s01);
    fr.e = Vector2::Scale(size, e01);
    fr.up = ubl + Vector2::Scale(usize, pivot01);
    fr.us = Vector2::Scale(usize, s01);
    fr.ue = Vector2::Scale(usize, e01);
    if (invert_) {
      std::swap(fr.s, fr.e);
      std::swap(fr.us, fr.ue);
    }
    return fr;
  };
  std::vector<Frame> quarters;
  if (fillDirection_ == FillDirection::Radial90) {
    quarters = {frame({0, 0}, {0, 1}, {1, 0})};  // around the bottom-left corner, from the top
  } else if (fillDirection_ == FillDirection::Radial180) {
    // Around the bottom middle: from the left side over the top to the right.
    quarters = {frame({0.5f, 0}, {-0.5f, 0}, {0, 1}), frame({0.5f, 0}, {0, 1}, {0.5f, 0})};
  } else {
    // Around the centre, from the top: right-top, right-bottom, left-bottom, left-top.
    quarters = {frame({0.5f, 0.5f}, {0, 0.5f}, {0.5f, 0}), frame({0.5f, 0.5f}, {0.5f, 0}, {0, -0.5f}),
                frame({0.5f, 0.5f}, {0, -0.5f}, {-0.5f, 0}), frame({0.5f, 0.5f}, {-0.5f, 0}, {0, 0.5f})};
  }
  const float n = static_cast<float>(quarters.size());
  if (invert_) std::reverse(quarters.begin(), quarters.end());
  for (size_t i = 0; i < quarters.size(); ++i) {
    // Inverted: the frames were swapped per quarter and their order reversed, so the
    // sweep starts at the same edge and runs the other way.
    const float part = engine::Mathf::Clamp01(f * n - static_cast<float>(i));
    RadialQuarter(g, quarters[i], part, c);
  }
}

void BasicSprite::OnFill(UIGeometry& g) {
  const FillStart start = BeginFill(g);
  const Vector4 v = drawingDimensions();
  const Color32 c = drawingColor();
  const Rect outer = outerUV();
  switch (type_) {
    case Type::Simple:
      SimpleFill(g, v, outer, c);
      break;
    case Type::Sliced:
      SlicedFill(g, v, c, false);
      break;
    case Type::Advanced:
      SlicedFill(g, v, c, true);
      break;
    case Type::Tiled: {
      engine::Ref<engine::Texture> tex = mainTexture();
      const Rect inner = innerUV();
      Vector2 tile(v.z - v.x, v.w - v.y);
      if (tex.Live()) {
        tile = {inner.width * static_cast<float>(tex->width()) * pixelSize(),
                inner.height * static_cast<float>(tex->height()) * pixelSize()};
      }
      TiledFill(g, v, inner, tile, c);
      break;
    }
    case Type::Filled:
      FilledFill(g, v, outer, c);
      break;
  }
  EndFill(g, start);
}

}  // namespace toolkit
